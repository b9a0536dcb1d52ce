/*
 * Paints a rounded rectangle in the fill colour with a one-pixel black outline; setFillColor
 * schedules a repaint only when the colour actually changes.
 */
#include "shape_indicator.h"

#include <QPainter>

namespace brelgo {

ShapeIndicator::ShapeIndicator(QWidget* parent) : QWidget(parent) {}

void ShapeIndicator::setFillColor(const QColor& colour)
{
    if (colour == fill_)
        return;
    fill_ = colour;
    update();
}

void ShapeIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill_);
    // The half-pixel inset keeps the one-pixel pen inside the widget, so the outline is not
    // clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, 3, 3);
}

}  // namespace brelgo
