/*
 * Loads the skin's pictures from the Qt resources and keeps one shared list of the paths that did
 * not load. SkinPicture and SkinPixmap add to that list, while CheckSkinPictures looks at the
 * resources directly and leaves it alone.
 */
#include "app/SkinPictures.h"

#include <QFile>

#include <cstdio>

namespace {

QStringList &Missing()
{
    static QStringList missing;  // GUI thread only
    return missing;
}

QString PathOf(const TPicture &picture)
{
    return QString::fromLatin1(picture.Resource);
}

}  // namespace

void InitSkinPictures()
{
#ifdef KORVANA_HAVE_ARTWORK
    InitArtwork();
#endif
}

QImage SkinPicture(const TPicture &picture, const QColor &fallback)
{
    QImage image(PathOf(picture));
    // Each failed request is noted, so a picture asked for twice is listed twice.
    if (image.isNull()) {
        Missing() << PathOf(picture);
        image = QImage(picture.Width, picture.Height, QImage::Format_RGB32);
        image.fill(fallback);
    }
    // RGB32 has no alpha channel, so a picture's transparency ends here; SkinPixmap does not
    // convert.
    return image.convertToFormat(QImage::Format_RGB32);
}

QPixmap SkinPixmap(const TPicture &picture)
{
    QPixmap pixmap(PathOf(picture));
    if (pixmap.isNull())
        Missing() << PathOf(picture);
    return pixmap;
}

QStringList MissingSkinPictures()
{
    return Missing();
}

void ForgetMissingSkinPictures()
{
    Missing().clear();
}

bool CheckSkinPictures(std::span<const TPicture> pictures, bool missingIsError)
{
    bool complete = true;
    for (const TPicture &picture : pictures) {
        // Tests for existence alone: a picture that is there but cannot be decoded passes here and
        // still falls back in SkinPicture.
        if (QFile::exists(PathOf(picture)))
            continue;
        complete = false;
        std::fprintf(stderr, "korvana: %s: the picture %s is missing from the resources\n",
                     missingIsError ? "error" : "warning", picture.Resource);
    }
    return complete;
}
