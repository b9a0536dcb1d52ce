// QV440/40B single LNB controller: four system registers.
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
        .readFrame = "Frame7",
        .readFrameCaption = "System Register 1",
        .buttons = {"CMDSR1H", "cmdSR1M", "CmdSR1L", "cmdOTF", "cmdCABF", "cmdOUVF", "cmdOLF", "cmdBCF"},
        .toggles = 0b0111'1110,
        .captions = "00000010",
        .boxes = {"txtSR1H", "txtSR1M", "txtSR1L", "txtOTF", "txtCABF", "txtOUVF", "txtOLF", "txtBCF"},
        .decoded = 0b1111'1111,
        .marked = 0b0000'0000,
        .byteBox = "DataSet1_Show",
        .dataSetCaption = "DataSet1",
        .writeHeader = "  SR1H   SR1M   SR1L      OTF      CABF    OUVF     OLF       BCF",
        .readHeader = " SR1H   SR1M    SR1L     OTF      CABF    OUVF     OLF      BCF",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
    {
        .name = "SR2",
        .select = 0x20,
        .writeFrame = "Frame2",
        .writeFrameCaption = "System Register 2",
        .readFrame = "Frame8",
        .readFrameCaption = "System Register 2",
        .buttons = {"cmdSR2H", "cmdSR2M", "cmdSR2L", "cmdENT", "cmdMSEL", "cmdTTH", "cmdSP22", "cmdSP21"},
        .toggles = 0b0111'1100,
        .captions = "00100000",
        .boxes = {"txtSR2H", "txtSR2M", "txtSR2L", "txtENT", "txtMSEL", "txtTTH", "txtSP22", "txtSP21"},
        .decoded = 0b1111'1111,
        .marked = 0b0000'0001,
        .byteBox = "DataSet2_Show",
        .dataSetCaption = "DataSet2",
        .writeHeader = "  SR2H    SR2M   SR2L     ENT      MSEL    TTH   ",
        .readHeader = " SR2H    SR2M   SR2L     ENT     MSEL    TTH",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
    {
        .name = "SR3",
        .select = 0x40,
        .writeFrame = "Frame5",
        .writeFrameCaption = "System Register 3",
        .readFrame = "Frame9",
        .readFrameCaption = "System Register 3",
        .buttons = {"cmdSR3H", "cmdSR3M", "cmdSR3L", "cmdDCL", "cmdVSPEN", "Command6", "cmdISELH", "cmdISELL"},
        .toggles = 0b0001'1011,
        .captions = "01001000",
        .boxes = {"txtSR3H", "txtSR3M", "txtSR3L", "txtDCL", "txtVSPEN", "Text6", "txtISELH", "txtISELL"},
        .decoded = 0b1111'1011,
        .marked = 0b0000'0000,
        .byteBox = "DataSet3_Show",
        .dataSetCaption = "DataSet3",
        .writeHeader = "  SR3H   SR3M    SR3L     DCL     VSPEN               ISELH    ISELL",
        .readHeader = " SR3H   SR3M    SR3L     DCL    VSPEN               ISELH    ISELL",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
    {
        .name = "SR4",
        .select = 0x60,
        .writeFrame = "Frame6",
        .writeFrameCaption = "System Register 4",
        .readFrame = "Frame10",
        .readFrameCaption = "System Register 4",
        .buttons = {"cmdSR4H", "cmdSR4M", "cmdSR4L", "cmdEN", "Command13", "Command14", "cmdVTOP", "cmdVBOT"},
        .toggles = 0b0001'0011,
        .captions = "01100000",
        .boxes = {"txtSR4H", "txtSR4M", "txtSR4L", "txtEN", "Text5", "Text7", "txtVTOP", "txtVBOT"},
        .decoded = 0b1111'0011,
        .marked = 0b0000'0000,
        .byteBox = "DataSet4_Show",
        .dataSetCaption = "DataSet4",
        .writeHeader = "  SR4H   SR4M    SR4L      EN                                 VTOP    VBOT",
        .readHeader = " SR4H   SR4M    SR4L      EN                                 VTOP    VBOT",
        .writeBitLabels = {},
        .readBitLabels = {},
    },
};

// cmdSP21 is bit 0 of SR2, outside SR2's toggles 0b0111'1100, so its button never flips the bit.
constexpr ToolTip kToolTips[] = {
    {"cmdSP21", "Don't care"},
};


// Open sets these captions after writing the defaults. OLF shows its bit in
// the default image, as every other caption set here does.
constexpr CaptionReset kOpenCaptions[] = {
    {"cmdOTF", "0"},
    {"cmdCABF", "0"},
    {"cmdOUVF", "0"},
    {"cmdOLF", "1"},
    {"cmdENT", "0"},
    {"cmdMSEL", "0"},
    {"cmdTTH", "0"},
    {"cmdDCL", "0"},
    {"cmdVSPEN", "1"},
    {"cmdISELL", "0"},
    {"cmdISELH", "0"},
    {"cmdEN", "0"},
    {"cmdVBOT", "0"},
    {"cmdVTOP", "0"},
};

// Open enables the toggling buttons of SR2 bits 4 to 2 and of SR3, whose toggles 0b0001'1011 are
// cmdDCL, cmdVSPEN, cmdISELH and cmdISELL. It also enables those of SR4, whose toggles 0b0001'0011
// are cmdEN, cmdVTOP and cmdVBOT. The toggling buttons of SR1 bits 6 to 1 and of SR2 bits 6 and 5
// are not listed, so Open does not switch them.
constexpr EnableEntry kOpenList[] = {
    {"cmdDCL", true},
    {"cmdENT", true},
    {"cmdMSEL", true},
    {"cmdTTH", true},
    {"cmdISELL", true},
    {"cmdISELH", true},
    {"cmdVSPEN", true},
    {"cmdVBOT", true},
    {"cmdVTOP", true},
    {"cmdEN", true},
};

// Close disables all eighteen toggling buttons: 6 in SR1, 5 in SR2, 4 in SR3 and 3 in SR4. These
// are the ten of the open list plus cmdSR1M, CmdSR1L, cmdOTF, cmdCABF, cmdOUVF, cmdOLF, cmdSR2M
// and cmdSR2L.
constexpr const char* kCloseList[] = {
    "cmdDCL", "CmdSR1L", "cmdOTF", "cmdCABF", "cmdOUVF", "cmdOLF", "cmdSR2M", "cmdSR2L", "cmdENT",
    "cmdMSEL", "cmdTTH", "cmdISELL", "cmdISELH", "cmdVSPEN", "cmdSR1M", "cmdVBOT", "cmdVTOP",
    "cmdEN",
};

}  // namespace

// A const object at namespace scope has internal linkage in C++; this extern declaration gives the
// definition external linkage, so other files can reach the design.
extern const PanelDesign frmqv440Design;
// Each default carries its register's select in bits 7 to 5, which is 0x00, 0x20, 0x40 or 0x60,
// and matches the captions after Open. For example, SR3 is 0x48: 010 from its select, cmdVSPEN
// (bit 3) set to "1", and cmdDCL, cmdISELH and cmdISELL set to "0". SR3 leaves its unnamed bit 2
// undecoded, SR4 its bits 3 and 2, and their header columns are blank. The read address is 0x11.
// Closing the connection paints both indicators here, and Open does not show the attach state
// itself.
const PanelDesign frmqv440Design = {
    .formName = "frmqv440",
    .menuItem = "mnuQV440",
    .menuCaption = "QV440/40B",
    .title = "QV440/40B Single LNB Controller",
    .caption = "brelgo Driver",
    .clientWidthTwips = 11685,
    .clientHeightTwips = 9000,
    .centred = true,
    .writeFrameCaption = "   Write I2C -- Set the reg 1 to 4 bits below and then click Write I2C",
    .readFrameCaption = "Read I2C -- The current values of the I2C reg 1 to 4 can be seen here",
    .indicators = IndicatorPlace::LeftColumn,
    .headers = HeaderStyle::RowLabel,
    .sorvaneBesideTitle = false,
    .bitButtonsEnabledAtLoad = false,
    .hasResetRed = false,
    .hasTimer1 = false,
    .hasLabel10 = false,
    .registers = kRegisters,
    .toolTips = kToolTips,
    .writeAddress = 0x10,
    .lowersXferLength = false,
    .defaults = {0x02, 0x20, 0x48, 0x60},
    .openCaptions = kOpenCaptions,
    .openShowsAttachState = false,
    .disconnectPaintsIndicators = true,
    .openList = kOpenList,
    .closeList = kCloseList,
};

}  // namespace brelgo
