// Moving one frame between the transfer block and the bridge board. The
// caller sets XferPipe and XferLength, re-dimensions XferBuf, fills an
// outgoing frame, then calls one of these; the outcome shows only in the
// host panel's log, in message boxes, and in LastStatus and XferDone.
#pragma once

namespace brelgo {

class LinkHost;

void WritePipe(LinkHost& host);
void ReadPipe(LinkHost& host);

}  // namespace brelgo
