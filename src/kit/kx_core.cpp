// The kit's core: kit handles and device handles, the records handed to
// callers, the event queue, and the exported operations, over whichever
// backend finds the devices.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kx_backend.h"
#include "kx_core.h"
#include "kx_utils.h"

namespace kx {
namespace {

// Settings of one kit handle. The match table is copied here. The event table stays all-null when
// the caller passes none. The window value is only kept.
struct Context {
    std::vector<KxDeviceMatch> matches;
    KxEventTable events{};
    std::uint32_t window = 0;
};

// One device as one kit handle sees it, with the records the kit hands out.
// Entries live behind unique_ptr so the records never move.
struct DeviceEntry {
    // Kit handle that owns this device handle; uninit erases every entry whose driver matches.
    KX_HANDLE driver = 0;
    DeviceId device = 0;
    bool present = true;    // false once the backend reported it gone
    bool accepted = false;  // the caller's attach callback took it
    KX_STATUS fault = KX_SUCCESS;  // why its interfaces are unknown

    // The record handed to callers. Its pointers aim into the vectors below, so those vectors must
    // not change size after makeEntry has set them.
    KxDeviceRecord record{};
    std::vector<KxInterfaceRecord> interfaces;
    std::vector<KxAltSetting> altSettings;                // of every interface, in order
    std::vector<std::vector<KxPipeInfo>> pipes;           // per alternate setting
    std::vector<std::vector<std::uint8_t>> endpointBytes;  // per alternate setting
    std::vector<std::size_t> firstAlt;                    // per interface: index into altSettings
};

// attach true queues an attach callback, false a detach; device is the device handle, not the
// backend's DeviceId.
struct Event {
    bool attach;
    KX_HANDLE device;
};

// Process-wide kit state; every field is read and written under mutex. Kit handles and device
// handles both draw from nextHandle. For example, the first init gets 1 and its first offered
// device gets 2.
struct State {
    std::mutex mutex;
    const Backend* backend = nullptr;
    bool started = false;
    KX_HANDLE nextHandle = 1;
    std::map<KX_HANDLE, Context> contexts;
    std::map<KX_HANDLE, std::unique_ptr<DeviceEntry>> devices;
    // The last description the shared backend reported for each device still present. A new kit
    // handle with option bit 0 replays it, and it is cleared when the backend stops.
    std::map<DeviceId, DeviceDescription> present;
    std::deque<Event> events;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, KX_STATUS, std::less<>> failNext;
    // A nonblocking eventfd counter. signalEvents adds 1 to it, and KXU_DispatchEvents reads it
    // back to zero before draining the queue.
    int eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Function-local static: built on first use, which also creates the eventfd.
State& state()
{
    static State s;
    return s;
}

// The caller holds the lock. The environment is read only on the first call, and later calls
// return the cached choice. "sim" gives simBackend, "none" gives noBackend, and an unset variable
// or any other text gives usbBackend.
const Backend& chooseBackend(State& s)
{
    if (!s.backend) {
        const char* chosen = std::getenv("KX_UTILS_BACKEND");
        const std::string_view name = chosen ? chosen : "";
        s.backend = name == "sim" ? &simBackend : name == "none" ? &noBackend : &usbBackend;
    }
    return *s.backend;
}

// Adds 1 to the eventfd counter, which makes the descriptor readable; the write's result is
// discarded.
void signalEvents(State& s)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(s.eventFd, &one, sizeof one);
}

// One-shot: the armed status is erased as it is returned. For example, arm "KXU_Transfer" with
// KX_STATUS_TIMEOUT and make two transfers: the first returns the time-out, the second runs
// normally.
std::optional<KX_STATUS> injectedFailure(std::string_view operation)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.failNext.find(operation);
    if (found == s.failNext.end())
        return std::nullopt;
    const KX_STATUS status = found->second;
    s.failNext.erase(found);
    return status;
}

// The entry's fields that the device descriptor alone decides.
bool matchesDevice(const std::array<std::uint8_t, 18>& descriptor, const KxDeviceMatch& m)
{
    // word reads a little-endian 16-bit field. Bytes 0x09 0x12 at offsets 8..9 give 0x1209. Bytes
    // 4 and 5 are the device class and subclass, and a zero in the entry matches any value.
    const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(descriptor[at] | descriptor[at + 1] << 8); };
    return word(8) == m.VendorId && word(10) == m.ProductId && (!m.DeviceClass || m.DeviceClass == descriptor[4]) &&
           (!m.DeviceSubClass || m.DeviceSubClass == descriptor[5]);
}

// Interface fields are compared only with the first alternate setting of each interface, at
// descriptor bytes 5, 6 and 7. An entry whose three interface fields are zero matches on device
// fields alone. So a device described without interfaces (a fault) can still match it.
bool matchesEntry(const DeviceDescription& d, const KxDeviceMatch& m)
{
    if (!matchesDevice(d.descriptor, m))
        return false;
    if (!m.InterfaceClass && !m.InterfaceSubClass && !m.InterfaceProtocol)
        return true;
    return std::ranges::any_of(d.interfaces, [&](const InterfaceDescription& i) {
        if (i.altSettings.empty())
            return false;
        const auto& desc = i.altSettings.front().descriptor;
        return (!m.InterfaceClass || m.InterfaceClass == desc[5]) &&
               (!m.InterfaceSubClass || m.InterfaceSubClass == desc[6]) &&
               (!m.InterfaceProtocol || m.InterfaceProtocol == desc[7]);
    });
}

// A device is wanted by a kit handle when any one of its match entries matches.
bool matches(const DeviceDescription& d, const Context& c)
{
    return std::ranges::any_of(c.matches, [&](const KxDeviceMatch& m) { return matchesEntry(d, m); });
}

// Turns a backend description into the caller-visible records. Each endpoint also becomes a 7-byte
// standard endpoint descriptor (length 7, type 5) in endpointBytes, next to its KxPipeInfo.
std::unique_ptr<DeviceEntry> makeEntry(KX_HANDLE driver, DeviceId device, const DeviceDescription& d)
{
    auto e = std::make_unique<DeviceEntry>();
    e->driver = driver;
    e->device = device;
    e->fault = d.fault;
    std::ranges::copy(d.descriptor, e->record.DeviceDescriptor);
    for (const InterfaceDescription& i : d.interfaces) {
        // Where this interface's settings start in the flat altSettings. Interfaces with 2 and 1
        // settings get 0 and 2.
        e->firstAlt.push_back(e->altSettings.size());
        for (const AltSettingDescription& a : i.altSettings) {
            KxAltSetting alt{};
            std::ranges::copy(a.descriptor, alt.InterfaceDescriptor);
            // Byte 4 is overwritten with the real endpoint count, so it agrees with pPipes;
            // activePipe uses it as its loop bound.
            alt.InterfaceDescriptor[4] = static_cast<std::uint8_t>(a.endpoints.size());
            e->altSettings.push_back(alt);
            auto& pipes = e->pipes.emplace_back();
            auto& bytes = e->endpointBytes.emplace_back();
            for (const EndpointDescription& ep : a.endpoints) {
                // Only the transfer-type bits are kept: attributes 0x02 give PipeType 2 (bulk),
                // 0x03 give 3 (interrupt).
                pipes.push_back({ep.address, ep.attributes & 3u, ep.maxPacketSize, ep.interval, 0});
                // maxPacketSize is split little-endian: 64 becomes bytes 0x40, 0x00.
                const std::uint8_t endpoint[7] = {7, 5, ep.address, ep.attributes,
                                                  static_cast<std::uint8_t>(ep.maxPacketSize & 0xFF),
                                                  static_cast<std::uint8_t>(ep.maxPacketSize >> 8), ep.interval};
                bytes.insert(bytes.end(), std::begin(endpoint), std::end(endpoint));
            }
        }
    }
    // Pointers only once every vector has its final size.
    for (std::size_t a = 0; a < e->altSettings.size(); ++a) {
        // A setting without endpoints gets null pointers rather than pointers into empty vectors.
        e->altSettings[a].pEndpointDescriptors = e->endpointBytes[a].empty() ? nullptr : e->endpointBytes[a].data();
        e->altSettings[a].pPipes = e->pipes[a].empty() ? nullptr : e->pipes[a].data();
    }
    for (std::size_t i = 0; i < d.interfaces.size(); ++i) {
        KxInterfaceRecord rec{};
        rec.InterfaceNum = d.interfaces[i].number;
        rec.AltSettingCount = static_cast<std::uint32_t>(d.interfaces[i].altSettings.size());
        // Every interface starts on its first setting and the device on its first interface;
        // KXU_SetInterface moves these pointers.
        rec.pAltSettings = rec.AltSettingCount ? &e->altSettings[e->firstAlt[i]] : nullptr;
        rec.pActiveAltSetting = rec.pAltSettings;
        e->interfaces.push_back(rec);
    }
    e->record.InterfaceCount = static_cast<std::uint32_t>(e->interfaces.size());
    e->record.pInterfaces = e->interfaces.empty() ? nullptr : e->interfaces.data();
    e->record.pActiveInterface = e->record.pInterfaces;
    return e;
}

// Gives the device a handle under a kit handle and queues its attach.
void offer(State& s, KX_HANDLE driver, DeviceId device, const DeviceDescription& d)
{
    // Runs under the lock. A device offered to two kit handles gets two separate device handles
    // and entries.
    const KX_HANDLE handle = s.nextHandle++;
    s.devices.emplace(handle, makeEntry(driver, device, d));
    s.events.push_back({true, handle});
}

DeviceEntry* findDevice(State& s, KX_HANDLE handle)
{
    const auto found = s.devices.find(handle);
    return found == s.devices.end() ? nullptr : found->second.get();
}

// The device behind a handle, checked for use.
KX_STATUS usableDevice(State& s, KX_HANDLE handle, DeviceEntry*& entry)
{
    // An unknown or erased handle answers KX_STATUS_INVALID_HANDLE. An entry whose device left
    // answers KX_STATUS_NO_DEVICE until its detach is dispatched and the entry erased.
    entry = findDevice(s, handle);
    if (!entry)
        return KX_STATUS_INVALID_HANDLE;
    return entry->present ? KX_SUCCESS : KX_STATUS_NO_DEVICE;
}

// Searches only the active setting of the active interface. A device without interfaces has no
// active interface, so a transfer on it gets KX_STATUS_INVALID_PIPE.
const KxPipeInfo* activePipe(const DeviceEntry& e, std::uint32_t pipe)
{
    const KxInterfaceRecord* iface = e.record.pActiveInterface;
    if (!iface || !iface->pActiveAltSetting)
        return nullptr;
    const KxAltSetting& alt = *iface->pActiveAltSetting;
    for (std::uint8_t p = 0; p < alt.InterfaceDescriptor[4]; ++p) {
        if (alt.pPipes[p].PipeNum == pipe)
            return &alt.pPipes[p];
    }
    return nullptr;
}

// The backend's device behind a device handle, once check (run under the
// lock on the handle's entry) has found the call sound. The backend is then
// called without the lock, since a transfer can take its whole time-out.
template <typename Check>
KX_STATUS backendDevice(KX_HANDLE handle, DeviceId& device, Check check)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    DeviceEntry* e;
    if (const KX_STATUS status = usableDevice(s, handle, e); status != KX_SUCCESS)
        return status;
    if (const KX_STATUS status = check(*e); status != KX_SUCCESS)
        return status;
    // Only the id leaves the lock, so the backend call never touches the entry, which another
    // thread may erase meanwhile.
    device = e->device;
    return KX_SUCCESS;
}

// For operations with no check beyond the handle being usable, such as reset.
KX_STATUS backendDevice(KX_HANDLE handle, DeviceId& device)
{
    return backendDevice(handle, device, [](const DeviceEntry&) { return KX_SUCCESS; });
}

// Declared ahead because init undoes a failed session open through uninit.
KX_STATUS uninit(KX_HANDLE hDriver);

KX_STATUS init(KX_HANDLE* phDriver, const KxDeviceMatch* matchTable, std::uint32_t count,
               const KxEventTable* events, std::uint32_t options, std::uint32_t window,
               std::string_view operation)
{
    // Zeroed first, so every failure, an injected one too, leaves the caller holding 0.
    if (phDriver)
        *phDriver = 0;
    // Checked before the arguments, so an armed failure is used up even by a call with bad
    // arguments.
    if (const auto failure = injectedFailure(operation))
        return *failure;
    if (!phDriver || !matchTable || count == 0)
        return KX_STATUS_INVALID_PARAMETER;

    State& s = state();
    const Backend* backend;
    bool start;
    {
        // The started flag is claimed under the lock, and only the call that set it runs start,
        // outside the lock. A failed start clears it again, so the next init tries again.
        std::lock_guard lock(s.mutex);
        backend = &chooseBackend(s);
        start = !s.started;
        s.started = true;
    }
    if (start && backend->start) {
        if (const KX_STATUS status = backend->start(); status != KX_SUCCESS) {
            std::lock_guard lock(s.mutex);
            s.started = false;
            return status;
        }
    }

    KX_HANDLE handle;
    {
        std::lock_guard lock(s.mutex);
        // The kit handle comes from the shared counter, before any device of this handle is
        // offered.
        handle = s.nextHandle++;
        Context& c = s.contexts[handle];
        c.matches.assign(matchTable, matchTable + count);
        if (events)
            c.events = *events;
        c.window = window;
        // With a shared backend, option bit 0 replays the devices already seen into this handle.
        // Later arrivals come through deviceArrived. The signal is sent even when nothing matched,
        // so a dispatch may find an empty queue.
        if ((options & 1) && !backend->openKit) {
            for (const auto& [device, description] : s.present) {
                if (matches(description, c))
                    offer(s, handle, device, description);
            }
            signalEvents(s);
        }
    }
    // The context exists first: the session reports its devices to it
    // while it opens.
    if (backend->openKit) {
        // A session reports its present devices through deviceArrivedFor, which needs the context
        // made above. If opening fails, uninit removes the context again, and *phDriver stays 0.
        if (const KX_STATUS status = backend->openKit(handle, (options & 1) != 0); status != KX_SUCCESS) {
            uninit(handle);
            return status;
        }
    }
    *phDriver = handle;
    return KX_SUCCESS;
}

// Under the lock, uninit forgets the context and notes its accepted devices. It then erases all
// its device entries and every queued event whose entry is gone. Outside the lock it closes the
// session, stops the backend when this was the last handle, and then sends the detaches. An
// unknown handle answers KX_STATUS_INVALID_HANDLE.
KX_STATUS uninit(KX_HANDLE hDriver)
{
    State& s = state();
    const Backend* backend;
    const Backend* stop = nullptr;
    KxEventTable table{};
    std::vector<KX_HANDLE> held;  // boards the caller took and has not yet seen leave
    {
        std::lock_guard lock(s.mutex);
        const auto context = s.contexts.find(hDriver);
        if (context == s.contexts.end())
            return KX_STATUS_INVALID_HANDLE;
        table = context->second.events;
        s.contexts.erase(context);
        for (const auto& [handle, entry] : s.devices) {
            if (entry->driver == hDriver && entry->accepted)
                held.push_back(handle);
        }
        std::erase_if(s.devices, [&](const auto& d) { return d.second->driver == hDriver; });
        std::erase_if(s.events, [&](const Event& e) { return !s.devices.contains(e.device); });
        backend = s.backend;
        // Stopping is due only when no kit handle is left and the backend was started.
        if (s.contexts.empty() && s.started)
            stop = s.backend;
    }
    // Outside the lock: a backend's thread may be reporting a device just now.
    if (backend->closeKit)
        backend->closeKit(hDriver);
    if (stop) {
        if (stop->stop)
            stop->stop();
        std::lock_guard lock(s.mutex);
        s.started = false;
        // Cleared so that the next start reports the devices afresh, without stale descriptions.
        s.present.clear();
    }
    // The caller no longer holds these boards: it hears so before the call
    // returns, on its own thread, and no other report for them follows.
    if (table.pfDetach) {
        // These handles are already erased, so a detach callback that passes its handle back into
        // the kit gets KX_STATUS_INVALID_HANDLE.
        for (const KX_HANDLE device : held)
            table.pfDetach(device, table.pUserData);
    }
    return KX_SUCCESS;
}

}  // namespace

// A shared backend's arrival. The description is stored, replacing any earlier one for the same
// id. It is offered to every kit handle whose matches accept it, each offer taking a new device
// handle.
void deviceArrived(DeviceId device, const DeviceDescription& description)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.present[device] = description;
    for (const auto& [handle, context] : s.contexts) {
        if (matches(description, context))
            offer(s, handle, device, description);
    }
    signalEvents(s);
}

// A session's arrival is offered only to its own kit handle, and only if that handle's matches
// accept it.
void deviceArrivedFor(KX_HANDLE kit, DeviceId device, const DeviceDescription& description)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto context = s.contexts.find(kit);
    if (context == s.contexts.end() || !matches(description, context->second))
        return;  // a session's report racing its release, or a device nobody asked for
    offer(s, kit, device, description);
    signalEvents(s);
}

// Judges only vendor, product, device class and subclass. A true answer may still end without an
// offer once the interfaces are known.
bool deviceWantedBy(KX_HANDLE kit, const std::array<std::uint8_t, 18>& deviceDescriptor)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto context = s.contexts.find(kit);
    return context != s.contexts.end() &&
           std::ranges::any_of(context->second.matches,
                               [&](const KxDeviceMatch& m) { return matchesDevice(deviceDescriptor, m); });
}

// Marks every entry of the device gone and queues one detach for each. The present check keeps a
// repeated report from queueing a second one. Entries stay until dispatch, answering
// KX_STATUS_NO_DEVICE meanwhile.
void deviceLeft(DeviceId device)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.present.erase(device);
    for (auto& [handle, entry] : s.devices) {
        if (entry->device == device && entry->present) {
            entry->present = false;
            s.events.push_back({false, handle});
        }
    }
    signalEvents(s);
}

// Takes the lock because the backend is chosen on first use.
const Backend& activeBackend()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return chooseBackend(s);
}

// Names outside the list are refused. Arming the same operation again replaces the pending status.
bool failNext(std::string_view operation, KX_STATUS status)
{
    // The operations that answer with a status and look for an injected
    // failure first; the others could not report one.
    static constexpr std::string_view kFailable[] = {"KXU_Init",          "KXU_InitWnd",  "KXU_UninitWnd",
                                                     "KXU_SetInterface",  "KXU_GetDeviceInfo", "KXU_Transfer",
                                                     "KXU_ResetDevice"};
    if (std::ranges::find(kFailable, operation) == std::end(kFailable))
        return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failNext[std::string(operation)] = status;
    return true;
}

void clearFailures()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.failNext.clear();
}

// Counts kit handles, not device handles.
std::size_t liveKitHandles()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.contexts.size();
}

}  // namespace kx

using namespace kx;

extern "C" {

KX_STATUS KXU_Init(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                   const KxEventTable* events, uint32_t options)
{
    return init(phDriver, matches, count, events, options, 0, "KXU_Init");
}

KX_STATUS KXU_InitWnd(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                      const KxEventTable* events, uint32_t options, uint32_t window)
{
    return init(phDriver, matches, count, events, options, window, "KXU_InitWnd");
}

void KXU_Uninit(KX_HANDLE hDriver)
{
    uninit(hDriver);
}

// The injected failure comes before uninit, so the handle stays live.
KX_STATUS KXU_UninitWnd(KX_HANDLE hDriver)
{
    if (const auto failure = injectedFailure("KXU_UninitWnd"))
        return *failure;
    return uninit(hDriver);
}

// The checks run under the lock and the backend runs outside it. The active pointers are then
// updated under the lock again. If the device handle was erased meanwhile, the update is skipped
// and success is still returned.
KX_STATUS KXU_SetInterface(KX_HANDLE hDevice, uint32_t interfaceNum, uint32_t altSetting)
{
    if (const auto failure = injectedFailure("KXU_SetInterface"))
        return *failure;
    const auto findInterface = [interfaceNum](DeviceEntry& e) {
        return std::ranges::find(e.interfaces, interfaceNum, &KxInterfaceRecord::InterfaceNum);
    };
    DeviceId device;
    KX_STATUS status = backendDevice(hDevice, device, [&](DeviceEntry& e) {
        // A device described with a fault answers every selection with that fault.
        if (e.fault != KX_SUCCESS)
            return e.fault;
        const auto iface = findInterface(e);
        // altSetting is an index from 0: an interface with 2 settings accepts 0 and 1.
        return iface == e.interfaces.end() || altSetting >= iface->AltSettingCount ? KX_STATUS_INVALID_PARAMETER
                                                                                    : KX_SUCCESS;
    });
    if (status == KX_SUCCESS)
        status = state().backend->setInterface(device, interfaceNum, altSetting);
    if (status != KX_SUCCESS)
        return status;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (DeviceEntry* e = findDevice(s, hDevice)) {
        const auto iface = findInterface(*e);
        iface->pActiveAltSetting = iface->pAltSettings + altSetting;
        // After this, activePipe searches the chosen interface's chosen setting.
        e->record.pActiveInterface = &*iface;
    }
    return KX_SUCCESS;
}

// The pointer stays good for as long as the entry exists.
KX_STATUS KXU_GetDeviceInfo(KX_HANDLE hDevice, const KxDeviceRecord** ppRecord)
{
    if (const auto failure = injectedFailure("KXU_GetDeviceInfo"))
        return *failure;
    if (!ppRecord)
        return KX_STATUS_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard lock(s.mutex);
    DeviceEntry* e;
    if (const KX_STATUS status = usableDevice(s, hDevice, e); status != KX_SUCCESS)
        return status;
    *ppRecord = &e->record;
    return KX_SUCCESS;
}

KX_STATUS KXU_Transfer(KX_HANDLE hDevice, uint32_t pipe, uint32_t readFlag, uint32_t /*options*/,
                       void* buffer, uint32_t length, uint32_t* pDone, const void* setupPacket,
                       uint32_t timeoutMs)
{
    if (pDone)
        *pDone = 0;
    if (const auto failure = injectedFailure("KXU_Transfer"))
        return *failure;
    // buffer may be null only when length is 0, and readFlag must be 0 or 1; options are ignored.
    if (!pDone || (!buffer && length > 0) || readFlag > 1)
        return KX_STATUS_INVALID_PARAMETER;
    if (setupPacket)
        return KX_STATUS_NOT_SUPPORTED;
    DeviceId device;
    const KX_STATUS status = backendDevice(hDevice, device, [&](const DeviceEntry& e) {
        if (!activePipe(e, pipe))
            return KX_STATUS_INVALID_PIPE;
        // The pipe's bit 7 must agree with the direction: pipe 0x82 needs readFlag 1, pipe 0x02
        // needs 0.
        return ((pipe & 0x80) != 0) != (readFlag == 1) ? KX_STATUS_INVALID_PARAMETER : KX_SUCCESS;
    });
    if (status != KX_SUCCESS)
        return status;
    return state().backend->transfer(device, pipe, readFlag == 1, static_cast<std::uint8_t*>(buffer), length, pDone,
                                     timeoutMs);
}

KX_STATUS KXU_ResetDevice(KX_HANDLE hDevice, uint32_t /*options*/)
{
    if (const auto failure = injectedFailure("KXU_ResetDevice"))
        return *failure;
    DeviceId device;
    const KX_STATUS status = backendDevice(hDevice, device);
    return status == KX_SUCCESS ? state().backend->reset(device) : status;
}

// The text is looked up by exact status. An unknown status yields the empty text and length 0.
uint32_t KXU_GetStatusText(KX_STATUS status, char* text, uint32_t size)
{
    static constexpr std::pair<KX_STATUS, const char*> kTexts[] = {
        {KX_SUCCESS, "The operation completed successfully"},
        {KX_STATUS_INVALID_HANDLE, "The handle is not valid"},
        {KX_STATUS_INVALID_PARAMETER, "A parameter is not valid"},
        {KX_STATUS_INVALID_PIPE, "The pipe does not exist on the active interface"},
        {KX_STATUS_NO_MEMORY, "Not enough memory"},
        {KX_STATUS_NOT_SUPPORTED, "The request is not supported"},
        {KX_STATUS_TIMEOUT, "The transfer timed out"},
        {KX_STATUS_NO_DEVICE, "The device is not connected"},
        {KX_STATUS_STALL, "The endpoint stalled"},
        {KX_STATUS_IO_ERROR, "Input/output error on the USB"},
        {KX_STATUS_ACCESS_DENIED, "Access to the device was denied"},
        {KX_STATUS_BUSY, "The device is in use by another program"},
        {KX_STATUS_OVERFLOW, "The device sent more data than was asked for"},
        {KX_STATUS_REFUSED, "The device refused the request"},
        {KX_STATUS_BAD_DESCRIPTORS, "The device's descriptors are cut short or inconsistent"},
    };
    const char* found = "";
    for (const auto& [code, message] : kTexts) {
        if (code == status)
            found = message;
    }
    const std::size_t length = std::strlen(found);
    // A null text or size 0 writes nothing but still returns the length. The full length is
    // returned even when cut: with size 10, nine characters of the success text are copied, and 36
    // is returned.
    if (text && size > 0) {
        std::memset(text, 0, size);
        std::memcpy(text, found, std::min<std::size_t>(length, size - 1));
    }
    return static_cast<uint32_t>(length);
}

// One descriptor serves every kit handle in the process.
int KXU_GetEventDescriptor(void)
{
    return state().eventFd;
}

// Drains the eventfd counter, then swaps the whole queue out under the lock. Events queued while
// callbacks run wait for the next dispatch. Each event's entry is looked up afresh, because an
// earlier callback may have released handles.
uint32_t KXU_DispatchEvents(void)
{
    State& s = state();
    std::uint64_t pending;
    [[maybe_unused]] const ssize_t got = read(s.eventFd, &pending, sizeof pending);

    std::deque<Event> batch;
    {
        std::lock_guard lock(s.mutex);
        batch.swap(s.events);
    }
    uint32_t delivered = 0;
    for (const Event& event : batch) {
        KxEventTable table{};
        const KxDeviceRecord* record = nullptr;
        {
            std::lock_guard lock(s.mutex);
            DeviceEntry* e = findDevice(s, event.device);
            const auto context = e ? s.contexts.find(e->driver) : s.contexts.end();
            // Events whose entry or kit handle is gone are skipped and not counted.
            if (context == s.contexts.end())
                continue;
            // A device that left before its attach was delivered, or that its
            // caller never took, goes without a word.
            if ((event.attach && !e->present) || (!event.attach && !e->accepted)) {
                if (!event.attach)
                    s.devices.erase(event.device);
                continue;
            }
            table = context->second.events;
            record = &e->record;
        }
        // The callbacks run without the lock: they call back into the kit.
        bool accepted = true;
        // Only the low 16 bits count, as a signed value, and any nonzero value accepts: 0x10000
        // refuses, -1 accepts. With no attach callback the device counts as accepted.
        if (event.attach && table.pfAttach)
            accepted = static_cast<std::int16_t>(table.pfAttach(event.device, record, table.pUserData)) != 0;
        else if (!event.attach && table.pfDetach)
            table.pfDetach(event.device, table.pUserData);
        // Counts each delivered event, including those whose callback pointer was null.
        ++delivered;

        const Backend* releasing = nullptr;
        DeviceId refused = 0;
        {
            std::lock_guard lock(s.mutex);
            // Looked up again, since the callback may have released the kit handle and erased the
            // entry.
            if (DeviceEntry* e = findDevice(s, event.device)) {
                if (event.attach && accepted) {
                    e->accepted = true;
                } else {
                    // A refused board must not stay held: the attach callback
                    // may have claimed it before it gave up on it.
                    if (event.attach) {
                        releasing = s.backend;
                        refused = e->device;
                    }
                    // Once a detach has run or an attach was refused, the entry is gone and the
                    // handle answers KX_STATUS_INVALID_HANDLE.
                    s.devices.erase(event.device);
                }
            }
        }
        // The backend is asked to let go outside the lock, after the entry is erased.
        if (releasing && releasing->release)
            releasing->release(refused);
    }
    return delivered;
}

}  // extern "C"
