// The simulated bridge board with a chip on its evaluation board: what the
// board does with each frame and what it answers. It knows nothing of the
// kit, so any transport (the kit's simulated backend, an emulated USB
// device) can carry its frames.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kx::sim {

// What differs between the chips.
struct ChipModel {
    const char* name;            // "qv450"
    int registers;               // n
    std::uint8_t writeAddress;   // 8-bit I2C address byte; read address = write | 1
    int selectShift;             // select bits: 7..5 (shift 5) or bit 7 (shift 7)
    std::uint8_t statusMask[8];  // per register: the chip's own fault bits
    bool countPlusOne;           // the count byte its panel accepts: n + 1, else n
};

// The chip model of that name, or nullptr.
const ChipModel* findChip(std::string_view name);

using Frame = std::vector<std::uint8_t>;

class Board {
public:
    explicit Board(const ChipModel& chip);

    const ChipModel& chip() const { return *chip_; }

    // A frame the host sent on an OUT pipe.
    void receive(std::uint8_t pipe, std::span<const std::uint8_t> frame);
    // The next reply waiting on an IN pipe; taking it removes it.
    std::optional<Frame> takeReply(std::uint8_t pipe);
    // Forgets every waiting reply, as a reset of the board does.
    void clearReplies() { replies_.clear(); }

    // Byte 5 of the identify reply; nullopt leaves the reply 5 bytes long.
    void setMode(std::optional<std::uint8_t> byte5) { mode_ = byte5; }
    // The read reply's count byte: n + 1 when true, n when false, the chip's
    // own choice when nullopt.
    void setCountPlusOne(std::optional<bool> plusOne) { countPlusOne_ = plusOne; }

    void setStatusBits(int reg, std::uint8_t mask, bool on);
    std::uint8_t registerValue(int reg) const { return registers_.at(static_cast<std::size_t>(reg - 1)); }
    void setRegisterValue(int reg, std::uint8_t value) { registers_.at(static_cast<std::size_t>(reg - 1)) = value; }

private:
    void i2cFrame(std::span<const std::uint8_t> frame);

    const ChipModel* chip_;
    std::vector<std::uint8_t> registers_;
    std::map<std::uint8_t, std::deque<Frame>> replies_;
    std::optional<std::uint8_t> mode_ = 0x00;
    std::optional<bool> countPlusOne_;
};

}  // namespace kx::sim
