// What the core offers the backends and the simulated board's controls.
#pragma once

#include <cstddef>
#include <string_view>

#include "kx_backend.h"

namespace kx {

// The backend this process runs, chosen on first use.
const Backend& activeBackend();

// Failure injection: the next call of the named operation returns status.
void failNext(std::string_view operation, KX_STATUS status);
void clearFailures();

// Kit handles initialised and not yet released.
std::size_t liveKitHandles();

}  // namespace kx
