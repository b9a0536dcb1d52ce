// What a kit caller's attach and detach callbacks saw, for tests of the kit
// and of the programs that use it.
#pragma once

#include <cstdint>
#include <vector>

#include <QThread>

#include "kx_utils.h"

namespace brelgo::test {

struct SeenEvent {
    bool attach;
    KX_HANDLE device;
    Qt::HANDLE thread;  // where the kit ran the callback
};

struct EventRecorder {
    std::vector<SeenEvent> seen;
    bool accept = true;                    // the attach takes the device
    std::vector<std::uint8_t> descriptor;  // device descriptor of the last attach

    std::uint16_t vendor() const
    {
        return descriptor.size() < 10 ? 0 : static_cast<std::uint16_t>(descriptor[8] | descriptor[9] << 8);
    }

    KxEventTable table() { return {attach, detach, nullptr, this}; }

    static int32_t attach(KX_HANDLE device, const KxDeviceRecord* record, void* user)
    {
        auto* self = static_cast<EventRecorder*>(user);
        self->seen.push_back({true, device, QThread::currentThreadId()});
        if (record)
            self->descriptor.assign(record->DeviceDescriptor, record->DeviceDescriptor + 18);
        return self->accept ? -1 : 0;
    }

    static void detach(KX_HANDLE device, void* user)
    {
        static_cast<EventRecorder*>(user)->seen.push_back({false, device, QThread::currentThreadId()});
    }
};

}  // namespace brelgo::test
