// Scalar conventions shared by the link and the panels.
#pragma once

#include <cstdint>

namespace brelgo {

// A 16-bit Boolean, True = -1, wherever its width matters: the attach
// callback's answer to the kit, UsbOpen and DeviceAttached.
using Bool16 = std::int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;

}  // namespace brelgo

namespace brelgo {

// The line break of every log line and message text.
inline constexpr char kCrLf[] = "\r\n";

}  // namespace brelgo
