// Opening and closing the connection to the bridge board, from a panel's
// open and close buttons.
#pragma once

namespace brelgo {

class LinkHost;

void Connect_Usb(LinkHost& host);
void Disconnect_USB(LinkHost& host);

}  // namespace brelgo
