// The kit's backend for real boards, over libusb-1.0 (the default).
//
// Every kit handle has a session of its own: a private libusb context, a
// hotplug callback and a thread that handles the context's events. Two kit
// handles in one process (a program and a caller of USB_kaldex, say) thus
// share nothing in libusb: each opens and claims the board as a separate
// program would, and releasing one never stops the other.
//
// Arrivals and departures go from the hotplug callback straight to the
// core, which queues them for the caller's dispatch; nothing here calls the
// caller. Only devices that the kit handle's match table may take, judged
// by their device descriptor, are described and kept; others go unread. A
// board is opened when it is first used (normally by the interface selection
// in the caller's attach callback), and closed when it leaves, when the
// caller refuses it, or when its kit handle is released.
#include <libusb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kx_backend.h"

namespace kx {
namespace {

KX_STATUS statusOf(int error)
{
    if (error >= 0)
        return KX_SUCCESS;
    switch (error) {
    case LIBUSB_ERROR_INVALID_PARAM:
    case LIBUSB_ERROR_NOT_FOUND:
        return KX_STATUS_INVALID_PARAMETER;
    case LIBUSB_ERROR_ACCESS:
        return KX_STATUS_ACCESS_DENIED;
    case LIBUSB_ERROR_NO_DEVICE:
        return KX_STATUS_NO_DEVICE;
    case LIBUSB_ERROR_BUSY:
        return KX_STATUS_BUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return KX_STATUS_TIMEOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return KX_STATUS_OVERFLOW;
    case LIBUSB_ERROR_PIPE:
        return KX_STATUS_STALL;
    case LIBUSB_ERROR_NO_MEM:
        return KX_STATUS_NO_MEMORY;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return KX_STATUS_NOT_SUPPORTED;
    default:  // IO, INTERRUPTED, OTHER
        return KX_STATUS_IO_ERROR;
    }
}

struct Session;

// One USB device as one session sees it.
struct Device {
    Device(std::shared_ptr<Session> owner, libusb_device* device, DeviceDescription desc)
        : session(std::move(owner)), usb(libusb_ref_device(device)), description(std::move(desc))
    {
    }

    ~Device()
    {
        close();
        libusb_unref_device(usb);
    }

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opened at first use, so that merely plugging a board (or any other
    // device) in never opens it.
    KX_STATUS open()
    {
        if (handle)
            return KX_SUCCESS;
        return statusOf(libusb_open(usb, &handle));
    }

    // Gives the device back to the system: its interfaces and its handle.
    void close()
    {
        if (!handle)
            return;
        for (const int interface : claimed)
            libusb_release_interface(handle, interface);
        libusb_close(handle);
        handle = nullptr;
        claimed.clear();
        altSettings.clear();
    }

    KX_STATUS claim(int interface)
    {
        if (claimed.contains(interface))
            return KX_SUCCESS;
        if (const int error = libusb_claim_interface(handle, interface); error < 0)
            return statusOf(error);
        claimed.insert(interface);
        return KX_SUCCESS;
    }

    // The endpoint behind a pipe in the interfaces' selected settings.
    const EndpointDescription* endpoint(std::uint32_t pipe, int& interface) const
    {
        for (const InterfaceDescription& i : description.interfaces) {
            const auto selected = altSettings.find(i.number);
            const std::size_t alt = selected == altSettings.end() ? 0 : selected->second;
            if (alt >= i.altSettings.size())
                continue;
            for (const EndpointDescription& e : i.altSettings[alt].endpoints) {
                if (e.address == pipe) {
                    interface = i.number;
                    return &e;
                }
            }
        }
        return nullptr;
    }

    const std::shared_ptr<Session> session;  // the context outlives its devices
    libusb_device* const usb;
    const DeviceDescription description;

    std::mutex mutex;  // one operation at a time on the device
    libusb_device_handle* handle = nullptr;
    std::set<int> claimed;
    std::map<int, std::size_t> altSettings;  // interface number -> selected setting
};

struct Session : std::enable_shared_from_this<Session> {
    ~Session()
    {
        if (context)
            libusb_exit(context);
    }

    KX_HANDLE kit = 0;
    libusb_context* context = nullptr;
    libusb_hotplug_callback_handle hotplug = 0;
    bool hotplugRegistered = false;
    std::thread events;
    std::atomic<bool> running = false;

    // Under the registry's lock:
    bool closing = false;
    std::map<libusb_device*, DeviceId> devices;
};

struct Registry {
    std::mutex mutex;
    std::map<KX_HANDLE, std::shared_ptr<Session>> sessions;
    std::map<DeviceId, std::shared_ptr<Device>> devices;
    DeviceId nextDevice = 1;  // ids stay unique across sessions: the core tells devices apart by them
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<Device> findDevice(DeviceId id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.devices.find(id);
    return found == r.devices.end() ? nullptr : found->second;
}

// The device descriptor, all that matching by device needs. libusb keeps it
// whole for every device it lists (one it cannot read is not listed).
bool readDeviceDescriptor(libusb_device* usb, std::array<std::uint8_t, 18>& out)
{
    libusb_device_descriptor dev{};
    if (libusb_get_device_descriptor(usb, &dev) < 0)
        return false;
    const auto lo = [](std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); };
    const auto hi = [](std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); };
    out = {dev.bLength,         dev.bDescriptorType, lo(dev.bcdUSB),         hi(dev.bcdUSB),
           dev.bDeviceClass,    dev.bDeviceSubClass, dev.bDeviceProtocol,    dev.bMaxPacketSize0,
           lo(dev.idVendor),    hi(dev.idVendor),    lo(dev.idProduct),      hi(dev.idProduct),
           lo(dev.bcdDevice),   hi(dev.bcdDevice),   dev.iManufacturer,      dev.iProduct,
           dev.iSerialNumber,   dev.bNumConfigurations};
    return true;
}

// The interfaces of a device, from the configuration descriptor the system
// keeps for it (no request reaches the device). Of a configuration cut short
// libusb hands over what it could parse, with counts that need not match its
// arrays (a setting that counts four endpoints and has none), so every count
// is checked against what is there and the parts must add up to the length
// the configuration claims. Anything less leaves the device without
// interfaces: a board is only ever driven by the descriptors it really has.
KX_STATUS describeInterfaces(libusb_device* usb, std::vector<InterfaceDescription>& interfaces)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(usb, &config) < 0 && libusb_get_config_descriptor(usb, 0, &config) < 0)
        return KX_STATUS_BAD_DESCRIPTORS;
    const std::unique_ptr<libusb_config_descriptor, void (*)(libusb_config_descriptor*)> owned(
        config, libusb_free_config_descriptor);
    // Every descriptor's own length plus the class descriptors libusb kept
    // after it.
    std::size_t length = 0;
    const auto count = [&length](std::uint8_t own, int extra) {
        if (extra < 0)
            return false;
        length += own + static_cast<std::size_t>(extra);
        return true;
    };
    if (!count(config->bLength, config->extra_length) || (config->bNumInterfaces > 0 && !config->interface))
        return KX_STATUS_BAD_DESCRIPTORS;

    std::vector<InterfaceDescription> read;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& iface = config->interface[i];
        if (iface.num_altsetting < 1 || !iface.altsetting)
            return KX_STATUS_BAD_DESCRIPTORS;
        InterfaceDescription out{iface.altsetting[0].bInterfaceNumber, {}};
        std::vector<const libusb_interface_descriptor*> alts;
        for (int a = 0; a < iface.num_altsetting; ++a)
            alts.push_back(&iface.altsetting[a]);
        // The kit selects a setting by its number, which is its place here.
        std::ranges::sort(alts, {}, &libusb_interface_descriptor::bAlternateSetting);
        for (const libusb_interface_descriptor* alt : alts) {
            if (!count(alt->bLength, alt->extra_length) || (alt->bNumEndpoints > 0 && !alt->endpoint))
                return KX_STATUS_BAD_DESCRIPTORS;
            AltSettingDescription a{{alt->bLength, alt->bDescriptorType, alt->bInterfaceNumber,
                                     alt->bAlternateSetting, alt->bNumEndpoints, alt->bInterfaceClass,
                                     alt->bInterfaceSubClass, alt->bInterfaceProtocol, alt->iInterface},
                                    {}};
            for (int e = 0; e < alt->bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt->endpoint[e];
                if (!count(ep.bLength, ep.extra_length))
                    return KX_STATUS_BAD_DESCRIPTORS;
                a.endpoints.push_back({ep.bEndpointAddress, ep.bmAttributes, ep.wMaxPacketSize, ep.bInterval});
            }
            out.altSettings.push_back(std::move(a));
        }
        read.push_back(std::move(out));
    }
    if (length != config->wTotalLength)
        return KX_STATUS_BAD_DESCRIPTORS;
    interfaces = std::move(read);
    return KX_SUCCESS;
}

void arrived(Session& session, libusb_device* usb)
{
    // The ids first: a device that no entry of the caller's match table can
    // take is never read further, whatever its configuration holds.
    DeviceDescription description;
    if (!readDeviceDescriptor(usb, description.descriptor) || !deviceWantedBy(session.kit, description.descriptor))
        return;
    description.fault = describeInterfaces(usb, description.interfaces);
    Registry& r = registry();
    DeviceId id;
    {
        std::lock_guard lock(r.mutex);
        // Enumeration at registration may report a device twice.
        if (session.closing || session.devices.contains(usb))
            return;
        id = r.nextDevice++;
        r.devices.emplace(id, std::make_shared<Device>(session.shared_from_this(), usb, description));
        session.devices.emplace(usb, id);
    }
    if (description.fault != KX_SUCCESS) {
        // The caller only learns that the interface selection failed; say why
        // where the engineer at the bench can read it.
        std::fprintf(stderr, "KX_UTILS: USB device %04x:%04x on bus %u, address %u: its descriptors are cut short "
                             "or inconsistent; it will not be opened\n",
                     description.descriptor[8] | description.descriptor[9] << 8,
                     description.descriptor[10] | description.descriptor[11] << 8,
                     static_cast<unsigned>(libusb_get_bus_number(usb)),
                     static_cast<unsigned>(libusb_get_device_address(usb)));
    }
    deviceArrivedFor(session.kit, id, description);
}

void left(Session& session, libusb_device* usb)
{
    Registry& r = registry();
    std::shared_ptr<Device> device;
    DeviceId id;
    {
        std::lock_guard lock(r.mutex);
        const auto found = session.devices.find(usb);
        if (found == session.devices.end())
            return;
        id = found->second;
        session.devices.erase(found);
        const auto entry = r.devices.find(id);
        device = std::move(entry->second);
        r.devices.erase(entry);
    }
    deviceLeft(id);
    // The handle closes here unless a transfer still holds the device: the
    // board may come back, but only as a new device.
}

int LIBUSB_CALL onHotplug(libusb_context*, libusb_device* usb, libusb_hotplug_event event, void* user)
{
    Session& session = *static_cast<Session*>(user);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        arrived(session, usb);
    else
        left(session, usb);
    return 0;
}

void handleEvents(Session* session)
{
    while (session->running) {
        timeval wait{0, 500000};  // woken at once by the stop; this is only a backstop
        libusb_handle_events_timeout_completed(session->context, &wait, nullptr);
    }
}

// Stops the session's thread and lets go of its devices. The context itself
// goes with the last device a transfer may still hold.
void endSession(std::shared_ptr<Session> session)
{
    if (session->events.joinable()) {
        session->running = false;
        libusb_interrupt_event_handler(session->context);
        session->events.join();
    }
    if (session->hotplugRegistered)
        libusb_hotplug_deregister_callback(session->context, session->hotplug);
    std::vector<std::shared_ptr<Device>> devices;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& [usb, id] : session->devices) {
            devices.push_back(std::move(r.devices[id]));
            r.devices.erase(id);
        }
        session->devices.clear();
    }
}

KX_STATUS openKit(KX_HANDLE kit, bool reportPresent)
{
    auto session = std::make_shared<Session>();
    session->kit = kit;
    if (const int error = libusb_init(&session->context); error < 0) {
        session->context = nullptr;
        return statusOf(error);
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return KX_STATUS_NOT_SUPPORTED;

    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.sessions[kit] = session;
    }
    // With enumeration, the boards already present arrive inside this call.
    const int error = libusb_hotplug_register_callback(
        session->context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        reportPresent ? LIBUSB_HOTPLUG_ENUMERATE : 0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, onHotplug, session.get(), &session->hotplug);
    if (error < 0) {
        {
            std::lock_guard lock(r.mutex);
            r.sessions.erase(kit);
            session->closing = true;
        }
        endSession(std::move(session));
        return statusOf(error);
    }
    session->hotplugRegistered = true;
    session->running = true;
    session->events = std::thread(handleEvents, session.get());
    return KX_SUCCESS;
}

void closeKit(KX_HANDLE kit)
{
    std::shared_ptr<Session> session;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto found = r.sessions.find(kit);
        if (found == r.sessions.end())
            return;
        session = std::move(found->second);
        r.sessions.erase(found);
        session->closing = true;
    }
    endSession(std::move(session));
}

KX_STATUS setInterface(DeviceId id, std::uint32_t interfaceNum, std::uint32_t altSetting)
{
    const auto device = findDevice(id);
    if (!device)
        return KX_STATUS_NO_DEVICE;
    if (interfaceNum > 255 || altSetting > 255)
        return KX_STATUS_INVALID_PARAMETER;
    std::lock_guard lock(device->mutex);
    const int interface = static_cast<int>(interfaceNum);
    if (const KX_STATUS status = device->open(); status != KX_SUCCESS)
        return status;
    if (const KX_STATUS status = device->claim(interface); status != KX_SUCCESS)
        return status;
    const int error = libusb_set_interface_alt_setting(device->handle, interface, static_cast<int>(altSetting));
    // The setting is in the descriptors (the core checked), so a failure
    // other than these means the board turned the request down.
    if (error < 0 && error != LIBUSB_ERROR_NO_DEVICE && error != LIBUSB_ERROR_NO_MEM)
        return KX_STATUS_REFUSED;
    if (error < 0)
        return statusOf(error);
    device->altSettings[interface] = altSetting;
    return KX_SUCCESS;
}

void release(DeviceId id)
{
    if (const auto device = findDevice(id)) {
        std::lock_guard lock(device->mutex);
        device->close();
    }
}

KX_STATUS transfer(DeviceId id, std::uint32_t pipe, bool /*read: the pipe's direction says it*/,
                   std::uint8_t* buffer, std::uint32_t length, std::uint32_t* done, std::uint32_t timeoutMs)
{
    *done = 0;
    const auto device = findDevice(id);
    if (!device)
        return KX_STATUS_NO_DEVICE;
    if (length > INT_MAX)
        return KX_STATUS_INVALID_PARAMETER;
    std::lock_guard lock(device->mutex);
    int interface = 0;
    const EndpointDescription* endpoint = device->endpoint(pipe, interface);
    if (!endpoint)
        return KX_STATUS_INVALID_PIPE;
    if (const KX_STATUS status = device->open(); status != KX_SUCCESS)
        return status;
    if (const KX_STATUS status = device->claim(interface); status != KX_SUCCESS)
        return status;

    int moved = 0;
    int error;
    switch (endpoint->attributes & LIBUSB_TRANSFER_TYPE_MASK) {
    case LIBUSB_ENDPOINT_TRANSFER_TYPE_BULK:
        error = libusb_bulk_transfer(device->handle, static_cast<unsigned char>(pipe), buffer,
                                     static_cast<int>(length), &moved, timeoutMs);
        break;
    case LIBUSB_ENDPOINT_TRANSFER_TYPE_INTERRUPT:
        error = libusb_interrupt_transfer(device->handle, static_cast<unsigned char>(pipe), buffer,
                                          static_cast<int>(length), &moved, timeoutMs);
        break;
    default:  // isochronous pipes are not offered
        return KX_STATUS_NOT_SUPPORTED;
    }
    // A transfer cut short (time-out, overflow) still reports what moved.
    *done = static_cast<std::uint32_t>(std::max(moved, 0));
    return statusOf(error);
}

KX_STATUS reset(DeviceId id)
{
    const auto device = findDevice(id);
    if (!device)
        return KX_STATUS_NO_DEVICE;
    std::lock_guard lock(device->mutex);
    if (const KX_STATUS status = device->open(); status != KX_SUCCESS)
        return status;
    const int error = libusb_reset_device(device->handle);
    // Not found: the board came back as another device (or not at all).
    return error == LIBUSB_ERROR_NOT_FOUND ? KX_STATUS_NO_DEVICE : statusOf(error);
}

}  // namespace

const Backend usbBackend{"usb", nullptr, nullptr, setInterface, transfer, reset, openKit, closeKit, release};

}  // namespace kx
