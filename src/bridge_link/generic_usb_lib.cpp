#include "generic_usb_lib.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "classic_palette.h"

namespace brelgo {

QColor QBColor(int n)
{
    static constexpr QRgb kPalette[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    return QColor::fromRgb(kPalette[n & 15]);
}

void AppendText(QPlainTextEdit* box, const QString& text, const QString& separator, bool clear)
{
    if (clear)
        box->clear();
    // Insert at the end through a cursor: the cost stays flat however long
    // the log grows, where rebuilding the whole text would not.
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + separator);
    box->setTextCursor(end);
    box->ensureCursorVisible();
}

}  // namespace brelgo
