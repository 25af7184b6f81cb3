/*
 * Paints the window's skin in two stages. DrawBareSkin fills a window-sized canvas with a vertical
 * gradient and a soft light, then sets framed panels where the banner and the log go.
 * DrawBackground takes that picture and adds the passive buttons on a copy, so the bare skin stays
 * available for cutting out button pictures.
 */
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
    // The frame reaches 9 pixels beyond the control and the well 2, which leaves 7 pixels of flat
    // band between them. Shrinking the well by 2 again for its fill gives back the control's own
    // rectangle.
    const QRect outer = control.adjusted(-9, -9, 9, 9);
    const QRect well = control.adjusted(-2, -2, 2, 2);

    QLinearGradient band(outer.topLeft(), outer.bottomLeft());
    band.setColorAt(0.0, palette::FrameBand.lighter(104));
    band.setColorAt(1.0, palette::FrameBand.darker(104));
    painter.fillRect(outer, band);
    painter.setPen(palette::BevelDark.darker(115));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws this rectangle just outside the outer edge on all four sides. The
    // light lines below then repaint its bottom and right, so the dark line remains only at the
    // top and left.
    painter.drawRect(outer.adjusted(-1, -1, 0, 0));
    painter.setPen(palette::BevelLight);
    painter.drawLine(outer.left() - 1, outer.bottom() + 1, outer.right() + 1, outer.bottom() + 1);
    painter.drawLine(outer.right() + 1, outer.top() - 1, outer.right() + 1, outer.bottom() + 1);
    painting::PaintBevel(painter, outer, 2, true);
    painting::PaintBevel(painter, well, 2, false);
    painter.fillRect(well.adjusted(2, 2, -2, -2), palette::Well);
}

}  // namespace

QImage DrawBareSkin()
{
    QImage skin = painting::NewCanvas(layout::Window);
    QPainter painter(&skin);

    QLinearGradient sheen(0, 0, 0, layout::Window.height());
    sheen.setColorAt(0.0, palette::SkinTop);
    sheen.setColorAt(1.0, palette::SkinBottom);
    painter.fillRect(skin.rect(), sheen);

    // A faint light falling from the upper left keeps the large grey alive.
    QRadialGradient light(QPointF(120, 40), 520);
    light.setColorAt(0.0, QColor(255, 255, 255, 70));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(skin.rect(), light);

    PaintFramedPanel(painter, layout::Banner);
    PaintFramedPanel(painter, layout::Log);
    return skin;
}

QImage DrawBackground(const QImage &bareSkin)
{
    QImage background = bareSkin;
    QPainter painter(&background);
    for (const TWordButton &button : WordButtons()) {
        PaintPlate(painter, button.Place, TButtonLook::Passive);
        PaintPassiveWord(painter, button);
    }
    return background;
}
