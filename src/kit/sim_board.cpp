#include "sim_board.h"

#include <algorithm>
#include <array>

#include "bridge_board.h"

namespace kx::sim {
namespace {

// OTF, CABF, OUVF, OLF and BCF of SR1 (and of SR5 on the dual chip), and
// OLF1 / OTF, OLF2 on the two-register chips, belong to the chip.
constexpr std::uint8_t kFlags = 0x1F;

constexpr ChipModel kChips[] = {
    {"qv410", 2, 0x10, 7, {0x01, 0x03}, true},
    {"qv420", 2, 0x10, 7, {0x01, 0x03}, true},
    {"qv430", 8, 0x10, 5, {kFlags, 0, 0, 0, kFlags, 0, 0, 0}, false},
    {"qv440", 4, 0x10, 5, {kFlags}, true},
    {"qv450", 4, 0x00, 5, {kFlags}, false},
};

constexpr std::array<std::uint8_t, 5> kIdentifyRequest{0xFF, 0x00, 0xFF, 0xFF, 0x02};
constexpr std::size_t kIdentifyReplyLength = 25;

}  // namespace

const ChipModel* findChip(std::string_view name)
{
    for (const ChipModel& chip : kChips) {
        if (name == chip.name)
            return &chip;
    }
    return nullptr;
}

Board::Board(const ChipModel& chip) : chip_(&chip), registers_(static_cast<std::size_t>(chip.registers))
{
    // At power-on each register holds only its own select bits.
    for (int k = 0; k < chip.registers; ++k)
        registers_[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k << chip.selectShift);
}

void Board::receive(std::uint8_t pipe, std::span<const std::uint8_t> frame)
{
    if (pipe == BRIDGE_PIPE_I2C_OUT) {
        i2cFrame(frame);
        return;
    }
    if (pipe == BRIDGE_PIPE_CONTROL_OUT && std::ranges::equal(frame, kIdentifyRequest)) {
        Frame reply(kIdentifyReplyLength, 0x00);
        // A firmware signature the program does not read, then the mode.
        constexpr std::uint8_t kSignature[] = {0x4B, 0x42, 0x52, 0x01, 0x03};
        std::ranges::copy(kSignature, reply.begin());
        if (mode_)
            reply[5] = *mode_;
        else
            reply.resize(5);
        replies_[BRIDGE_PIPE_CONTROL_IN].push_back(std::move(reply));
    }
    // The set-up frame and anything else on the control pipe configure the
    // bridge's own I2C master; they need no answer.
}

void Board::i2cFrame(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 2)
        return;
    const std::size_t count = frame[0];
    const std::uint8_t address = frame[1];
    if (address == (chip_->writeAddress | 1)) {
        // A read request: the count byte, then that many registers from SR1.
        const bool plusOne = countPlusOne_.value_or(chip_->countPlusOne);
        Frame reply{static_cast<std::uint8_t>(count + (plusOne ? 1 : 0))};
        for (std::size_t k = 0; k < count; ++k)
            reply.push_back(k < registers_.size() ? registers_[k] : 0xFF);
        replies_[BRIDGE_PIPE_I2C_IN].push_back(std::move(reply));
        return;
    }
    if (address == chip_->writeAddress) {
        // Each data byte goes to the register its select bits name; the
        // chip's own status bits are not written.
        const auto data = frame.subspan(2, std::min(count, frame.size() - 2));
        for (const std::uint8_t byte : data) {
            const std::size_t k = static_cast<std::size_t>(byte >> chip_->selectShift);
            if (k >= registers_.size())
                continue;
            const std::uint8_t keep = chip_->statusMask[k];
            registers_[k] = static_cast<std::uint8_t>((byte & ~keep) | (registers_[k] & keep));
        }
        return;
    }
    // Nobody acknowledges another address: a read of it delivers nothing.
    if (address & 1)
        replies_[BRIDGE_PIPE_I2C_IN].push_back(Frame{0x00});
}

std::optional<Frame> Board::takeReply(std::uint8_t pipe)
{
    auto& waiting = replies_[pipe];
    if (waiting.empty())
        return std::nullopt;
    Frame reply = std::move(waiting.front());
    waiting.pop_front();
    return reply;
}

void Board::setStatusBits(int reg, std::uint8_t mask, bool on)
{
    auto& value = registers_.at(static_cast<std::size_t>(reg - 1));
    value = static_cast<std::uint8_t>(on ? value | mask : value & ~mask);
}

}  // namespace kx::sim
