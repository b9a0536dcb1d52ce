// QV410/12 dual LNB controller: two system registers, bit 7 selects.
#include "panel_design.h"

namespace brelgo {

namespace {

// Name arrays run bit 7 first, as a row reads on screen; the binary masks read
// the same way.
constexpr RegisterDesign kRegisters[] = {
    {
        .name = "SR1",
        .select = 0x00,
        .writeFrame = "Frame1",
        .writeFrameCaption = "System Register 1",
        .readFrame = nullptr,
        .readFrameCaption = nullptr,
        .buttons = {"cmdSR1", "cmdDCL", "cmdISEL1", "cmdENT1", "cmdLLC1", "cmdVSEL1", "cmdEN1", "cmdOLF1"},
        .toggles = 0b0111'1110,
        .captions = "00000010",
        .boxes = {"txtSR1", "txtDCL", "txtISEL1", "txtENT1", "txtLLC1", "txtVSEL1", "txtEN1", "txtOLF1"},
        .decoded = 0b1111'1111,
        .marked = 0b0000'0001,
        .byteBox = "DataSet1_Show",
        .dataSetCaption = "DataSet1",
        .writeHeader = "     SR1       DCL    ISEL1    ENT1    LLC1    VSEL1    EN1       OLF1",
        .readHeader = "     SR1      DCL     ISEL1     ENT1    LLC1    VSEL1    EN1      OLF1",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
    {
        .name = "SR2",
        .select = 0x80,
        .writeFrame = "Frame2",
        .writeFrameCaption = "System Register 2 - Disabled",
        .readFrame = nullptr,
        .readFrameCaption = nullptr,
        .buttons = {"cmdSR2", "cmdISEL2", "cmdENT2", "cmdLLC2", "cmdVSEL2", "cmdEN2", "cmdOTF", "cmdOLF2"},
        .toggles = 0b0111'1100,
        .captions = "11011000",
        .boxes = {"txtSR2", "txtISEL2", "txtENT2", "txtLLC2", "txtVSEL2", "txtEN2", "txtOTF", "txtOLF2"},
        .decoded = 0b1111'1111,
        .marked = 0b0000'0011,
        .byteBox = "DataSet2_Show",
        .dataSetCaption = "DataSet2",
        .writeHeader = "  SR2     ISEL2    ENT2     LLC2    VSEL2   EN2       OTF      OLF2",
        .readHeader = "     SR2     ISEL2    ENT2    LLC2    VSEL2    EN2      OTF      OLF2",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
};


// Open sets these captions after writing the defaults.
constexpr CaptionReset kOpenCaptions[] = {
    {"cmdDCL", "0"},
    {"cmdISEL1", "0"},
    {"cmdENT1", "0"},
    {"cmdLLC1", "0"},
    {"cmdVSEL1", "0"},
    {"cmdEN1", "1"},
    {"cmdISEL2", "1"},
    {"cmdENT2", "0"},
    {"cmdLLC2", "1"},
    {"cmdVSEL2", "1"},
    {"cmdEN2", "1"},
};

// Open enables exactly the buttons whose bits toggle. SR1 toggles 0b0111'1110, bits 6 to 1, which
// are cmdDCL through cmdEN1. SR2 toggles 0b0111'1100, bits 6 to 2, which are cmdISEL2 through
// cmdEN2. The fixed-bit buttons cmdSR1, cmdOLF1, cmdSR2, cmdOTF and cmdOLF2 are not switched here.
constexpr EnableEntry kOpenList[] = {
    {"cmdDCL", true},
    {"cmdISEL1", true},
    {"cmdENT1", true},
    {"cmdLLC1", true},
    {"cmdVSEL1", true},
    {"cmdEN1", true},
    {"cmdISEL2", true},
    {"cmdENT2", true},
    {"cmdLLC2", true},
    {"cmdVSEL2", true},
    {"cmdEN2", true},
};

// Close disables the same eleven toggling buttons that the open list enables.
constexpr const char* kCloseList[] = {
    "cmdDCL", "cmdISEL1", "cmdENT1", "cmdLLC1", "cmdVSEL1", "cmdEN1", "cmdISEL2", "cmdENT2",
    "cmdLLC2", "cmdVSEL2", "cmdEN2",
};

}  // namespace

// A const object at namespace scope has internal linkage in C++; this extern declaration gives the
// definition external linkage, so other files can reach the design.
extern const PanelDesign frmqv410Design;
// The defaults match the captions as Open leaves them. SR1 is 0x02, where cmdEN1 is "1" and every
// other caption is "0". SR2 is 0xDC, 1101 1100: the creation caption "11011000" gives the rest,
// and cmdEN2's "1" adds bit 2. Bit 7 of each default equals the register's select, 0x00 for SR1
// and 0x80 for SR2. Read-back marks OLF1 light red on SR1, and OTF and OLF2 on SR2. The write
// address 0x10 becomes 0x11 for reads.
const PanelDesign frmqv410Design = {
    .formName = "frmqv410",
    .menuItem = "mnuQV410",
    .menuCaption = "QV410/12",
    .title = "QV410/12 Dual LNB Controller",
    .caption = "brelgo Driver",
    .clientWidthTwips = 12630,
    .clientHeightTwips = 7695,
    .centred = true,
    .writeFrameCaption = "Write I2C -- Click on button(s) to toggle SR1 bits Only. Then click Write I2C",
    .readFrameCaption = "Read I2C -- The current values of SR1/2 can be seen here",
    .indicators = IndicatorPlace::LeftColumn,
    .headers = HeaderStyle::RowLabel,
    .sorvaneBesideTitle = true,
    .bitButtonsEnabledAtLoad = false,
    .hasResetRed = true,
    .hasTimer1 = true,
    .hasLabel10 = false,
    .registers = kRegisters,
    .toolTips = {},
    .writeAddress = 0x10,
    .lowersXferLength = false,
    .defaults = {0x02, 0xDC},
    .openCaptions = kOpenCaptions,
    .openShowsAttachState = true,
    .disconnectPaintsIndicators = false,
    .openList = kOpenList,
    .closeList = kCloseList,
};

}  // namespace brelgo
