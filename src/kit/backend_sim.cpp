// The simulated bridge board as a kit backend (KX_UTILS_BACKEND=sim): one
// board, plugged and unplugged at will, answering as a real bridge board
// with its evaluation board would, and failing on request.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "bridge_board.h"
#include "kx_core.h"
#include "kx_sim.h"
#include "sim_board.h"

namespace kx {
namespace {

// All simulator state, kept in one static instance reached through sim() and guarded by its mutex;
// configured records that the environment has been read, and started records that the kit has
// started the backend.
struct Sim {
    std::mutex mutex;
    bool configured = false;
    bool started = false;
    std::optional<sim::Board> board;
    DeviceId device = 0;  // the plugged board's id while the backend runs
    // Ids are handed out only while the backend is started and are never reused: a board present
    // at start gets 1, and the next plug gets 2.
    DeviceId nextDevice = 1;
    // Set by KXSIM_DropNextReply and cleared by the next read.
    bool dropNextReply = false;
    // Negative means no limit; otherwise each read copies at most this many bytes.
    int replyLimit = -1;
    std::optional<std::uint8_t> mode = 0x00;
    std::optional<bool> countPlusOne;
    // Empty means frames are not logged.
    std::string framesPath;
};

Sim& sim()
{
    static Sim s;
    return s;
}

DeviceDescription bridgeDescription()
{
    DeviceDescription d{};
    // The vendor and product ids are stored low byte first, as the 16-bit fields of a USB device
    // descriptor are.
    d.descriptor = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                    BRIDGE_VENDOR_ID & 0xFF, BRIDGE_VENDOR_ID >> 8, BRIDGE_PRODUCT_ID & 0xFF, BRIDGE_PRODUCT_ID >> 8,
                    0x00, 0x01, 1, 2, 0, 1};
    // Setting 0 declares four endpoints, and each one below gets attributes 2 and a 64-byte packet
    // size.
    AltSettingDescription alt{{9, 4, 0, 0, 4, 0xFF, 0, 0, 0}, {}};
    for (const std::uint8_t pipe : {BRIDGE_PIPE_CONTROL_OUT, BRIDGE_PIPE_CONTROL_IN, BRIDGE_PIPE_I2C_OUT,
                                    BRIDGE_PIPE_I2C_IN})
        alt.endpoints.push_back({pipe, 2, 64, 0});
    // A second setting without endpoints, as many boards have for idling.
    const AltSettingDescription idle{{9, 4, 0, 1, 0, 0xFF, 0, 0, 0}, {}};
    d.interfaces.push_back({0, {alt, idle}});
    return d;
}

void applyBoardSettings(Sim& s)
{
    if (s.board) {
        s.board->setMode(s.mode);
        s.board->setCountPlusOne(s.countPlusOne);
    }
}

// Plugs or unplugs with the lock held; the core's events follow.
void plugLocked(Sim& s, const sim::ChipModel* chip)
{
    // A departure is reported only for a board the core was told about, that is, one present while
    // started.
    if (s.board && s.started)
        deviceLeft(s.device);
    s.board.reset();
    if (!chip)
        return;
    s.board.emplace(*chip);
    applyBoardSettings(s);
    // While not started the board is only stored; start() reports its arrival later.
    if (s.started) {
        s.device = s.nextDevice++;
        deviceArrived(s.device, bridgeDescription());
    }
}

// The environment's description of the bench: which chip, which mode,
// which count byte, where the frames go.
void configureLocked(Sim& s)
{
    s.configured = true;
    s.dropNextReply = false;
    s.replyLimit = -1;
    const char* mode = std::getenv("KX_SIM_MODE");
    // Base 0 accepts forms like "0x20" as well as decimal; the cast keeps only the low byte, so
    // "0x105" becomes 0x05; an unset variable gives 0.
    s.mode = static_cast<std::uint8_t>(mode ? std::strtoul(mode, nullptr, 0) : 0);
    const char* count = std::getenv("KX_SIM_COUNT");
    // Any value other than "n+1" gives false; an unset variable leaves the setting empty.
    s.countPlusOne = !count ? std::nullopt : std::optional(std::string_view(count) == "n+1");
    const char* frames = std::getenv("KX_SIM_FRAMES");
    s.framesPath = frames ? frames : "";
    const char* chip = std::getenv("KX_SIM_CHIP");
    plugLocked(s, sim::findChip(chip ? chip : "qv450"));
}

Sim& configured()
{
    Sim& s = sim();
    // The environment is read only on first use; later changes to it take effect only through
    // KXSIM_Reset.
    if (!s.configured)
        configureLocked(s);
    return s;
}

void logFrame(const Sim& s, bool in, std::uint32_t pipe, const std::uint8_t* bytes, std::uint32_t count)
{
    if (s.framesPath.empty())
        return;
    // The file is opened in append mode for each frame, so lines accumulate across runs; a failed
    // open skips the frame silently.
    if (std::FILE* f = std::fopen(s.framesPath.c_str(), "a")) {
        std::fprintf(f, "%s %02X:", in ? "IN" : "OUT", static_cast<unsigned>(pipe));
        for (std::uint32_t i = 0; i < count; ++i)
            std::fprintf(f, " %02X", bytes[i]);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

KX_STATUS start()
{
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    // Called with the lock already held; configured() takes no lock of its own.
    configured();
    s.started = true;
    if (s.board) {
        s.device = s.nextDevice++;
        deviceArrived(s.device, bridgeDescription());
    }
    return KX_SUCCESS;
}

void stop()
{
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    // No departure is reported; plugged() simply fails from now on because started is false.
    s.started = false;
}

bool plugged(const Sim& s, DeviceId device)
{
    return s.board && s.started && device == s.device;
}

KX_STATUS setInterface(DeviceId device, std::uint32_t interfaceNum, std::uint32_t altSetting)
{
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    if (!plugged(s, device))
        return KX_STATUS_NO_DEVICE;
    // Only interface 0 with setting 0 or 1 exists, matching bridgeDescription().
    return interfaceNum == 0 && altSetting <= 1 ? KX_SUCCESS : KX_STATUS_REFUSED;
}

KX_STATUS transfer(DeviceId device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                   std::uint32_t* done, std::uint32_t /*timeoutMs*/)
{
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    if (!plugged(s, device))
        return KX_STATUS_NO_DEVICE;
    if (!read) {
        // A write always accepts every byte it is given.
        s.board->receive(static_cast<std::uint8_t>(pipe), {buffer, length});
        *done = length;
        logFrame(s, false, pipe, buffer, length);
        return KX_SUCCESS;
    }
    // Nothing else can make the board answer while the caller waits, so a
    // missing reply times out at once rather than after the time-out.
    const bool drop = std::exchange(s.dropNextReply, false);
    // The reply is taken before the drop check, so a dropped reply is consumed.
    const auto reply = s.board->takeReply(static_cast<std::uint8_t>(pipe));
    if (!reply || drop)
        return KX_STATUS_TIMEOUT;  // a dropped reply is lost, not late
    // For example, a 10-byte reply read with length 64 and a limit of 4 copies 4 bytes; the rest
    // of that reply is discarded.
    std::size_t moved = std::min<std::size_t>(length, reply->size());
    if (s.replyLimit >= 0)
        moved = std::min<std::size_t>(moved, static_cast<std::size_t>(s.replyLimit));
    std::copy_n(reply->begin(), moved, buffer);
    *done = static_cast<std::uint32_t>(moved);
    logFrame(s, true, pipe, buffer, *done);
    return KX_SUCCESS;
}

KX_STATUS reset(DeviceId device)
{
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    if (!plugged(s, device))
        return KX_STATUS_NO_DEVICE;
    // Reset only clears the pending replies; the board's registers keep their values.
    s.board->clearReplies();
    return KX_SUCCESS;
}

// Runs a control call on the simulated board, if it is the active backend.
template <typename Body>
int control(Body body)
{
    // Returns -1 when another backend is active, so the KXSIM_ calls do nothing under a real
    // board.
    if (&activeBackend() != &simBackend)
        return -1;
    Sim& s = sim();
    std::lock_guard lock(s.mutex);
    configured();
    return body(s);
}

}  // namespace

const Backend simBackend{"sim", start, stop, setInterface, transfer, reset};

}  // namespace kx

using namespace kx;

extern "C" {

int KXSIM_Plug(const char* chip)
{
    return control([&](Sim& s) {
        // A null or unknown chip name returns -1 and leaves the current board in place.
        const sim::ChipModel* model = chip ? sim::findChip(chip) : nullptr;
        if (!model)
            return -1;
        plugLocked(s, model);
        return 0;
    });
}

int KXSIM_Unplug(void)
{
    return control([](Sim& s) {
        plugLocked(s, nullptr);
        return 0;
    });
}

int KXSIM_SetStatusBits(int reg, unsigned mask, int on)
{
    return control([&](Sim& s) {
        // Registers are numbered from 1 to chip().registers inclusive.
        if (!s.board || reg < 1 || reg > s.board->chip().registers)
            return -1;
        s.board->setStatusBits(reg, static_cast<std::uint8_t>(mask), on != 0);
        return 0;
    });
}

int KXSIM_GetRegister(int reg)
{
    return control([&](Sim& s) {
        if (!s.board || reg < 1 || reg > s.board->chip().registers)
            return -1;
        return static_cast<int>(s.board->registerValue(reg));
    });
}

int KXSIM_SetRegister(int reg, unsigned value)
{
    return control([&](Sim& s) {
        if (!s.board || reg < 1 || reg > s.board->chip().registers)
            return -1;
        s.board->setRegisterValue(reg, static_cast<std::uint8_t>(value));
        return 0;
    });
}

int KXSIM_FailNext(const char* operation, KX_STATUS status)
{
    return control([&](Sim&) {
        return operation && failNext(operation, status) ? 0 : -1;
    });
}

int KXSIM_DropNextReply(void)
{
    return control([](Sim& s) {
        s.dropNextReply = true;
        return 0;
    });
}

int KXSIM_SetReplyLength(int bytes)
{
    return control([&](Sim& s) {
        s.replyLimit = bytes;
        return 0;
    });
}

int KXSIM_SetMode(int byte5)
{
    return control([&](Sim& s) {
        // A negative value clears the mode to nullopt; it is pushed to the present board at once
        // and kept for later plugs.
        s.mode = byte5 < 0 ? std::nullopt : std::optional(static_cast<std::uint8_t>(byte5));
        applyBoardSettings(s);
        return 0;
    });
}

int KXSIM_SetCount(int plusOne)
{
    return control([&](Sim& s) {
        s.countPlusOne = plusOne < 0 ? std::nullopt : std::optional(plusOne != 0);
        applyBoardSettings(s);
        return 0;
    });
}

int KXSIM_Reset(void)
{
    return control([](Sim& s) {
        // Rereading the environment also replugs the board, so a started backend sees it leave and
        // arrive under a new id.
        clearFailures();
        configureLocked(s);
        return 0;
    });
}

int KXSIM_KitHandles(void)
{
    // The count comes from liveKitHandles() in the core.
    return control([](Sim&) { return static_cast<int>(liveKitHandles()); });
}

}  // extern "C"
