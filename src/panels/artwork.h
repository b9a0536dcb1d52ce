// The program's pictures, drawn once on first use.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace brelgo {

QPixmap kestraneLogo();     // the maker's logo
QPixmap sorvaneLogo();      // the product-family logo
QPixmap startupPicture();   // the start window's picture
QIcon appIcon();
QPixmap aboutLogo();       // the about box's logo

}  // namespace brelgo
