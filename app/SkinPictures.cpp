#include "app/SkinPictures.h"

#ifdef KORVANA_HAVE_ARTWORK
#include "app/artwork/Artwork.h"
#endif

void InitSkinPictures()
{
#ifdef KORVANA_HAVE_ARTWORK
    InitArtwork();
#endif
}

QImage SkinPicture(const QString &resource, QSize designedSize, const QColor &fallback)
{
    QImage picture(resource);
    if (picture.isNull()) {
        picture = QImage(designedSize, QImage::Format_RGB32);
        picture.fill(fallback);
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}
