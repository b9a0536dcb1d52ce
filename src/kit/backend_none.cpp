// The backend when no other is chosen: it finds no board.
#include "kx_backend.h"

namespace kx {
namespace {

KX_STATUS start() { return KX_SUCCESS; }
void stop() {}
KX_STATUS setInterface(DeviceId, std::uint32_t, std::uint32_t) { return KX_STATUS_NO_DEVICE; }
KX_STATUS transfer(DeviceId, std::uint32_t, bool, std::uint8_t*, std::uint32_t, std::uint32_t*, std::uint32_t)
{
    return KX_STATUS_NO_DEVICE;
}
KX_STATUS reset(DeviceId) { return KX_STATUS_NO_DEVICE; }

}  // namespace

const Backend noBackend{"none", start, stop, setInterface, transfer, reset};

}  // namespace kx
