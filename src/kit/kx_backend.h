// The seam between the kit's core and the code that reaches devices: one
// table of operations per backend. The core owns handles, records and
// events; a backend only finds devices and moves bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kx_utils.h"

namespace kx {

// A backend's own name for a physical device, unique for the backend's life.
using DeviceId = std::uint64_t;

struct EndpointDescription {
    std::uint8_t address;     // bit 7: device to host
    std::uint8_t attributes;  // transfer type in bits 1..0
    std::uint16_t maxPacketSize;
    std::uint8_t interval;
};

struct AltSettingDescription {
    std::array<std::uint8_t, 9> descriptor;  // standard interface descriptor
    std::vector<EndpointDescription> endpoints;
};

struct InterfaceDescription {
    std::uint8_t number;
    std::vector<AltSettingDescription> altSettings;
};

// What a backend tells the core about a device when it arrives.
struct DeviceDescription {
    std::array<std::uint8_t, 18> descriptor;  // standard device descriptor
    std::vector<InterfaceDescription> interfaces;
};

struct Backend {
    const char* name;
    // Called when the first kit handle is created: begin watching and report
    // the devices already present through deviceArrived.
    KX_STATUS (*start)();
    // Called when the last kit handle is released.
    void (*stop)();
    KX_STATUS (*setInterface)(DeviceId device, std::uint32_t interfaceNum, std::uint32_t altSetting);
    KX_STATUS (*transfer)(DeviceId device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                          std::uint32_t length, std::uint32_t* done, std::uint32_t timeoutMs);
    KX_STATUS (*reset)(DeviceId device);
};

// The backends; which one runs is chosen once, from KX_UTILS_BACKEND.
extern const Backend simBackend;
extern const Backend noBackend;

// A backend reports arrivals and departures from any thread; the core
// queues the events and the caller's dispatch delivers them.
void deviceArrived(DeviceId device, const DeviceDescription& description);
void deviceLeft(DeviceId device);

}  // namespace kx
