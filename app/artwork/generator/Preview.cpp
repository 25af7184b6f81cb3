/*
 * Assembles a picture of the main window from finished parts, placing each at its layout position
 * and adding the log and version texts. The parts are drawn at their own size, so each must match
 * its place in the layout.
 */
#include "app/artwork/generator/Preview.h"

#include "app/artwork/generator/Layout.h"

#include <QPainter>

QImage ComposeWindow(const QImage &background, const QImage &fileHighlighted, const QImage &banner,
                     const QImage &figure, const QImage &info)
{
    // Paints on an image of its own, so the caller's background stays unchanged.
    QImage window = background.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&window);
    painter.drawImage(layout::File.topLeft(), fileHighlighted);
    painter.drawImage(layout::Banner.topLeft(), banner);
    painter.drawImage(layout::Figure.topLeft(), figure);
    painter.drawImage(layout::Info.topLeft(), info);
    // The status log as the program starts it.
    painter.fillRect(layout::Log, Qt::black);
    QFont log(QStringLiteral("DejaVu Sans Mono"));
    log.setPixelSize(13);
    painter.setFont(log);
    painter.setPen(QColor(0, 255, 0));
    // The inset keeps the text off the black field's left and top edges.
    painter.drawText(layout::Log.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("> Hello, User ;)"));
    painter.setPen(Qt::black);
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(11);
    painter.setFont(label);
    painter.drawText(layout::VersionLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ver. 1.08"));
    return window;
}
