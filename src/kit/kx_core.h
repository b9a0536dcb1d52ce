// What the core offers the backends and the simulated board's controls.
#pragma once

#include <cstddef>
#include <string_view>

#include "kx_backend.h"

namespace kx {

// The backend this process runs, chosen on first use.
const Backend& activeBackend();

// Failure injection: the next call of the named operation does nothing and
// returns status. False, and nothing injected, for a name that is not one of
// the operations that return a status.
bool failNext(std::string_view operation, KX_STATUS status);
void clearFailures();

// Kit handles initialised and not yet released.
std::size_t liveKitHandles();

}  // namespace kx
