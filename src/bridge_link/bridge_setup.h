// Identifying the bridge board and setting it up, once per open.
#pragma once

namespace brelgo {

class LinkHost;

// Sends the identify request and sets BridgeMode from byte 5 of the reply.
void Init_USB_Com(LinkHost& host);

// Identifies the bridge; in mode 1 also sends its set-up frame and the I2C
// address frame, each followed by a pause.
void init_serial(LinkHost& host);

}  // namespace brelgo
