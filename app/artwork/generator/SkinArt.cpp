#include "app/artwork/generator/SkinArt.h"

#include "app/artwork/generator/ButtonArt.h"
#include "app/artwork/generator/Layout.h"
#include "app/artwork/generator/Painting.h"
#include "app/artwork/generator/Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// A panel that frames a control: raised outer edge, a flat band, and a sunken
// well into which the control is set.
void PaintFramedPanel(QPainter &painter, const QRect &control)
{
    const QRect outer = control.adjusted(-9, -9, 9, 9);
    const QRect well = control.adjusted(-2, -2, 2, 2);

    QLinearGradient band(outer.topLeft(), outer.bottomLeft());
    band.setColorAt(0.0, palette::kFrameBand.lighter(104));
    band.setColorAt(1.0, palette::kFrameBand.darker(104));
    painter.fillRect(outer, band);
    painter.setPen(palette::kBevelDark.darker(115));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(-1, -1, 0, 0));
    painter.setPen(palette::kBevelLight);
    painter.drawLine(outer.left() - 1, outer.bottom() + 1, outer.right() + 1, outer.bottom() + 1);
    painter.drawLine(outer.right() + 1, outer.top() - 1, outer.right() + 1, outer.bottom() + 1);
    painting::PaintBevel(painter, outer, 2, true);
    painting::PaintBevel(painter, well, 2, false);
    painter.fillRect(well.adjusted(2, 2, -2, -2), palette::kWell);
}

}  // namespace

QImage DrawBareSkin()
{
    QImage skin = painting::NewCanvas(layout::kWindow);
    QPainter painter(&skin);

    QLinearGradient sheen(0, 0, 0, layout::kWindow.height());
    sheen.setColorAt(0.0, palette::kSkinTop);
    sheen.setColorAt(1.0, palette::kSkinBottom);
    painter.fillRect(skin.rect(), sheen);

    // A faint light falling from the upper left keeps the large grey alive.
    QRadialGradient light(QPointF(120, 40), 520);
    light.setColorAt(0.0, QColor(255, 255, 255, 70));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(skin.rect(), light);

    PaintFramedPanel(painter, layout::kBanner);
    PaintFramedPanel(painter, layout::kLog);
    return skin;
}

QImage DrawBackground(const QImage &bareSkin)
{
    QImage background = bareSkin;
    QPainter painter(&background);
    for (const WordButton &button : WordButtons()) {
        PaintPlate(painter, button.place, ButtonLook::Passive);
        PaintPassiveWord(painter, button);
    }
    return background;
}
