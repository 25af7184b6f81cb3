#pragma once
// The grey twins of the colour pictures: every pixel becomes its luminance
// (ITU-R BT.601 weights), so colour and grey halves of the progress banner
// meet without a jump in brightness.

#include <QColor>
#include <QImage>

inline int Luminance(QRgb colour)
{
    return (299 * qRed(colour) + 587 * qGreen(colour) + 114 * qBlue(colour) + 500) / 1000;
}

inline QImage ToLuminance(const QImage &colour)
{
    QImage grey = colour.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const int level = Luminance(grey.pixel(x, y));
            grey.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return grey;
}
