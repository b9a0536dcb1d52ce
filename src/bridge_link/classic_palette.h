// The classic 16-colour palette that the colour indexes refer to.
#pragma once

#include <QColor>

namespace brelgo {

// Colour n of the palette (0 black ... 10 light green, 12 light red,
// 15 bright white); n outside 0..15 wraps as the low four bits.
QColor QBColor(int n);

}  // namespace brelgo
