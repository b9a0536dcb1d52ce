/*
 * Draws the program's logos, start picture, icon and about-box logo with QPainter instead of
 * loading image files. Each public function passes a paint routine and a fixed pixel size to
 * drawn(), keeps the result in a function-local static, and returns copies of it on later calls.
 * The paint routines size their shapes and text as fractions of the target rectangle, mostly of
 * its height. drawWing is the shared motif used by the logo, start picture, icon and about logo.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace brelgo {
namespace {

const QColor kNavy(0x1B, 0x2A, 0x5C);
const QColor kSky(0x3D, 0x8B, 0xD9);
const QColor kAmber(0xE8, 0x9B, 0x1A);

// A stylised falcon's wing: three sweeping strokes.
void drawWing(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Each of the three strokes is shifted down by 22% of the height: for a 36-pixel-high box, dy
    // is 0, 7.92 and 15.84.
    for (int i = 0; i < 3; ++i) {
        const qreal dy = r.height() * 0.22 * i;
        QPainterPath wing;
        wing.moveTo(r.left(), r.bottom() - dy);
        // The upper curve runs from the bottom-left corner to the top-right, and the second curve
        // returns lower down to the same start, closing a crescent-shaped wing.
        wing.cubicTo(r.left() + r.width() * 0.35, r.top() + dy * 0.4,
                     r.left() + r.width() * 0.7, r.top() + dy * 0.2, r.right(), r.top() + dy * 0.6);
        wing.cubicTo(r.left() + r.width() * 0.65, r.top() + r.height() * 0.35 + dy * 0.5,
                     r.left() + r.width() * 0.3, r.top() + r.height() * 0.6 + dy * 0.3,
                     r.left(), r.bottom() - dy);
        p.drawPath(wing);
    }
}

// Fills the pixmap white first so that antialiased edges blend against white. The paint routine
// gets a rectangle covering the whole pixmap, starting at the origin.
QPixmap drawn(QSize size, void (*paint)(QPainter&, const QRectF&))
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

void paintKestrane(QPainter& p, const QRectF& r)
{
    // With the 44-pixel logo, the wing box is 48.4 by 36 pixels at (2, 4). The text starts at 1.2
    // times the height (52.8 pixels), so it clears the wing.
    drawWing(p, QRectF(r.left() + 2, r.top() + 4, r.height() * 1.1, r.height() - 8), kNavy);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // int() truncates: 44 * 0.36 = 15.84 gives a 15-pixel font.
    font.setPixelSize(int(r.height() * 0.36));
    p.setFont(font);
    p.setPen(kNavy);
    p.drawText(r.adjusted(r.height() * 1.2, 0, 0, -r.height() * 0.25),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KESTRANE"));
    font.setBold(false);
    font.setPixelSize(int(r.height() * 0.2));
    p.setFont(font);
    p.setPen(kSky);
    p.drawText(r.adjusted(r.height() * 1.22, r.height() * 0.55, 0, 0),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("power management"));
}

void paintSorvane(QPainter& p, const QRectF& r)
{
    QLinearGradient band(r.topLeft(), r.topRight());
    band.setColorAt(0, kSky);
    band.setColorAt(1, kNavy);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() * 0.3, r.height() * 0.3);
    // A dish and its feed: what the product family powers.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF dish(r.left() + 6, r.top() + r.height() * 0.2, r.height() * 0.8, r.height() * 0.6);
    // Qt angles are in sixteenths of a degree: this starts at 120° and sweeps 180°
    // counter-clockwise, drawing only the dish's left half.
    p.drawArc(dish, 120 * 16, 180 * 16);
    p.setBrush(kAmber);
    p.setPen(Qt::NoPen);
    // The amber dot, offset up and to the right of the dish's centre, is the feed.
    p.drawEllipse(QPointF(dish.center().x() + dish.width() * 0.35, dish.center().y() - dish.height() * 0.2),
                  3, 3);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(int(r.height() * 0.42));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(r.height() * 1.0, 0, -4, 0), Qt::AlignCenter, QStringLiteral("Sorvane"));
}

void paintStartup(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0xDD, 0xEB, 0xF7));
    sky.setColorAt(1, Qt::white);
    p.fillRect(r, sky);
    // A satellite's arc over the board: the tool's setting.
    p.setPen(QPen(kSky, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The ellipse is 20% wider than the picture and starts well below its top, so only a shallow
    // arc from 30° to 150° shows.
    p.drawArc(QRectF(r.left() - r.width() * 0.1, r.top() + r.height() * 0.35, r.width() * 1.2,
                     r.height() * 1.4),
              30 * 16, 120 * 16);
    drawWing(p, QRectF(r.left() + 24, r.top() + 24, r.height() * 0.9, r.height() * 0.6), kNavy);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(int(r.height() * 0.2));
    p.setFont(font);
    p.setPen(kNavy);
    p.drawText(r.adjusted(r.height() * 1.15, r.height() * 0.12, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("KESTRANE"));
    font.setBold(false);
    font.setPixelSize(int(r.height() * 0.11));
    p.setFont(font);
    p.setPen(kSky);
    p.drawText(r.adjusted(r.height() * 1.17, r.height() * 0.4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("LNB supply and control"));
}

void paintIcon(QPainter& p, const QRectF& r)
{
    p.fillRect(r, kNavy);
    drawWing(p, r.adjusted(r.width() * 0.12, r.height() * 0.18, -r.width() * 0.12, -r.height() * 0.18),
             Qt::white);
}

}  // namespace

QPixmap kestraneLogo()
{
    // Drawn on the first call only; every later call returns a copy of this pixmap.
    static const QPixmap logo = drawn(QSize(150, 44), paintKestrane);
    return logo;
}

QPixmap sorvaneLogo()
{
    static const QPixmap logo = drawn(QSize(130, 40), paintSorvane);
    return logo;
}

QPixmap startupPicture()
{
    static const QPixmap picture = drawn(QSize(643, 190), paintStartup);
    return picture;
}

QIcon appIcon()
{
    static const QIcon icon(drawn(QSize(32, 32), paintIcon));
    return icon;
}

}  // namespace brelgo

namespace brelgo {
namespace {

// The falcon's wing over a dish's arc, on a rounded tile.
void paintAboutLogo(QPainter& p, const QRectF& r)
{
    p.fillRect(r, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    // The corner radii are 18% of each side: about 8.6 pixels on the 48-pixel tile.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.width() * 0.18, r.height() * 0.18);
    p.setPen(QPen(kAmber, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.45, r.width() * 0.76,
                     r.height() * 0.7),
              20 * 16, 140 * 16);
    drawWing(p, r.adjusted(r.width() * 0.2, r.height() * 0.16, -r.width() * 0.16, -r.height() * 0.4),
             Qt::white);
}

}  // namespace

QPixmap aboutLogo()
{
    static const QPixmap logo = drawn(QSize(48, 48), paintAboutLogo);
    return logo;
}

}  // namespace brelgo
