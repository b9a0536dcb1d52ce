// The design of one chip panel as data. Every chip panel is built by the one
// PanelForm from such a table; a chip's folder holds nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace brelgo {

inline constexpr int kMaxRegisters = 8;

// Where the "USB Attach" / "USB Device Handle" group stands.
enum class IndicatorPlace {
    TopRight,    // top-right corner of the window
    LeftColumn,  // at the left, between the title and the register area
    TopCentre,   // top centre of the window
};

// How the bits of a register row are named above the buttons and boxes.
enum class HeaderStyle {
    RowLabel,   // one label per row, the names spaced with blanks
    BitLabels,  // one small label per bit
};

// One chip register. Every array runs from bit 7 (index 0) to bit 0 (index 7),
// as the row reads on screen; every mask is indexed by bit number.
struct RegisterDesign {
    const char* name;                  // "SR1"
    std::uint8_t select;               // select value the I2C write ORs into the byte

    const char* writeFrame;            // register frame on the write side
    const char* writeFrameCaption;     // "System Register 1"
    const char* readFrame;             // register frame on the read side; nullptr where
    const char* readFrameCaption;      // the row stands directly in the read frame

    std::array<const char*, 8> buttons;  // bit buttons
    std::uint8_t toggles;                // bits whose button flips caption and image bit
    const char* captions;                // captions when the window is created: "00100000"

    std::array<const char*, 8> boxes;    // read-back bit boxes
    std::uint8_t decoded;                // bits the read-back writes into their box
    std::uint8_t marked;                 // bits whose box turns light red when 1
    const char* byteBox;                 // "DataSet1_Show"
    const char* dataSetCaption;          // caption of the small frame around it: "DataSet1"

    // HeaderStyle::RowLabel: one text per side.
    const char* writeHeader;
    const char* readHeader;
    // HeaderStyle::BitLabels: one text per bit and side.
    std::array<const char*, 8> writeBitLabels;
    std::array<const char*, 8> readBitLabels;

    const char* button(int bit) const { return buttons[7 - bit]; }
    const char* box(int bit) const { return boxes[7 - bit]; }
    bool togglesBit(int bit) const { return (toggles >> bit) & 1; }
    char caption(int bit) const { return captions[7 - bit]; }
};

struct ToolTip {
    const char* control;
    const char* text;
};

// A bit button's caption that Open sets, once the defaults are written.
struct CaptionReset {
    const char* button;
    const char* caption;
};

// A bit button that the open arrangement switches, and to which state.
struct EnableEntry {
    const char* button;
    bool enabled;
};

struct PanelDesign {
    const char* formName;              // "frmqv430": window class and objectName
    const char* menuItem;              // start window menu item: "mnuQV430"
    const char* menuCaption;           // "QV430/30B"
    const char* title;                 // Label1
    const char* caption;               // window caption at design
    int clientWidthTwips;
    int clientHeightTwips;
    bool centred;                      // centred on the screen, else top-left corner
    const char* writeFrameCaption;     // Frame3
    const char* readFrameCaption;      // Frame4
    IndicatorPlace indicators;
    HeaderStyle headers;
    bool sorvaneBesideTitle;           // product logo lower, right of the title
    bool bitButtonsEnabledAtLoad;
    bool hasResetRed;                  // hidden "Reset Red Flags" in the write frame
    bool hasTimer1;                    // a timer with no interval, never fires
    bool hasLabel10;                   // an empty label
    std::span<const RegisterDesign> registers;
    std::span<const ToolTip> toolTips;  // bit buttons with a tool tip

    // I2C: the chip's 8-bit address byte for writing (reading sets bit 0),
    // and whether the read-back lowers XferLength by one before it tests
    // reply byte 0 against it (so it accepts n instead of n + 1).
    std::uint8_t writeAddress;
    bool lowersXferLength;

    // Open and close.
    std::array<std::uint8_t, kMaxRegisters> defaults;  // RegImage after Open, SR1 first
    std::span<const CaptionReset> openCaptions;        // in the order Open sets them
    bool openShowsAttachState;        // Open itself shows the handle and paints the indicators
    bool disconnectPaintsIndicators;  // closing the connection paints both indicators
    std::span<const EnableEntry> openList;
    std::span<const char* const> closeList;  // all disabled

    int registerCount() const { return static_cast<int>(registers.size()); }
};

// The chip panels in the order of the start window's "Device Select" menu.
std::span<const PanelDesign* const> chipPanels();

}  // namespace brelgo
