// A bridge board on an emulated USB bus, for tests of the kit's libusb
// backend: umockdev stands in for the kernel (sysfs, uevents, the usbfs
// node), this file answers the usbfs requests as the board would, and the
// simulated board (kx::sim::Board) is the board's firmware and chip.
//
// Use: create the fixture before the first KXU_Init of a test (libusb reads
// the emulated /sys when its context starts), plug a board, drive the kit,
// release every kit handle, then let the fixture go. One fixture per test
// case; the test binary must carry the umockdev preload library (link the
// CMake target emulated_bridge) and run the libusb backend
// (KX_UTILS_BACKEND=usb, or unset).
//
//     kx::test::EmulatedBridge bridge;  // in the test case's init()
//     QVERIFY(EmulatedBridge::active() && bridge.plug("qv430"));
//     ... open, write, read back and close through the kit ...
//     QCOMPARE(*bridge.withBoard([](kx::sim::Board& b) { return b.registerValue(3); }), std::uint8_t(0x4C));
#pragma once

#include <dlfcn.h>
#include <linux/ioctl.h>  // before usbdevice_fs.h, which needs _IOR and friends
#include <linux/usbdevice_fs.h>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <umockdev.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge_board.h"
#include "sim_board.h"

namespace kx::test {

// One URB as the board saw it submitted.
struct SeenUrb {
    unsigned type;      // USBDEVFS_URB_TYPE_BULK or _INTERRUPT
    unsigned endpoint;  // bit 7: IN
    std::vector<std::uint8_t> data;  // OUT: the bytes sent; IN: empty
    int length;                      // bytes sent or asked for
};

class EmulatedBridge {
public:
    // Alternate setting 0 is the board's own: four bulk pipes. Setting 1
    // offers only the I2C pair, as interrupt endpoints, so a test can see the
    // transfer type follow the endpoint.
    static constexpr std::uint8_t kDescriptors[] = {
        // device: USB 2.0, class per interface, EP0 64 bytes, one configuration
        18, 1, 0x00, 0x02, 0, 0, 0, 64, BRIDGE_VENDOR_ID & 0xFF, BRIDGE_VENDOR_ID >> 8,
        BRIDGE_PRODUCT_ID & 0xFF, BRIDGE_PRODUCT_ID >> 8, 0x00, 0x01, 1, 2, 0, 1,
        // configuration 1: one interface, 69 bytes in all, bus-powered, 100 mA
        9, 2, 69, 0, 1, 1, 0, 0x80, 50,
        // interface 0, alternate setting 0: vendor class, four bulk endpoints
        9, 4, 0, 0, 4, 0xFF, 0, 0, 0,
        7, 5, BRIDGE_PIPE_CONTROL_OUT, 2, 64, 0, 0,
        7, 5, BRIDGE_PIPE_CONTROL_IN, 2, 64, 0, 0,
        7, 5, BRIDGE_PIPE_I2C_OUT, 2, 64, 0, 0,
        7, 5, BRIDGE_PIPE_I2C_IN, 2, 64, 0, 0,
        // interface 0, alternate setting 1: the I2C pair as interrupt endpoints
        9, 4, 0, 1, 2, 0xFF, 0, 0, 0,
        7, 5, BRIDGE_PIPE_I2C_OUT, 3, 64, 0, 1,
        7, 5, BRIDGE_PIPE_I2C_IN, 3, 64, 0, 1,
    };

    // A mouse, whose ids no bridge match takes.
    static constexpr std::uint8_t kMouse[] = {
        18, 1, 0x00, 0x02, 0, 0, 0, 8, 0x6D, 0x04, 0x77, 0xC0, 0x00, 0x01, 1, 2, 0, 1,
        9, 2, 34, 0, 1, 1, 0, 0xA0, 50,
        9, 4, 0, 0, 1, 3, 1, 2, 0,
        9, 0x21, 0x11, 0x01, 0, 1, 0x22, 52, 0,
        7, 5, 0x81, 3, 4, 0, 10,
    };

    // A device of another maker whose configuration descriptor ends two
    // bytes into its first endpoint descriptor, as the kernel accepts it:
    // libusb then hands out a setting that counts four endpoints and has none.
    static constexpr std::uint8_t kForeignCutOff[] = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x6D, 0x04, 0x77, 0xC0, 0x00, 0x01, 1, 2, 0, 1,
        9, 2, 69, 0, 1, 1, 0, 0x80, 50,
        9, 4, 0, 0, 4, 0xFF, 0, 0, 0,
        7, 5,
    };

    EmulatedBridge() : testbed_(umockdev_testbed_new()) {}

    ~EmulatedBridge()
    {
        // Devices first: a uevent after the testbed is gone aborts the process.
        unplug();
        if (stranger_)
            umockdev_testbed_remove_device(testbed_, stranger_->c_str());
        g_object_unref(testbed_);
        for (auto& board : boards_)
            g_object_unref(board->handler);
    }

    EmulatedBridge(const EmulatedBridge&) = delete;
    EmulatedBridge& operator=(const EmulatedBridge&) = delete;

    // The preload library is loaded, so the process's device access goes to
    // the testbed. (umockdev_in_mock_environment() only knows LD_PRELOAD.)
    static bool active()
    {
        void* preload = dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (preload)
            dlclose(preload);
        return preload != nullptr;
    }

    // Plugs a bridge board carrying chip ("qv410" ... "qv450"), freshly
    // powered; a board already plugged leaves first. Every plug is a new
    // device on the bus, as a real replug is. descriptors are what the
    // kernel read from the board (device, then configuration).
    bool plug(const char* chip = "qv450", std::span<const std::uint8_t> descriptors = kDescriptors)
    {
        const sim::ChipModel* model = sim::findChip(chip);
        if (!model)
            return false;
        unplug();
        const int number = ++plugs_;
        auto board = std::make_unique<Board>(*model);
        board->sysfs = "/sys/devices/usb1/1-" + std::to_string(number);
        board->devnode = devnode(1, number + 1);
        board->handler = umockdev_ioctl_base_new();
        g_signal_connect(board->handler, "handle-ioctl", G_CALLBACK(&EmulatedBridge::onIoctl), board.get());
        g_signal_connect(board->handler, "client-vanished", G_CALLBACK(&EmulatedBridge::onVanished), board.get());
        // The handler must be in place before the device appears: libusb may
        // open it as soon as the add uevent arrives.
        if (!umockdev_testbed_attach_ioctl(testbed_, board->devnode.c_str(), board->handler, nullptr))
            return false;
        if (!addDevice(board->sysfs, 1, number + 1, descriptorsHex(descriptors)))
            return false;
        current_ = board.get();
        boards_.push_back(std::move(board));
        return true;
    }

    // The plugged board leaves: transfers in flight end with ENODEV, as the
    // kernel ends them, and every later request on its node fails the same way.
    void unplug()
    {
        if (!current_)
            return;
        Board& board = *std::exchange(current_, nullptr);
        {
            std::lock_guard lock(board.mutex);
            board.gone = true;
            for (auto& [endpoint, pending] : board.pendingIn) {
                for (Urb& urb : pending)
                    finish(board, urb, -ENODEV, 0);
                pending.clear();
            }
            board.changed.notify_all();  // a reap that waits answers at once
        }
        umockdev_testbed_uevent(testbed_, board.sysfs.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_, board.sysfs.c_str());
    }

    // Another USB device on the bus (a mouse by default), which no bridge
    // match should take; nobody answers its node.
    bool addStranger(std::span<const std::uint8_t> descriptors = kMouse)
    {
        stranger_ = "/sys/devices/usb1/1-9";
        return addDevice(*stranger_, 1, 99, descriptorsHex(descriptors));
    }

    // Runs body on the plugged board's firmware and chip, under the lock the
    // emulation thread takes. Returns body's result as an optional (empty
    // when no board is plugged), or for a body without result whether it ran.
    template <typename Body>
    auto withBoard(Body body)
    {
        using Result = std::invoke_result_t<Body, sim::Board&>;
        if constexpr (std::is_void_v<Result>) {
            if (!current_)
                return false;
            std::lock_guard lock(current_->mutex);
            body(current_->firmware);
            return true;
        } else {
            if (!current_)
                return std::optional<Result>();
            std::lock_guard lock(current_->mutex);
            return std::optional<Result>(body(current_->firmware));
        }
    }

    // The board takes every frame but never answers: IN transfers stay
    // pending until the host gives up on them.
    void setMute(bool mute) { set(&Board::mute, mute); }
    // The next URB submitted ends at once with this negative errno and no data.
    void failNextUrb(int status) { set(&Board::failNextUrb, status); }
    // The next URB submission is refused with this errno.
    void refuseNextSubmit(int error) { set(&Board::refuseNextSubmit, error); }
    // The board stalls the request that selects this alternate setting.
    void refuseAltSetting(int alt) { set(&Board::refusedAlt, alt); }

    // Every URB submitted to the plugged board, in order.
    std::vector<SeenUrb> urbs() { return get(&Board::seen); }
    // The usbfs requests other than transfers, as "claim 0", "release 0",
    // "alt 0/1", "reset", in order.
    std::vector<std::string> requests() { return get(&Board::requests); }
    // How many open handles hold an interface of the plugged board.
    std::size_t claims()
    {
        std::size_t n = 0;
        if (current_) {
            std::lock_guard lock(current_->mutex);
            for (const auto& [client, state] : current_->clients)
                n += state.claimed.size();
        }
        return n;
    }

    // Waits until an IN transfer is pending on endpoint, or ms have passed.
    bool waitForPendingIn(unsigned endpoint, int ms)
    {
        if (!current_)
            return false;
        std::unique_lock lock(current_->mutex);
        return current_->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            const auto found = current_->pendingIn.find(endpoint);
            return found != current_->pendingIn.end() && !found->second.empty();
        });
    }

private:
    // A submitted URB that the host has not reaped yet. The emulation runs in
    // this process, so the URB and its buffer are the host's own memory.
    struct Urb {
        UMockdevIoctlData* data;  // holds the host's usbdevfs_urb
        UMockdevIoctlClient* client;
        usbdevfs_urb* urb() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
    };

    struct ClientState {
        std::set<unsigned> claimed;
        std::deque<Urb> done;  // ready to be reaped, oldest first
    };

    struct Board {
        explicit Board(const sim::ChipModel& chip) : firmware(chip) {}

        // URBs of handles that were never closed.
        ~Board()
        {
            for (auto& [client, state] : clients) {
                for (const Urb& urb : state.done)
                    g_object_unref(urb.data);
            }
            for (auto& [endpoint, pending] : pendingIn) {
                for (const Urb& urb : pending)
                    g_object_unref(urb.data);
            }
        }

        Board(const Board&) = delete;
        Board& operator=(const Board&) = delete;

        std::mutex mutex;
        std::condition_variable changed;
        sim::Board firmware;
        std::string sysfs;
        std::string devnode;
        UMockdevIoctlBase* handler = nullptr;
        bool gone = false;
        bool mute = false;
        int failNextUrb = 0;
        int refuseNextSubmit = 0;
        int refusedAlt = -1;
        unsigned altSetting = 0;
        std::map<UMockdevIoctlClient*, ClientState> clients;
        std::map<unsigned, std::deque<Urb>> pendingIn;
        std::vector<SeenUrb> seen;
        std::vector<std::string> requests;
    };

    template <typename T>
    void set(T Board::*field, T value)
    {
        if (current_) {
            std::lock_guard lock(current_->mutex);
            current_->*field = value;
        }
    }

    template <typename T>
    T get(T Board::*field)
    {
        if (!current_)
            return {};
        std::lock_guard lock(current_->mutex);
        return current_->*field;
    }

    static std::string devnode(int bus, int device)
    {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, device);
        return path;
    }

    static std::string descriptorsHex(std::span<const std::uint8_t> bytes)
    {
        std::string hex;
        for (const std::uint8_t byte : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        return hex;
    }

    // Adds a USB device with its sysfs attributes and usbfs node; umockdev
    // sends the add uevent.
    bool addDevice(const std::string& sysfs, int bus, int device, const std::string& descriptors)
    {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "E: BUSNUM=%03d\nE: DEVNUM=%03d\n", bus, device);
        const std::string node = devnode(bus, device);
        const std::string record = "P: " + sysfs.substr(4) + "\n" +  // without the leading /sys
                                   "N: " + node.substr(5) + "\n" +   // without the leading /dev/
                                   "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + numbers +
                                   "E: DEVNAME=" + node + "\n" +
                                   "A: busnum=" + std::to_string(bus) + "\\n\n" +
                                   "A: devnum=" + std::to_string(device) + "\\n\n" +
                                   "A: bConfigurationValue=1\\n\n" + "A: speed=480\\n\n" +
                                   "H: descriptors=" + descriptors + "\n";
        return umockdev_testbed_add_from_string(testbed_, record.c_str(), nullptr);
    }

    // The URB ends: it waits to be reaped by the handle that submitted it.
    static void finish(Board& board, Urb urb, int status, int length)
    {
        urb.urb()->status = status;
        urb.urb()->actual_length = length;
        board.clients[urb.client].done.push_back(urb);
        board.changed.notify_all();
    }

    // Hands the board's waiting replies to pending IN URBs, oldest first.
    static void deliver(Board& board)
    {
        for (auto& [endpoint, pending] : board.pendingIn) {
            while (!pending.empty()) {
                auto reply = board.firmware.takeReply(static_cast<std::uint8_t>(endpoint));
                if (!reply)
                    break;
                if (board.mute)
                    continue;  // a board that never answers: the reply is lost
                Urb urb = pending.front();
                pending.pop_front();
                const int room = urb.urb()->buffer_length;
                const int length = std::min<int>(room, static_cast<int>(reply->size()));
                std::memcpy(urb.urb()->buffer, reply->data(), static_cast<std::size_t>(length));
                // More than the host asked for is babble, as the kernel reports it.
                finish(board, urb, static_cast<int>(reply->size()) > room ? -EOVERFLOW : 0, length);
            }
        }
    }

    static bool endpointOf(const Board& board, unsigned endpoint, unsigned& type)
    {
        const bool alt0 = board.altSetting == 0;
        switch (endpoint) {
        case BRIDGE_PIPE_CONTROL_OUT:
        case BRIDGE_PIPE_CONTROL_IN:
            type = USBDEVFS_URB_TYPE_BULK;
            return alt0;
        case BRIDGE_PIPE_I2C_OUT:
        case BRIDGE_PIPE_I2C_IN:
            type = alt0 ? USBDEVFS_URB_TYPE_BULK : USBDEVFS_URB_TYPE_INTERRUPT;
            return true;
        default:
            return false;
        }
    }

    static void complete(UMockdevIoctlClient* client, int error)
    {
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
    }

    static unsigned argValue(UMockdevIoctlData* arg)
    {
        UMockdevIoctlData* value = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
        const unsigned result = *reinterpret_cast<unsigned*>(value->data);
        g_object_unref(value);
        return result;
    }

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
    {
        Board& board = *static_cast<Board*>(user);
        std::unique_lock lock(board.mutex);
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        ClientState& state = board.clients[client];

        if (board.gone && state.done.empty()) {
            complete(client, ENODEV);
            return TRUE;
        }
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
            *reinterpret_cast<std::uint32_t*>(caps->data) = USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                                            USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                                            USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                                                            USBDEVFS_CAP_ZERO_PACKET;
            g_object_unref(caps);
            complete(client, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM: {
            // Both carry the interface number first.
            const unsigned interface = argValue(arg);
            if (interface != 0) {
                complete(client, ENOENT);
                return TRUE;
            }
            for (const auto& [other, otherState] : board.clients) {
                if (other != client && otherState.claimed.contains(interface)) {
                    complete(client, EBUSY);
                    return TRUE;
                }
            }
            state.claimed.insert(interface);
            board.requests.push_back("claim " + std::to_string(interface));
            complete(client, 0);
            return TRUE;
        }
        case USBDEVFS_RELEASEINTERFACE: {
            const unsigned interface = argValue(arg);
            state.claimed.erase(interface);
            board.requests.push_back("release " + std::to_string(interface));
            complete(client, 0);
            return TRUE;
        }
        case USBDEVFS_SETINTERFACE: {
            UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_setinterface), nullptr);
            const auto setting = *reinterpret_cast<usbdevfs_setinterface*>(data->data);
            g_object_unref(data);
            board.requests.push_back("alt " + std::to_string(setting.interface) + "/" +
                                     std::to_string(setting.altsetting));
            if (setting.interface != 0 || setting.altsetting > 1)
                complete(client, EINVAL);
            else if (static_cast<int>(setting.altsetting) == board.refusedAlt)
                complete(client, EPIPE);  // the board stalled the request
            else {
                board.altSetting = setting.altsetting;
                complete(client, 0);
            }
            return TRUE;
        }
        case USBDEVFS_RESET:
            board.requests.push_back("reset");
            board.firmware.clearReplies();
            complete(client, 0);
            return TRUE;
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
            complete(client, 0);
            return TRUE;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            complete(client, ENODATA);  // no kernel driver is bound
            return TRUE;
        case USBDEVFS_SUBMITURB:
            submit(board, client, arg);
            return TRUE;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            reap(board, lock, client, state, arg);
            return TRUE;
        case USBDEVFS_DISCARDURB:
            discard(board, client, arg);
            return TRUE;
        default:
            return FALSE;  // umockdev answers: not a usbfs request we know
        }
    }

    static void submit(Board& board, UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        Urb urb{data, client};
        const usbdevfs_urb& u = *urb.urb();
        unsigned type = 0;
        if (const int error = std::exchange(board.refuseNextSubmit, 0)) {
            g_object_unref(data);
            complete(client, error);
            return;
        }
        if (!endpointOf(board, u.endpoint, type) || type != u.type) {
            g_object_unref(data);
            complete(client, EINVAL);
            return;
        }
        SeenUrb seen{u.type, u.endpoint, {}, u.buffer_length};
        if (!(u.endpoint & 0x80) && u.buffer_length > 0) {
            UMockdevIoctlData* bytes = umockdev_ioctl_data_resolve(
                data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(u.buffer_length), nullptr);
            seen.data.assign(bytes->data, bytes->data + u.buffer_length);
            g_object_unref(bytes);
        }
        board.seen.push_back(seen);
        complete(client, 0);

        if (const int status = std::exchange(board.failNextUrb, 0)) {
            finish(board, urb, status, 0);
        } else if (u.endpoint & 0x80) {
            board.pendingIn[u.endpoint].push_back(urb);
            deliver(board);
        } else {
            board.firmware.receive(static_cast<std::uint8_t>(u.endpoint), seen.data);
            finish(board, urb, 0, u.buffer_length);
            deliver(board);
        }
        board.changed.notify_all();
    }

    static void reap(Board& board, std::unique_lock<std::mutex>& lock, UMockdevIoctlClient* client,
                     ClientState& state, UMockdevIoctlData* arg)
    {
        deliver(board);
        // Nothing yet: the reap waits, lock released, until this handle has a
        // URB to reap or the board is gone, or at most 200 us, then answers
        // "nothing yet" as a board with nothing to send. The emulated node
        // always polls ready, so libusb's event thread asks again at once;
        // answered at once, the test process took about 60 % of a core while
        // a read waited (30 % with this wait), and on a busy machine the usb
        // backend's test ran about a third longer. The bound only paces those
        // questions: no outcome waits on it.
        if (state.done.empty() && !board.gone)
            board.changed.wait_for(lock, std::chrono::microseconds(200),
                                   [&] { return !state.done.empty() || board.gone; });
        if (state.done.empty()) {
            complete(client, board.gone ? ENODEV : EAGAIN);
            return;
        }
        Urb urb = state.done.front();
        state.done.pop_front();
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
        complete(client, 0);
        g_object_unref(slot);
        g_object_unref(urb.data);
    }

    static void discard(Board& board, UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        const gulong address = *reinterpret_cast<gulong*>(arg->data);
        for (auto& [endpoint, pending] : board.pendingIn) {
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if (it->client == client && it->data->client_addr == address) {
                    const Urb urb = *it;
                    pending.erase(it);
                    finish(board, urb, -ENOENT, 0);
                    complete(client, 0);
                    return;
                }
            }
        }
        complete(client, EINVAL);  // already done: the host will reap it
    }

    static void onVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
    {
        Board& board = *static_cast<Board*>(user);
        std::lock_guard lock(board.mutex);
        // Closing the node releases its claims and forgets its URBs.
        const auto found = board.clients.find(client);
        if (found != board.clients.end()) {
            for (const Urb& urb : found->second.done)
                g_object_unref(urb.data);
            board.clients.erase(found);
        }
        for (auto& [endpoint, pending] : board.pendingIn) {
            std::erase_if(pending, [&](const Urb& urb) {
                if (urb.client != client)
                    return false;
                g_object_unref(urb.data);
                return true;
            });
        }
        board.changed.notify_all();
    }

    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<Board>> boards_;  // every board plugged, kept for late requests
    Board* current_ = nullptr;
    std::optional<std::string> stranger_;
    int plugs_ = 0;
};

}  // namespace kx::test
