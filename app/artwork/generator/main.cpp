// korvana-artgen OUTDIR [--preview]
//
// Draws every picture of the program into OUTDIR together with artwork.qrc,
// the resource list the build compiles into korvana_artwork. The output
// depends on nothing but this code and the installed fonts. --preview also
// writes preview.png, the window put together from its parts.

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
#include <utility>
#include <vector>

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

    std::vector<std::pair<QString, QImage>> pictures;
    pictures.emplace_back(QStringLiteral("background.png"), painting::ToRgb(background));
    const QStringList stems{QStringLiteral("file"), QStringLiteral("start"), QStringLiteral("exit")};
    for (std::size_t i = 0; i < WordButtons().size(); ++i) {
        const WordButton &button = WordButtons()[i];
        const QString &stem = stems.at(static_cast<qsizetype>(i));
        pictures.emplace_back(stem + QStringLiteral("_1.png"),
                              DrawWordButton(bareSkin, button, ButtonLook::Highlighted));
        pictures.emplace_back(stem + QStringLiteral("_2.png"),
                              DrawWordButton(bareSkin, button, ButtonLook::Pressed));
    }
    pictures.emplace_back(QStringLiteral("info_1.png"), DrawInfoButton(bareSkin, ButtonLook::Highlighted));
    pictures.emplace_back(QStringLiteral("info_2.png"), DrawInfoButton(bareSkin, ButtonLook::Pressed));
    pictures.emplace_back(QStringLiteral("info_3.png"), DrawInfoButton(bareSkin, ButtonLook::Passive));
    pictures.emplace_back(QStringLiteral("banner_color.png"), banner);
    pictures.emplace_back(QStringLiteral("banner_bw.png"), ToLuminance(banner));
    pictures.emplace_back(QStringLiteral("girl_color.png"), figure);
    pictures.emplace_back(QStringLiteral("girl_bw.png"), ToLuminance(figure));
    pictures.emplace_back(QStringLiteral("icon.png"), DrawProgramIcon());
    pictures.emplace_back(QStringLiteral("send_icon.png"), DrawSendIcon());
    pictures.emplace_back(QStringLiteral("receive_icon.png"), DrawReceiveIcon());

    QStringList written;
    for (const auto &[name, picture] : pictures) {
        if (!SavePng(dir, name, picture))
            return 1;
        written << name;
    }
    const QString sampleName = QStringLiteral("sample_banner.bmp");
    if (!SaveBytes(dir, sampleName, EncodeIndexedBmp(DrawSampleBanner())))
        return 1;
    written << sampleName;
    if (!SaveResourceList(dir, QStringLiteral("artwork.qrc"), written))
        return 1;

    if (preview) {
        const QImage window = ComposeWindow(background, pictures.at(1).second, banner, figure,
                                            DrawInfoButton(bareSkin, ButtonLook::Passive));
        if (!SavePng(dir, QStringLiteral("preview.png"), window)
            || !SavePng(dir, QStringLiteral("sample_banner_preview.png"), DrawSampleBanner()))
            return 1;
    }
    return 0;
}
