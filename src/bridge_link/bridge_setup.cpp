#include "bridge_setup.h"

#include <algorithm>
#include <initializer_list>

#include "bridge_board.h"
#include "busy_guard.h"
#include "lnbapps.h"
#include "pipe_transfers.h"

namespace brelgo {
namespace {

// Places a frame in a fresh transfer block and writes it.
void sendFrame(LinkHost& host, std::uint32_t pipe, std::initializer_list<std::uint8_t> frame)
{
    BusyScope busy;
    XferPipe = pipe;
    XferLength = static_cast<std::int32_t>(frame.size());
    RedimXferBuf();
    std::ranges::copy(frame, XferBuf.begin());
    WritePipe(host);
}

// The bridge needs time after each set-up frame; the wait has no fixed
// length, only a fixed number of rounds through the message loop.
void pause()
{
    for (int round = 0; round < 100; ++round) {
        Yield();
        Yield();
    }
}

}  // namespace

void Init_USB_Com(LinkHost& host)
{
    BusyScope busy;
    BridgeMode = 0;
    sendFrame(host, BRIDGE_PIPE_CONTROL_OUT, {0xFF, 0x00, 0xFF, 0xFF, 0x02});
    XferPipe = BRIDGE_PIPE_CONTROL_IN;
    XferLength = 25;
    RedimXferBuf();
    ReadPipe(host);
    // Whatever did not arrive reads as 0, which counts as mode 1.
    if (XferBuf[5] == 0x00)
        BridgeMode = 1;
    else if (XferBuf[5] == 0x02)
        BridgeMode = 2;
}

void init_serial(LinkHost& host)
{
    Init_USB_Com(host);
    if (BridgeMode != 1)
        return;
    sendFrame(host, BRIDGE_PIPE_CONTROL_OUT, {0x00, 0x10, 0x40});
    pause();
    sendFrame(host, BRIDGE_PIPE_I2C_OUT, {0x00, 0x10});
    pause();
}

}  // namespace brelgo
