// The link's side of the driver kit.
#pragma once

#include "vb_types.h"

namespace brelgo {

// The USB connection is open: set by an open whose kit initialisation
// succeeded, cleared only by closing the connection.
extern Bool16 UsbOpen;

}  // namespace brelgo
