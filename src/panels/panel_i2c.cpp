// Writing every register of the chip in one I2C frame, and reading them back
// into the bit and byte boxes.
#include <QLineEdit>
#include <QPalette>

#include "busy_guard.h"
#include "lnbapps.h"
#include "message_box.h"
#include "panel_form.h"
#include "pipe_transfers.h"

namespace brelgo {
namespace {

// Pipe numbers set in XferPipe before each transfer: request frames go out on this one, and the
// reply comes back on kI2cIn.
constexpr std::uint32_t kI2cOut = 2;
constexpr std::uint32_t kI2cIn = 0x82;

// A fault bit's box turns this light red while its bit reads 1, and stays so.
const QColor kMarked(0xFF, 0x80, 0x80);

}  // namespace

// The frame is the byte count, the write address, then one byte per register: RegImage[k] ORed
// with that register's select bits. Four registers give XferLength 6. The read that follows fills
// the boxes with what the chip now holds.
void PanelForm::cmdWriteI2c_Click()
{
    BusyScope busy;
    const int n = design_.registerCount();
    WriteByteCount = n;
    XferPipe = kI2cOut;
    XferLength = WriteByteCount + 2;
    RedimXferBuf();
    XferBuf[0] = static_cast<std::uint8_t>(WriteByteCount);
    XferBuf[1] = design_.writeAddress;
    for (int k = 1; k <= n; ++k)
        XferBuf[static_cast<std::size_t>(1 + k)] = RegImage[k] | design_.registers[static_cast<std::size_t>(k - 1)].select;
    WritePipe(*this);
    cmdReadI2c_Click();
}

// Sends a three-byte request: the count, the address with its low bit set, and 0. It then reads
// count+1 bytes back. ReadImage takes the register bytes only when the first reply byte equals
// XferLength, after the design's optional decrement.
void PanelForm::cmdReadI2c_Click()
{
    BusyScope busy;
    const int n = design_.registerCount();
    ReadByteCount = n;
    XferPipe = kI2cOut;
    XferLength = 3;
    RedimXferBuf();
    XferBuf[0] = static_cast<std::uint8_t>(ReadByteCount);
    XferBuf[1] = design_.writeAddress | 1;
    XferBuf[2] = 0;
    WritePipe(*this);

    XferPipe = kI2cIn;
    XferLength = ReadByteCount + 1;
    RedimXferBuf();
    Yield();
    ReadPipe(*this);

    if (design_.lowersXferLength)
        XferLength -= 1;
    if (XferBuf[0] == XferLength) {
        ReadByteCount = XferBuf[0];
        for (int k = 1; k <= n; ++k)
            ReadImage[k] = XferBuf[static_cast<std::size_t>(k)];
    } else {
        // Even on a mismatch, decodeReply below still shows whatever XferBuf holds.
        MsgBox(QStringLiteral("Error reading USB. Check the device connection & acknowledge"));
    }
    decodeReply();
}

void PanelForm::decodeReply()
{
    // With no window loaded there are no boxes to fill; the member images outlive the window.
    if (!window_)
        return;
    const auto show = [](QLineEdit* box, const QString& text) {
        // Unchanged boxes are left alone: a poll mostly reads what it read before.
        if (box->text() != text)
            box->setText(text);
    };
    static const QString kOne = QStringLiteral("1");
    static const QString kZero = QStringLiteral("0");
    const int n = design_.registerCount();
    for (int k = 1; k <= n; ++k) {
        const RegisterDesign& reg = design_.registers[static_cast<std::size_t>(k - 1)];
        const std::uint8_t reply = XferBuf[static_cast<std::size_t>(k)];
        for (int bit = 0; bit < 8; ++bit) {
            QLineEdit* box = bound_.bitBoxes[k][bit];
            if (!box)
                continue;
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
            ReadImage[k] = reply & mask;
            // The masked byte equals the mask only when that bit is set; for example, bit 3 gives
            // 0x08 == 0x08.
            const bool one = ReadImage[k] == mask;
            show(box, one ? kOne : kZero);
            // The red is set once and never cleared here, so a marked bit that later reads 0 keeps
            // its colour. The palette check avoids repeating setPalette.
            if (one && ((reg.marked >> bit) & 1) && box->palette().color(QPalette::Base) != kMarked) {
                QPalette palette = box->palette();
                palette.setColor(QPalette::Base, kMarked);
                box->setPalette(palette);
            }
        }
    }
    // Byte boxes show the decimal value after a blank, so 0x2A shows as " 42".
    for (int k = 1; k <= n; ++k)
        show(bound_.byteBoxes[k], QLatin1Char(' ') + QString::number(XferBuf[static_cast<std::size_t>(k)]));
}

}  // namespace brelgo
