// korvana-artgen OUTDIR [--preview]
//
// Draws every picture of the program into OUTDIR together with artwork.qrc,
// the resource list the build compiles into korvana_artwork, and the
// program's icon at the desktop's sizes in OUTDIR/icons. The output
// depends on nothing but this code and the installed fonts. --preview also
// writes preview.png, the window put together from its parts.

#include "app/artwork/Artwork.h"
#include "app/artwork/Luminance.h"
#include "app/artwork/generator/BannerArt.h"
#include "app/artwork/generator/ButtonArt.h"
#include "app/artwork/generator/FigureArt.h"
#include "app/artwork/generator/IconArt.h"
#include "app/artwork/generator/OutputFiles.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Preview.h"
#include "app/artwork/generator/SampleBannerArt.h"
#include "app/artwork/generator/SkinArt.h"

#include <QGuiApplication>

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The file a listed picture is written to: its resource path without ":/skin/".
QString FileNameOf(const TPicture &picture)
{
    return QString::fromLatin1(picture.Resource).section(QLatin1Char('/'), -1);
}

// The drawn pictures must be the list, in its order, each at its size: a
// picture drawn but not listed, or listed but not drawn, fails the build.
bool MatchesTheList(const std::vector<std::pair<TPicture, QImage>> &pictures)
{
    bool ok = std::size(AllPictures) == pictures.size();
    for (std::size_t i = 0; ok && i < pictures.size(); ++i) {
        const auto &[listed, picture] = pictures[i];
        ok = QLatin1String(listed.Resource) == QLatin1String(AllPictures[i].Resource)
             && picture.size() == QSize(listed.Width, listed.Height);
        if (!ok)
            std::fprintf(stderr, "korvana-artgen: %s is not the list's picture %zu or not %d x %d\n",
                         listed.Resource, i + 1, listed.Width, listed.Height);
    }
    if (std::size(AllPictures) != pictures.size())
        std::fprintf(stderr, "korvana-artgen: %zu pictures drawn, %zu listed\n", pictures.size(),
                     std::size(AllPictures));
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    // Painting text needs a platform, but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    const bool preview = args.size() == 3 && args.at(2) == QLatin1String("--preview");
    if (args.size() < 2 || (args.size() == 3 && !preview) || args.size() > 3) {
        std::fprintf(stderr, "usage: korvana-artgen OUTDIR [--preview]\n");
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvana-artgen: cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }

    const QImage bareSkin = DrawBareSkin();
    const QImage background = DrawBackground(bareSkin);
    const QImage banner = DrawColourBanner();
    const QImage figure = DrawFigure(bareSkin);

    // Every picture of the list, each drawn once under the list's size.
    std::vector<std::pair<TPicture, QImage>> pictures;
    pictures.emplace_back(Background, painting::ToRgb(background));
    const TPicture wordButtons[][2] = {{File1, File2}, {Start1, Start2}, {Exit1, Exit2}};
    for (std::size_t i = 0; i < WordButtons().size(); ++i) {
        const TWordButton &button = WordButtons()[i];
        pictures.emplace_back(wordButtons[i][0], DrawWordButton(bareSkin, button, TButtonLook::Highlighted));
        pictures.emplace_back(wordButtons[i][1], DrawWordButton(bareSkin, button, TButtonLook::Pressed));
    }
    pictures.emplace_back(Info1, DrawInfoButton(bareSkin, TButtonLook::Highlighted));
    pictures.emplace_back(Info2, DrawInfoButton(bareSkin, TButtonLook::Pressed));
    pictures.emplace_back(Info3, DrawInfoButton(bareSkin, TButtonLook::Passive));
    pictures.emplace_back(BannerColor, banner);
    pictures.emplace_back(BannerBW, ToLuminance(banner));
    pictures.emplace_back(GirlColor, figure);
    pictures.emplace_back(GirlBW, ToLuminance(figure));
    pictures.emplace_back(Icon, DrawProgramIcon());
    pictures.emplace_back(SendIcon, DrawSendIcon());
    pictures.emplace_back(ReceiveIcon, DrawReceiveIcon());
    const QImage sampleBanner = DrawSampleBanner();
    pictures.emplace_back(SampleBanner, sampleBanner);

    if (!MatchesTheList(pictures))
        return 1;
    QStringList written;
    for (const auto &[listed, picture] : pictures) {
        const QString name = FileNameOf(listed);
        const bool saved = name.endsWith(QLatin1String(".bmp"))
                               ? SaveBytes(dir, name, EncodeIndexedBmp(picture))
                               : SavePng(dir, name, picture);
        if (!saved)
            return 1;
        written << name;
    }
    if (!SaveResourceList(dir, QStringLiteral("artwork.qrc"), written))
        return 1;
    // The desktop's icons, beside the resources: icons/korvana-SIZE.png.
    if (!dir.mkpath(QStringLiteral("icons")))
        return 1;
    for (const int size : DesktopIconSizes)
        if (!SavePng(dir, QStringLiteral("icons/korvana-%1.png").arg(size), DrawProgramIcon(size)))
            return 1;

    if (preview) {
        const QImage window = ComposeWindow(background, pictures.at(1).second, banner, figure,
                                            DrawInfoButton(bareSkin, TButtonLook::Passive));
        if (!SavePng(dir, QStringLiteral("preview.png"), window)
            || !SavePng(dir, QStringLiteral("sample_banner_preview.png"), sampleBanner))
            return 1;
    }
    return 0;
}
