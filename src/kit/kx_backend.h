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
    // Not success: the device's configuration could not be read whole, so it
    // is described without interfaces and its interface selection answers this.
    KX_STATUS fault = KX_SUCCESS;
};

// A backend watches devices in one of two ways. A shared backend (start and
// stop) has one view of the devices for the whole process, which every kit
// handle sees. A backend with sessions (openKit and closeKit) keeps a
// separate view per kit handle, so that two kit handles in one process
// disturb each other no more than two programs would. Unused entries are null.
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
    // Called for every new kit handle, without the core's lock: begin a
    // session and report its devices through deviceArrivedFor (those already
    // present too when reportPresent). DeviceIds stay unique across sessions.
    KX_STATUS (*openKit)(KX_HANDLE kit, bool reportPresent) = nullptr;
    // Called when the kit handle is released: end its session; no report for
    // it may follow.
    void (*closeKit)(KX_HANDLE kit) = nullptr;
    // Called when the caller's attach callback refused a device: let go of
    // it at once (interfaces released, device closed), so that another
    // program can take it. It stays known until it leaves; a new arrival
    // gives it a fresh try.
    void (*release)(DeviceId device) = nullptr;
};

// The backends; which one runs is chosen once, from KX_UTILS_BACKEND:
// "sim", "none", anything else (or nothing) the libusb backend.
extern const Backend simBackend;
extern const Backend noBackend;
extern const Backend usbBackend;

// A backend reports arrivals and departures from any thread; the core
// queues the events and the caller's dispatch delivers them. deviceArrived
// offers a device to every kit handle, deviceArrivedFor to one session's.
void deviceArrived(DeviceId device, const DeviceDescription& description);
void deviceArrivedFor(KX_HANDLE kit, DeviceId device, const DeviceDescription& description);
// Whether a session's kit handle may want a device with this device
// descriptor, judged by the fields that the device descriptor holds; a
// backend asks before it reads anything else of the device.
bool deviceWantedBy(KX_HANDLE kit, const std::array<std::uint8_t, 18>& deviceDescriptor);
void deviceLeft(DeviceId device);

}  // namespace kx
