#include "app/BannerPicture.h"

#include "package/BmpInfo.h"

#include <QByteArray>
#include <QPainter>

std::optional<QImage> PackageBannerPicture(const std::string &banner, int width, int height)
{
    if (banner.empty())
        return QImage();
    // The package core's check, the same as kvn's, and its one plain form,
    // which Qt's reader decodes to the core's own colours.
    const std::optional<std::string> bitmap = BmpToShow(banner, width, height);
    if (!bitmap)
        return std::nullopt;
    // fromRawData does not copy the bytes, so bitmap has to stay alive until they are decoded.
    const QImage picture = QImage::fromData(
        QByteArray::fromRawData(bitmap->data(), static_cast<qsizetype>(bitmap->size())), "BMP");
    if (picture.isNull())
        return std::nullopt;
    // QImage::copy pads whatever lies outside the picture, so the cut is limited first: a 300x200
    // picture for a 400x150 place gives 300x150.
    const QRect shown = picture.rect().intersected(QRect(0, 0, width, height));
    return picture.copy(shown).convertToFormat(QImage::Format_RGB32);
}

void PaintProgressStrip(QImage &banner, const QImage &colour, int step, int stripWidth, int stripHeight)
{
    // One offset serves source and target: with stripWidth 8, step 3 copies columns 24 to 31.
    const int left = stripWidth * step;
    QPainter painter(&banner);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(left, 0), colour, QRect(left, 0, stripWidth, stripHeight));
}
