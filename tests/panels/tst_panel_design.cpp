// The five chip panels as the user first sees them: every named control, its
// text, font and state at load, the register rows with their bit buttons,
// header labels and read-back boxes, and a layout in which nothing is cut
// off or covered.
//
// The expected values are written out here on their own rather than taken
// from the panel tables, so that a slip in those tables shows up as a failure.

#include <QTest>
#include <QSignalSpy>

#include <QDebug>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include "log_box.h"
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "forms.h"
#include "kdxsys.h"
#include "lnbapps.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "shown_panel.h"
#include "shape_indicator.h"

using namespace brelgo;

namespace {

// ---------------------------------------------------------------------------
// The expected design.

enum class Indicators { TopRight, LeftColumn, TopCentre };

// Expected layout of one register's write row of eight bit buttons and its read row of eight
// boxes. Buttons and captions are listed bit 7 first, as the row reads, while boxes are listed bit
// 0 first, so callers should go through button(), caption() and box() rather than index the arrays
// directly.
struct Register {
    // Object name of the group box that holds this register's bit buttons; windowAndFrames
    // requires it to sit inside Frame3.
    const char* writeFrame;
    // Exact title expected on the write frame, compared character for character.
    const char* writeCaption;
    const char* readFrame;  // nullptr: the row of boxes stands directly in Frame4
    // Title expected on readFrame; it is ignored when readFrame is nullptr, because
    // windowAndFrames skips the read frame entirely in that case.
    const char* readCaption;
    std::array<const char*, 8> buttons;  // bit 7 first, as the row reads
    // Eight characters, each '0' or '1', giving the caption that bit's button shows at load;
    // "00000010", for example, means only bit 1 reads "1".
    const char* captions;                // bit 7 first
    std::array<const char*, 8> boxes;    // read-back bit boxes, bit 0 first
    // Line edit showing the whole register value, expected to read "0" at load and to sit inside a
    // frame titled dataSet.
    const char* byteBox;
    // Matched against the title of the byte box's nearest group box, not against an object name.
    const char* dataSet;
    // One header label per row ...
    const char* writeHeader = nullptr;
    // Exactly one of two forms is used per side: a header string, or eight bit labels.
    // headerLabels takes the header whenever it is non-null and only falls back to the bit labels
    // when it is nullptr.
    const char* readHeader = nullptr;
    // ... or one small label per bit, bit 7 first.
    std::array<const char*, 8> writeBitLabels{};
    // Left all nullptr when header strings are used; those entries are never read because the
    // header branch returns first.
    std::array<const char*, 8> readBitLabels{};

    // Maps a bit number to the reversed array. Bit 0 gives buttons[7], the rightmost button, and
    // bit 7 gives buttons[0].
    const char* button(int bit) const { return buttons[7 - bit]; }
    // Same reversal as button(). With captions "00000010", bit 1 reads captions[6], which is '1'.
    QChar caption(int bit) const { return QLatin1Char(captions[7 - bit]); }
    // Boxes are stored bit 0 first, so no reversal is needed: box(0) is boxes[0].
    const char* box(int bit) const { return boxes[bit]; }
};

// One row of every data-driven test. A test looks its Panel up by the row index that addPanelRows
// stored, loads the form named by name and compares what it shows against these fields.
struct Panel {
    const char* name;
    const char* title;
    const char* caption;
    // Window client size in twips. windowAndFrames divides by 15 (integer division, 15 twips per
    // pixel at 96 dpi), so 12585 x 10065 must give exactly 839 x 671 pixels.
    int widthTwips;
    int heightTwips;
    // When false, the window must stand exactly at the top-left of the primary screen's available
    // area instead of centred.
    bool centred;
    const char* writeCaption;
    const char* readCaption;
    // Chooses which placement rule bandsAndGroups applies to the group of USB attach and handle
    // indicators.
    Indicators indicators;
    // Adds two checks: Img_Sorvane must stand right of the title label and lower than
    // Img_Kestrane.
    bool sorvaneBesideTitle;
    // Expected isEnabled() of every bit button of every register of this panel.
    bool bitButtonsEnabled;
    // When true, a hidden but enabled Reset_Red button must exist inside Frame3 and is clicked in
    // inertButtonsDoNothing. When false, no widget of that name may exist at all.
    bool resetRed;
    // Whether a QTimer named Timer1 must exist, stopped. When false it must be absent.
    bool timer1;
    // Whether a QLabel named Label10 with empty text must exist; otherwise no widget of that name
    // may exist.
    bool label10;
    // Eight register frames share the read side's height: too low each to
    // hold a DataSet frame, which then stands in Frame4 right after its row.
    bool dataSetsBesideRows = false;
    // In top-to-bottom order: windowAndFrames requires each register's frames to stand lower than
    // the previous ones, and headerLabels names entry k "SR(k+1)" in its messages.
    std::vector<Register> registers;
    // Empty for most panels, so their bit buttons must have no tool tip at all.
    std::vector<std::pair<const char*, const char*>> toolTips;  // bit button, tool tip

    // Looks the button up with a linear search and returns the first matching text. A button that
    // is not listed yields an empty QString, which bitButtons then expects as its tool tip.
    QString toolTip(const QString& button) const
    {
        for (const auto& [name, text] : toolTips) {
            if (button == QLatin1String(name))
                return QString::fromLatin1(text);
        }
        return {};
    }
};

// Frame3 and Frame4 titles shared by frmqv440 and frmqv450. The texts are compared exactly,
// leading spaces included.
constexpr char kWriteQv440[] = "   Write I2C -- Set the reg 1 to 4 bits below and then click Write I2C";
constexpr char kReadQv440[] = "Read I2C -- The current values of the I2C reg 1 to 4 can be seen here";
// Titles shared by frmqv420 and frmqv410, whose register rows also match.
constexpr char kWriteQv420[] = "Write I2C -- Click on button(s) to toggle SR1 bits Only. Then click Write I2C";
constexpr char kReadQv420[] = "Read I2C -- The current values of SR1/2 can be seen here";

// The QV420 and QV410 panels carry the same rows; only their header texts differ.
std::vector<Register> twoRegisterRows(const char* write1, const char* read1, const char* write2,
                                      const char* read2)
{
    // Both registers have readFrame set to nullptr, so their boxes, header labels and DataSet
    // frames stand directly in Frame4. Only the four header strings, in the argument order write1,
    // read1, write2, read2, vary between the two panels.
    return {
        {.writeFrame = "Frame1",
         .writeCaption = "System Register 1",
         .readFrame = nullptr,
         .readCaption = nullptr,
         .buttons = {"cmdSR1", "cmdDCL", "cmdISEL1", "cmdENT1", "cmdLLC1", "cmdVSEL1", "cmdEN1", "cmdOLF1"},
         .captions = "00000010",
         .boxes = {"txtOLF1", "txtEN1", "txtVSEL1", "txtLLC1", "txtENT1", "txtISEL1", "txtDCL", "txtSR1"},
         .byteBox = "DataSet1_Show",
         .dataSet = "DataSet1",
         .writeHeader = write1,
         .readHeader = read1},
        {.writeFrame = "Frame2",
         .writeCaption = "System Register 2 - Disabled",
         .readFrame = nullptr,
         .readCaption = nullptr,
         .buttons = {"cmdSR2", "cmdISEL2", "cmdENT2", "cmdLLC2", "cmdVSEL2", "cmdEN2", "cmdOTF", "cmdOLF2"},
         .captions = "11011000",
         .boxes = {"txtOLF2", "txtOTF", "txtEN2", "txtVSEL2", "txtLLC2", "txtENT2", "txtISEL2", "txtSR2"},
         .byteBox = "DataSet2_Show",
         .dataSet = "DataSet2",
         .writeHeader = write2,
         .readHeader = read2},
    };
}

// Built once on first call as a function-local static, so every test row shares the same table.
// addPanelRows and panelOfRow both index it by position, so reordering entries renumbers the rows
// but keeps each row's name.
const std::vector<Panel>& panels()
{
    // Header strings carry their exact spacing because headerLabels matches label text character
    // for character; a single added or removed space makes that label count as missing.
    static const std::vector<Panel> all = {
        {.name = "frmqv430",
         .title = "QV430/30B Dual LNB Controller",
         .caption = "brelgo Driver",
         .widthTwips = 12585,
         .heightTwips = 10065,
         .centred = true,
         .writeCaption = "Write IC -- The value of the I2C reg 1 to 8 can be set here",
         .readCaption = "Read I2C -- The current values of the I2C reg 1 to 8 can be seen here",
         .indicators = Indicators::TopRight,
         .sorvaneBesideTitle = false,
         .bitButtonsEnabled = true,
         .resetRed = false,
         .timer1 = false,
         .label10 = false,
         .dataSetsBesideRows = true,
         .registers =
             {
                 {.writeFrame = "Frame1",
                  .writeCaption = "System Register 1",
                  .readFrame = "Frame7",
                  .readCaption = "System Register 1",
                  .buttons = {"CMDSR1H", "cmdSR1M", "CmdSR1L", "cmdOTF", "cmdCABF", "cmdOUVF", "cmdOLF", "cmdBCF1"},
                  .captions = "00000000",
                  .boxes = {"txtBCF", "txtOLF", "txtOUVF", "txtCABF", "txtOTF", "txtSR1L", "txtSR1M", "txtSR1H"},
                  .byteBox = "DataSet1_Show",
                  .dataSet = "DataSet1",
                  .writeHeader = "SR1H   SR1M   SR1L      OTF      CABF    OUVF     OLF       BCF",
                  .readHeader = "SR1H   SR1M    SR1L     OTF      CABF    OUVF     OLF      BCF"},
                 {.writeFrame = "Frame2",
                  .writeCaption = "System Register 2",
                  .readFrame = "Frame8",
                  .readCaption = "System Register 2",
                  .buttons = {"cmdSR2H", "cmdSR2M", "cmdSR2L", "cmdENT", "cmdMSEL", "cmdTTH", "cmdSP22", "cmdSP21"},
                  .captions = "00100000",
                  .boxes = {"txtSP21", "txtSP22", "txtTTH", "txtMSEL", "txtENT", "txtSR2L", "txtSR2M", "txtSR2H"},
                  .byteBox = "DataSet2_Show",
                  .dataSet = "DataSet2",
                  .writeHeader = "SR2H    SR2M   SR2L     ENT      MSEL    TTH   ",
                  .readHeader = "SR2H    SR2M   SR2L     ENT     MSEL    TTH"},
                 {.writeFrame = "Frame5",
                  .writeCaption = "System Register 3",
                  .readFrame = "Frame9",
                  .readCaption = "System Register 3",
                  .buttons = {"cmdSR3H", "cmdSR3M", "cmdSR3L", "cmdDCL", "cmdVSPEN", "cmdISELR", "cmdISELH", "cmdISELL"},
                  .captions = "01001000",
                  .boxes = {"txtISELL", "txtISELH", "txtISELR", "txtVSPEN", "txtDCL", "txtSR3L", "txtSR3M", "txtSR3H"},
                  .byteBox = "DataSet3_Show",
                  .dataSet = "DataSet3",
                  .writeHeader = "SR3H   SR3M    SR3L     DCL     VSPEN  ISELR   ISELH    ISELL",
                  .readHeader = "SR3H   SR3M    SR3L     DCL    VSPEN   ISELR   ISELH    ISELL"},
                 {.writeFrame = "Frame6",
                  .writeCaption = "System Register 4",
                  .readFrame = "Frame10",
                  .readCaption = "System Register 4",
                  .buttons = {"cmdSR4H", "cmdSR4M", "cmdSR4L", "cmdEN", "Command2", "Command6", "cmdVTOP", "cmdVBOT"},
                  .captions = "01100000",
                  .boxes = {"txtVBOT", "txtVTOP", "txtSP43", "txtSP44", "txtEN", "txtSR4L", "txtSR4M", "txtSR4H"},
                  .byteBox = "DataSet4_Show",
                  .dataSet = "DataSet4",
                  .writeHeader = "SR4H   SR4M    SR4L      EN                                 VTOP    VBOT",
                  .readHeader = "SR4H   SR4M    SR4L      EN                                 VTOP    VBOT"},
                 {.writeFrame = "Frame11",
                  .writeCaption = "System Register 5",
                  .readFrame = "Frame15",
                  .readCaption = "System Register 5",
                  .buttons = {"cmdSR5H", "cmdSR5M", "cmdSR5L", "cmdOTF2", "cmdCABF2", "cmdOUVF2", "cmdOLF2", "cmdBCF2"},
                  .captions = "10000000",
                  .boxes = {"txtBCF2", "txtOLF2", "txtOUVF2", "txtCABF2", "txtOTF2", "txtSR5L", "txtSR5M", "txtSR5H"},
                  .byteBox = "DataSet5_Show",
                  .dataSet = "DataSet5",
                  .writeHeader = "SR5H   SR5M   SR5L      OTF     CABF2   OUVF2  OLF2     BCF2",
                  .readHeader = "SR5H   SR5M    SR5L     OTF     CABF2   OUVF2   OLF2    BCF2"},
                 {.writeFrame = "Frame12",
                  .writeCaption = "System Register 6",
                  .readFrame = "Frame16",
                  .readCaption = "System Register 6",
                  .buttons = {"cmdSR6H", "cmdSR6M", "cmdSR6L", "cmdENT2", "cmdMSEL2", "cmdTTH2", "cmdSP62", "cmdSP61"},
                  .captions = "10100000",
                  .boxes = {"txtSP61", "txtSP62", "txtTTH2", "txtMSEL2", "txtENT2", "txtSR6L", "txtSR6M", "txtSR6H"},
                  .byteBox = "DataSet6_Show",
                  .dataSet = "DataSet6",
                  .writeHeader = "SR6H    SR6M   SR6L     ENT2   MSEL2  TTH2   ",
                  .readHeader = "SR6H    SR6M   SR6L    ENT2    MSEL2  TTH2"},
                 {.writeFrame = "Frame13",
                  .writeCaption = "System Register 7",
                  .readFrame = "Frame17",
                  .readCaption = "System Register 7",
                  .buttons = {"cmdSR7H", "cmdSR7M", "cmdSR7L", "cmdDCL2", "cmdVSPEN2", "cmdISELR2", "cmdISELH2", "cmdISELL2"},
                  .captions = "11001000",
                  .boxes = {"txtISELL2", "txtISELH2", "txtISELR2", "txtVSPEN2", "txtDCL2", "txtSR7L", "txtSR7M", "txtSR7H"},
                  .byteBox = "DataSet7_Show",
                  .dataSet = "DataSet7",
                  .writeHeader = "SR7H   SR7M    SR7L    DCL2  VSPEN2  ISELR2 ISELH2 ISELL2",
                  .readHeader = "SR7H   SR7M    SR7L    DCL2  VSPEN2  ISELR2 ISELH2 ISELL2"},
                 {.writeFrame = "Frame14",
                  .writeCaption = "System Register 8",
                  .readFrame = "Frame18",
                  .readCaption = "System Register 8",
                  .buttons = {"cmdSR8H", "cmdSR8M", "cmdSR8L", "cmdEN2", "Command84", "Command83", "cmdVTOP2", "cmdVBOT2"},
                  .captions = "11100000",
                  .boxes = {"txtVBOT2", "txtVTOP2", "txtSP83", "txtSP84", "txtEN2", "txtSR8L", "txtSR8M", "txtSR8H"},
                  .byteBox = "DataSet8_Show",
                  .dataSet = "DataSet8",
                  .writeHeader = "SR8H   SR8M    SR8L      EN2                               VTOP2  VBOT2",
                  .readHeader = "SR8H   SR8M    SR8L      EN2                              VTOP2   VBOT2"},
             },
         .toolTips = {}},

        {.name = "frmqv440",
         .title = "QV440/40B Single LNB Controller",
         .caption = "brelgo Driver",
         .widthTwips = 11685,
         .heightTwips = 9000,
         .centred = true,
         .writeCaption = kWriteQv440,
         .readCaption = kReadQv440,
         .indicators = Indicators::LeftColumn,
         .sorvaneBesideTitle = false,
         .bitButtonsEnabled = false,
         .resetRed = false,
         .timer1 = false,
         .label10 = false,
         .registers =
             {
                 {.writeFrame = "Frame1",
                  .writeCaption = "System Register 1",
                  .readFrame = "Frame7",
                  .readCaption = "System Register 1",
                  .buttons = {"CMDSR1H", "cmdSR1M", "CmdSR1L", "cmdOTF", "cmdCABF", "cmdOUVF", "cmdOLF", "cmdBCF"},
                  .captions = "00000010",
                  .boxes = {"txtBCF", "txtOLF", "txtOUVF", "txtCABF", "txtOTF", "txtSR1L", "txtSR1M", "txtSR1H"},
                  .byteBox = "DataSet1_Show",
                  .dataSet = "DataSet1",
                  .writeHeader = "  SR1H   SR1M   SR1L      OTF      CABF    OUVF     OLF       BCF",
                  .readHeader = " SR1H   SR1M    SR1L     OTF      CABF    OUVF     OLF      BCF"},
                 {.writeFrame = "Frame2",
                  .writeCaption = "System Register 2",
                  .readFrame = "Frame8",
                  .readCaption = "System Register 2",
                  .buttons = {"cmdSR2H", "cmdSR2M", "cmdSR2L", "cmdENT", "cmdMSEL", "cmdTTH", "cmdSP22", "cmdSP21"},
                  .captions = "00100000",
                  .boxes = {"txtSP21", "txtSP22", "txtTTH", "txtMSEL", "txtENT", "txtSR2L", "txtSR2M", "txtSR2H"},
                  .byteBox = "DataSet2_Show",
                  .dataSet = "DataSet2",
                  .writeHeader = "  SR2H    SR2M   SR2L     ENT      MSEL    TTH   ",
                  .readHeader = " SR2H    SR2M   SR2L     ENT     MSEL    TTH"},
                 {.writeFrame = "Frame5",
                  .writeCaption = "System Register 3",
                  .readFrame = "Frame9",
                  .readCaption = "System Register 3",
                  .buttons = {"cmdSR3H", "cmdSR3M", "cmdSR3L", "cmdDCL", "cmdVSPEN", "Command6", "cmdISELH", "cmdISELL"},
                  .captions = "01001000",
                  .boxes = {"txtISELL", "txtISELH", "Text6", "txtVSPEN", "txtDCL", "txtSR3L", "txtSR3M", "txtSR3H"},
                  .byteBox = "DataSet3_Show",
                  .dataSet = "DataSet3",
                  .writeHeader = "  SR3H   SR3M    SR3L     DCL     VSPEN               ISELH    ISELL",
                  .readHeader = " SR3H   SR3M    SR3L     DCL    VSPEN               ISELH    ISELL"},
                 {.writeFrame = "Frame6",
                  .writeCaption = "System Register 4",
                  .readFrame = "Frame10",
                  .readCaption = "System Register 4",
                  .buttons = {"cmdSR4H", "cmdSR4M", "cmdSR4L", "cmdEN", "Command13", "Command14", "cmdVTOP", "cmdVBOT"},
                  .captions = "01100000",
                  .boxes = {"txtVBOT", "txtVTOP", "Text7", "Text5", "txtEN", "txtSR4L", "txtSR4M", "txtSR4H"},
                  .byteBox = "DataSet4_Show",
                  .dataSet = "DataSet4",
                  .writeHeader = "  SR4H   SR4M    SR4L      EN                                 VTOP    VBOT",
                  .readHeader = " SR4H   SR4M    SR4L      EN                                 VTOP    VBOT"},
             },
         .toolTips = {{"cmdSP21", "Don't care"}}},

        {.name = "frmqv420",
         .title = "QV420/20A/26 Single LNB Controller",
         .caption = "brelgo Driver",
         .widthTwips = 11850,
         .heightTwips = 7200,
         .centred = true,
         .writeCaption = kWriteQv420,
         .readCaption = kReadQv420,
         .indicators = Indicators::LeftColumn,
         .sorvaneBesideTitle = false,
         .bitButtonsEnabled = false,
         .resetRed = true,
         .timer1 = false,
         .label10 = false,
         .registers = twoRegisterRows(
             "     SR1      DCL     ISEL1    ENT1     LLC1   VSEL1     EN1     OLF1",
             "     SR1      DCL     ISEL1     ENT1    LLC1    VSEL1    EN1      OLF1",
             "  SR2     ISEL2    ENT2     LLC2   VSEL2    EN2       OTF      OLF2",
             "     SR2     ISEL2    ENT2    LLC2    VSEL2    EN2      OTF      OLF2"),
         .toolTips = {}},

        {.name = "frmqv410",
         .title = "QV410/12 Dual LNB Controller",
         .caption = "brelgo Driver",
         .widthTwips = 12630,
         .heightTwips = 7695,
         .centred = true,
         .writeCaption = kWriteQv420,
         .readCaption = kReadQv420,
         .indicators = Indicators::LeftColumn,
         .sorvaneBesideTitle = true,
         .bitButtonsEnabled = false,
         .resetRed = true,
         .timer1 = true,
         .label10 = false,
         .registers = twoRegisterRows(
             "     SR1       DCL    ISEL1    ENT1    LLC1    VSEL1    EN1       OLF1",
             "     SR1      DCL     ISEL1     ENT1    LLC1    VSEL1    EN1      OLF1",
             "  SR2     ISEL2    ENT2     LLC2    VSEL2   EN2       OTF      OLF2",
             "     SR2     ISEL2    ENT2    LLC2    VSEL2    EN2      OTF      OLF2"),
         .toolTips = {}},

        {.name = "frmqv450",
         .title = "QV450 Single LNB Controller",
         .caption = "QV450",
         .widthTwips = 14430,
         .heightTwips = 11100,
         .centred = false,
         .writeCaption = kWriteQv440,
         .readCaption = kReadQv440,
         .indicators = Indicators::TopCentre,
         .sorvaneBesideTitle = false,
         .bitButtonsEnabled = false,
         .resetRed = false,
         .timer1 = false,
         .label10 = true,
         .registers =
             {
                 {.writeFrame = "Frame1",
                  .writeCaption = "System Register 1",
                  .readFrame = "Frame7",
                  .readCaption = "System Register 1",
                  .buttons = {"CMDSR1H", "cmdSR1M", "CmdSR1L", "cmdOTF", "cmdCABF", "cmdOUVF", "cmdOLF", "cmdBCF"},
                  .captions = "00000010",
                  .boxes = {"txtBCF", "txtOLF", "txtOUVF", "txtCABF", "txtOTF", "txtSR1L", "txtSR1M", "txtSR1H"},
                  .byteBox = "DataSet1_Show",
                  .dataSet = "DataSet1",
                  .writeBitLabels = {"SR1H", "SR1M", "SR1L", "OTF", "CABF", "OUVF", "OLF", "BCF"},
                  .readBitLabels = {"SR1H", "SR1M", "SR1L", "OTF", "CABF", "OUVF", "OLF", "BCF"}},
                 {.writeFrame = "Frame2",
                  .writeCaption = "System Register 2",
                  .readFrame = "Frame8",
                  .readCaption = "System Register 2",
                  .buttons = {"cmdSR2H", "cmdSR2M", "cmdSR2L", "cmdENT", "cmdMSEL", "cmdTTH", "cmdSP22", "cmdSP21"},
                  .captions = "00100000",
                  .boxes = {"txtSP21", "txtSP22", "txtTTH", "txtMSEL", "txtENT", "txtSR2L", "txtSR2M", "txtSR2H"},
                  .byteBox = "DataSet2_Show",
                  .dataSet = "DataSet2",
                  .writeBitLabels = {"SR2H", "SR2M", "SR2L", "ENT", "MSEL", "TTH", "X", "X"},
                  .readBitLabels = {"SR2H", "SR2M", "SR2L", "ENT", "MSEL", "TTH", "X", "X"}},
                 {.writeFrame = "Frame5",
                  .writeCaption = "System Register 3",
                  .readFrame = "Frame9",
                  .readCaption = "System Register 3",
                  .buttons = {"cmdSR3H", "cmdSR3M", "cmdSR3L", "cmdRES", "cmdVSPEN", "cmdDCL", "cmdISELH", "cmdISELL"},
                  .captions = "01001000",
                  .boxes = {"txtISELL", "txtISELH", "txtDCL", "txtVSPEN", "txtRES", "txtSR3L", "txtSR3M", "txtSR3H"},
                  .byteBox = "DataSet3_Show",
                  .dataSet = "DataSet3",
                  .writeBitLabels = {"SR3H", "SR3M", "SR3L", "Res*", "VSPEN", "DCL", "ISELH", "ISELL"},
                  .readBitLabels = {"SR3H", "SR3M", "SR3L", "RES*", "VSPEN", "DCL", "ISELH", "ISELL"}},
                 {.writeFrame = "Frame6",
                  .writeCaption = "System Register 4",
                  .readFrame = "Frame10",
                  .readCaption = "System Register 4",
                  .buttons = {"cmdSR4H", "cmdSR4M", "cmdSR4L", "cmdEN", "cmdDLIN", "Cmd14", "cmdVTOP", "cmdVBOT"},
                  .captions = "01100000",
                  .boxes = {"txtVBOT", "txtVTOP", "txtx", "txtDLIN", "txtEN", "txtSR4L", "txtSR4M", "txtSR4H"},
                  .byteBox = "DataSet4_Show",
                  .dataSet = "DataSet4",
                  .writeBitLabels = {"SR4H", "SR4M", "SR4L", "EN", "DLIN", "X", "VTOP", "VBOT"},
                  .readBitLabels = {"SR4H", "SR4M", "SR4L", "EN", "DLIN", "X", "VTOP", "VBOT"}},
             },
         .toolTips =
             {
                 {"CMDSR1H", "First Register Address 1st bit"},
                 {"cmdSR1M", "First Register Address 2nd bit"},
                 {"CmdSR1L", "First Register Address 3rd bit"},
                 {"cmdSR2H", "Second Register Address 1st bit"},
                 {"cmdSR2M", "Second Register Address 2nd bit"},
                 {"cmdSR2L", "Second Register Address 3rd bit"},
                 {"cmdSR3H", "Third Register Address 1st bit"},
                 {"cmdSR3M", "Third Register Address 2nd bit"},
                 {"cmdSR3L", "Third Register Address 3rd bit"},
                 {"cmdSR4H", "Fourth Register Address 1st bit"},
                 {"cmdSR4M", "Fourth Register Address 2nd bit"},
                 {"cmdSR4L", "Fourth Register Address 3rd bit"},
                 {"cmdOTF", "Over Temp Bit"},
                 {"cmdCABF", "Cable Open Bit"},
                 {"cmdOUVF", "Vout NOT in Compliance Bit"},
                 {"cmdOLF", "Current Limit Detected Bit"},
                 {"cmdBCF", "Back Bias Detected Bit "},
                 {"cmdENT", "0= Tone by EXTM; 1= Tone gen internally"},
                 {"cmdMSEL", "1= Ext Tone; 0= Int Tone depends on  TDIN pin"},
                 {"cmdTTH", "0=Receive; 1=Transmit"},
                 {"cmdSP22", "Don't Care"},
                 {"cmdSP21", "Don't care bit"},
                 {"cmdRES", "Reserved"},
                 {"cmdVSPEN", "0=SVTOP pin enabled; 1= SVTOP Disabled"},
                 {"cmdDCL", "1= Dynamic Current Limit; 0=Static Limit"},
                 {"cmdISELH", "ISELH/L Bits(00=300ma, 01=570mA, 10= 700mA, 11=890mA)"},
                 {"cmdISELL", "ISELH/L Bits(00=300ma, 01=570mA, 10= 700mA, 11=890mA)"},
                 {"cmdEN", "Boost Enabled"},
                 {"cmdDLIN", "Linear Enabled"},
                 {"Cmd14", "Don't Care Bit"},
                 {"cmdVTOP", "Voltage Select Bit"},
                 {"cmdVBOT", "Voltage Set Bit"},
             }},
    };
    // Returned by reference; the static outlives every test, so the Register and Panel references
    // handed out stay valid.
    return all;
}

// Light red, colour 12 of the classic 16-colour palette.
const QColor kLightRed(0xFF, 0x00, 0x00);

// ---------------------------------------------------------------------------
// Helpers.

using test::ShownPanel;

// Renders any value the way QDebug prints it, for use in failure messages. nospace() stops QDebug
// from inserting spaces between items; a QString still comes out quoted.
template <typename T>
QString shown(const T& value)
{
    // QDebug writes into text through the pointer, and the text is complete once the temporary
    // QDebug is destroyed at the end of the statement.
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

// Collects every mismatch of one panel, so that one run lists them all.
class Findings {
public:
    // root_ is only searched and never owned; it must outlive the Findings object.
    explicit Findings(QWidget* root) : root_(root) {}

    // Looks up the unique child of type T with this name and records why it could not. The search
    // also counts widgets of any class with that name, so it can report both a wrong class and a
    // duplicate. Returns nullptr after recording a failure, so callers simply skip the checks that
    // need the widget.
    template <typename T>
    T* find(const QString& name)
    {
        // Counts only QWidgets, which is why QTimers are looked up with findChild directly rather
        // than through find.
        const auto all = root_->findChildren<QWidget*>(name);
        // findChild searches all descendants and returns the first object of type T, so a control
        // nested several frames deep is still found.
        T* found = root_->findChild<T*>(name);
        if (!found)
            add(all.isEmpty() ? QStringLiteral("%1 is missing").arg(name)
                              : QStringLiteral("%1 is a %2").arg(name, QLatin1String(all.first()->metaObject()->className())));
        else if (all.size() > 1)
            add(QStringLiteral("%1 exists %2 times").arg(name).arg(all.size()));
        return found;
    }

    // Needs only operator== between the two types; both values go through shown() so the message
    // shows them as QDebug prints them.
    template <typename A, typename B>
    void same(const QString& what, const A& actual, const B& expected)
    {
        if (!(actual == expected))
            add(QStringLiteral("%1: is %2, expected %3").arg(what, shown(actual), shown(expected)));
    }

    void expect(bool ok, const QString& what)
    {
        if (!ok)
            add(what);
    }

    // Family and boldness must match exactly. The point size allows 0.01 of slack because
    // fractional sizes such as 8.25, 9.75 and 14.25 are held as floating point.
    void font(QWidget* w, const char* family, double points, bool bold)
    {
        const QFont f = w->font();
        same(w->objectName() + " font family", f.family(), QString::fromLatin1(family));
        // Reported through expect with its own message, because same() would demand exact
        // floating-point equality.
        expect(std::abs(f.pointSizeF() - points) < 0.01,
               QStringLiteral("%1 font size: is %2, expected %3").arg(w->objectName()).arg(f.pointSizeF()).arg(points));
        same(w->objectName() + " bold", f.bold(), bold);
    }

    void add(const QString& text) { list_ << text; }
    // True while nothing has been recorded; bandsAndGroups uses it to stop early after a lookup
    // failure.
    bool ok() const { return list_.isEmpty(); }
    // Joins the findings one per line, so a single failing row lists every mismatch instead of
    // stopping at the first.
    QString report() const { return list_.join(QLatin1Char('\n')); }

private:
    QWidget* root_;
    QStringList list_;
};

// Fails the current row with the whole report as its message. qPrintable's temporary buffer lives
// until the end of the full expression, which covers the QVERIFY2 call.
#define VERIFY_FINDINGS(findings) QVERIFY2((findings).ok(), qPrintable((findings).report()))

// A widget's rectangle in the coordinates of ref.
QRect rectIn(const QWidget* w, const QWidget* ref)
{
    // mapTo needs ref to be an ancestor of w. The tests always pass the window, so rectangles from
    // different frames become comparable.
    return QRect(w->mapTo(ref, QPoint(0, 0)), w->size());
}

bool sameRow(const QRect& a, const QRect& b)
{
    // Two rectangles share a row when their vertical ranges overlap, bounds included: 10..19 and
    // 19..30 count as one row, 10..18 and 19..30 do not.
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The controls of a window: its own children and those of its frames.
QList<QWidget*> visibleControls(QWidget* window)
{
    // findChildren is recursive, so the filter below keeps only widgets whose direct parent is the
    // window or a group box. Parts inside composite widgets, such as a log box's scroll bars or
    // viewport, are left out.
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        // A group box nested in another group box is kept, so controls of inner register frames
        // are included too.
        const bool onForm = parent == window || qobject_cast<QGroupBox*>(parent);
        // isWindow() drops separate top-level children. isVisible() drops hidden controls together
        // with everything inside a hidden frame, such as fraPortIo and its buttons.
        if (onForm && !w->isWindow() && w->isVisible())
            controls << w;
    }
    return controls;
}

// Builds a one-line description for messages: class, object name or "(unnamed)", visible text for
// labels, buttons and frames, and geometry in the parent's coordinates.
QString describe(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    QString text;
    if (auto label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto button = qobject_cast<const QPushButton*>(w))
        text = button->text();
    else if (auto frame = qobject_cast<const QGroupBox*>(w))
        text = frame->title();
    return QStringLiteral("%1 %2 \"%3\" %4")
        .arg(QLatin1String(w->metaObject()->className()), name, text, shown(w->geometry()));
}

// The nearest frame around w.
QGroupBox* frameOf(const QWidget* w)
{
    // Starts at the parent, so the result for a group box is the frame around it, not the box
    // itself. Returns nullptr when no group box encloses w.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto frame = qobject_cast<QGroupBox*>(p))
            return frame;
    }
    return nullptr;
}

// Labels with exactly this text whose nearest frame is `frame`.
QList<QLabel*> labelsIn(QGroupBox* frame, const QString& text)
{
    // findChildren also returns labels of frames nested inside frame. The frameOf test keeps only
    // labels whose nearest frame is frame itself, so a header inside Frame1 does not count as one
    // of Frame3's.
    QList<QLabel*> found;
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (frameOf(label) == frame && label->text() == text)
            found << label;
    }
    return found;
}

QRect unite(const QList<QWidget*>& widgets, const QWidget* ref)
{
    // Starts from a null QRect, which united() ignores, so the result is the bounding box of the
    // widgets. An empty list yields a null rectangle.
    QRect all;
    for (const QWidget* w : widgets)
        all = all.united(rectIn(w, ref));
    return all;
}

const Panel& panelOfRow()
{
    // QFETCH reads the "panel" column of the current data row, so this works only inside a test
    // function whose _data slot called addPanelRows.
    QFETCH(int, panel);
    return panels()[static_cast<std::size_t>(panel)];
}

void addPanelRows()
{
    // One row per panel, named after its form. Row "frmqv440", for example, holds index 1, which
    // panelOfRow turns back into the matching table entry.
    QTest::addColumn<int>("panel");
    for (std::size_t i = 0; i < panels().size(); ++i)
        QTest::newRow(panels()[i].name) << static_cast<int>(i);
}

}  // namespace

// Each test slot is paired with a _data slot, so QtTest runs it once per panel. Every row loads
// its own window through ShownPanel, whose scope bounds that load.
class TestPanelDesign : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row and stops it if UsbOpen is set, so every row starts with UsbOpen
    // false.
    void init() { QVERIFY(!UsbOpen); }

    void commonControls_data() { addPanelRows(); }
    void commonControls();
    void inertControls_data() { addPanelRows(); }
    void inertControls();
    void inertButtonsDoNothing_data() { addPanelRows(); }
    void inertButtonsDoNothing();
    void windowAndFrames_data() { addPanelRows(); }
    void windowAndFrames();
    void bitButtons_data() { addPanelRows(); }
    void bitButtons();
    void headerLabels_data() { addPanelRows(); }
    void headerLabels();
    void readBackBoxes_data() { addPanelRows(); }
    void readBackBoxes();
    void controlsInsideClientArea_data() { addPanelRows(); }
    void controlsInsideClientArea();
    void siblingsDoNotOverlap_data() { addPanelRows(); }
    void siblingsDoNotOverlap();
    void bandsAndGroups_data() { addPanelRows(); }
    void bandsAndGroups();
    void reloadStartsFromDesign_data() { addPanelRows(); }
    void reloadStartsFromDesign();
};

// Checks the controls every panel shares: buttons, labels, the handle frame, log box, indicators,
// pictures and timers, with their text, enabled state, visibility and fonts at load.
void TestPanelDesign::commonControls()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    Findings f(w);

    // The kit callbacks paint the indicator of the panel that loaded last.
    f.expect(ActivePanel == static_cast<LinkHost*>(shownPanel.form()), QStringLiteral("ActivePanel is not this panel"));

    // Expected text and enabled state of a shared button right after load.
    struct ButtonAtLoad {
        const char* name;
        const char* text;
        bool enabled;
    };
    // Texts include '&' mnemonic markers and doubled spaces exactly as the buttons hold them, so
    // "Open  Device" with two spaces is what must appear.
    const ButtonAtLoad buttons[] = {
        {"cbNoc", "USB Initialized", false},
        {"CmdClearLog", "Clear L&og", true},
        {"cmdOpen", "Open  Device", true},
        {"cmdClose", "Close  Device", false},
        {"cmdWriteI2C", "Write I2C", false},
        {"cmdReadI2C", "Read I2C", true},
        {"cmdListen", "&Listen I2C", true},
        {"cmdStopListen", "Stop Listening to I2C", false},
    };
    // A missing or mistyped button is recorded by find; the remaining checks for it are skipped
    // and the loop moves on.
    for (const auto& b : buttons) {
        if (auto button = f.find<QPushButton>(QLatin1String(b.name))) {
            f.same(button->objectName() + " text", button->text(), QString::fromLatin1(b.text));
            f.same(button->objectName() + " enabled", button->isEnabled(), b.enabled);
            f.same(button->objectName() + " visible", button->isVisible(), true);
        }
    }

    const std::pair<const char*, const char*> labels[] = {
        {"Label13", "USB Attach"},
        {"Label12", "USB Device Handle"},
        {"lblLog", "Log:"},
    };
    for (const auto& [name, text] : labels) {
        if (auto label = f.find<QLabel>(QLatin1String(name))) {
            f.same(label->objectName() + " text", label->text(), QString::fromLatin1(text));
            f.same(label->objectName() + " visible", label->isVisible(), true);
        }
    }

    if (auto frame = f.find<QGroupBox>(QStringLiteral("fraHandle"))) {
        f.same(QStringLiteral("fraHandle title"), frame->title(), QStringLiteral("Device Handle"));
        // Plain findChild, since missing buttons were already reported above; going through f.find
        // again would report them twice.
        auto open = w->findChild<QPushButton*>(QStringLiteral("cmdOpen"));
        auto close = w->findChild<QPushButton*>(QStringLiteral("cmdClose"));
        if (open && close) {
            f.expect(frame->isAncestorOf(open) && frame->isAncestorOf(close),
                     QStringLiteral("cmdOpen and cmdClose are not both in fraHandle"));
            // Compared in window coordinates, and strictly: buttons that touch edge to edge fail.
            f.expect(rectIn(open, w).right() < rectIn(close, w).left(),
                     QStringLiteral("cmdOpen does not stand left of cmdClose"));
        }
    }

    if (auto handle = f.find<QLineEdit>(QStringLiteral("txthDriver")))
        f.same(QStringLiteral("txthDriver text"), handle->text(), QStringLiteral("Not Initialized"));

    // The log must be empty at load and keep its vertical scroll bar even when empty.
    if (auto log = f.find<LogBox>(QStringLiteral("txtLog"))) {
        f.same(QStringLiteral("txtLog text"), log->toPlainText(), QString());
        f.same(QStringLiteral("txtLog vertical scroll bar"), log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // Both indicators must be filled with kLightRed at load. reloadStartsFromDesign checks that
    // they come back to it on a second load.
    for (const char* name : {"ShpAttach", "ShpHandleStatus"}) {
        if (auto shape = f.find<ShapeIndicator>(QLatin1String(name))) {
            f.same(shape->objectName() + " fill", shape->fillColor(), kLightRed);
            f.same(shape->objectName() + " visible", shape->isVisible(), true);
        }
    }

    // Looked up as plain QWidget, so the pictures may be any widget class; only presence and
    // visibility are checked.
    for (const char* name : {"Img_Kestrane", "Img_Sorvane"}) {
        if (auto picture = f.find<QWidget>(QLatin1String(name)))
            f.same(picture->objectName() + " visible", picture->isVisible(), true);
    }

    // Timers are not widgets, so find cannot be used and absence is recorded through expect
    // instead. Both must run every 100 ms but must not be started at load.
    for (const char* name : {"tmrUSBcheck", "tmrDetect"}) {
        auto timer = w->findChild<QTimer*>(QLatin1String(name));
        f.expect(timer, QStringLiteral("%1 is missing").arg(QLatin1String(name)));
        if (timer) {
            f.same(timer->objectName() + " interval", timer->interval(), 100);
            f.same(timer->objectName() + " active", timer->isActive(), false);
        }
    }

    // Visibility only; a missing control here goes unreported, because it is reported by the
    // lookups above or in windowAndFrames.
    for (const char* name : {"txthDriver", "txtLog", "fraHandle", "Label1", "Frame3", "Frame4"}) {
        if (auto control = w->findChild<QWidget*>(QLatin1String(name)))
            f.same(control->objectName() + " visible", control->isVisible(), true);
    }

    // Found through f.find, so a missing Label1 is reported here for the first time in this row.
    if (auto title = f.find<QLabel>(QStringLiteral("Label1")))
        f.font(title, "Times New Roman", 14.25, true);
    if (auto label = f.find<QLabel>(QStringLiteral("lblLog")))
        f.font(label, "Arial", 12.0, true);
    if (auto listen = w->findChild<QPushButton*>(QStringLiteral("cmdListen")))
        f.font(listen, "Arial", 9.75, false);
    if (auto status = w->findChild<QPushButton*>(QStringLiteral("cbNoc")))
        f.font(status, "Arial", 8.25, false);

    VERIFY_FINDINGS(f);
}

// Checks controls that are present on every panel but do nothing, or are hidden: their text,
// enabled state, hiddenness and where they sit. The optional controls of each panel are required
// when their flag is set and must be absent otherwise.
void TestPanelDesign::inertControls()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    // hidden is compared with isHidden(), which is true only for an explicitly hidden widget, so
    // the check does not depend on whether the window itself is showing.
    struct Inert {
        const char* name;
        const char* text;
        bool hidden;
    };
    // All four buttons must stay enabled; only the last two are hidden.
    const Inert buttons[] = {
        {"Command1", "Init USB Comm", false},
        {"Command4", "Close USB && Exit", false},
        {"CommandButton1", "Exit", true},
        {"Command5", "USB Re-Connect", true},
    };
    for (const auto& b : buttons) {
        if (auto button = f.find<QPushButton>(QLatin1String(b.name))) {
            f.same(button->objectName() + " text", button->text(), QString::fromLatin1(b.text));
            f.same(button->objectName() + " enabled", button->isEnabled(), true);
            f.same(button->objectName() + " hidden", button->isHidden(), b.hidden);
        }
    }
    if (auto exit = w->findChild<QPushButton*>(QStringLiteral("Command4")))
        f.same(QStringLiteral("Command4 tool tip"), exit->toolTip(),
               QStringLiteral("Closes USB Communications and exits Application"));
    if (auto exit = w->findChild<QPushButton*>(QStringLiteral("CommandButton1")))
        f.font(exit, "Arial", 12.0, true);

    // The Port I/O frame must be hidden and placed so that its right edge reaches or passes the
    // window's width. For frmqv430, 839 pixels wide, its geometry right() must be at least 839.
    if (auto portIo = f.find<QGroupBox>(QStringLiteral("fraPortIo"))) {
        f.same(QStringLiteral("fraPortIo title"), portIo->title(), QStringLiteral("Port I/O"));
        f.same(QStringLiteral("fraPortIo hidden"), portIo->isHidden(), true);
        f.expect(portIo->geometry().right() >= w->width(),
                 QStringLiteral("fraPortIo does not reach past the right edge: %1").arg(shown(portIo->geometry())));
        const std::pair<const char*, const char*> io[] = {
            {"cmdConfigIo", "Configure I/O"},
            {"cmdWriteIo", "Write I/O"},
            {"cmdReadIo", "Read I/O"},
        };
        // The three I/O buttons must be disabled and lie inside fraPortIo. Because the frame is
        // hidden, the user never sees them.
        for (const auto& [name, text] : io) {
            if (auto button = f.find<QPushButton>(QLatin1String(name))) {
                f.same(button->objectName() + " text", button->text(), QString::fromLatin1(text));
                f.same(button->objectName() + " enabled", button->isEnabled(), false);
                f.expect(portIo->isAncestorOf(button), button->objectName() + " is not in fraPortIo");
            }
        }
    }

    // Reset_Red must be hidden yet enabled and lie inside Frame3.
    if (panel.resetRed) {
        if (auto reset = f.find<QPushButton>(QStringLiteral("Reset_Red"))) {
            f.same(QStringLiteral("Reset_Red text"), reset->text(), QStringLiteral("Reset Red Flags"));
            f.same(QStringLiteral("Reset_Red hidden"), reset->isHidden(), true);
            f.same(QStringLiteral("Reset_Red enabled"), reset->isEnabled(), true);
            auto writeFrame = w->findChild<QGroupBox*>(QStringLiteral("Frame3"));
            f.expect(writeFrame && writeFrame->isAncestorOf(reset), QStringLiteral("Reset_Red is not in the write frame"));
        }
    } else {
        f.expect(!w->findChild<QWidget*>(QStringLiteral("Reset_Red")), QStringLiteral("Reset_Red exists"));
    }

    // Looked up without recording, because whether Timer1 should be missing depends on the panel
    // flag.
    auto timer1 = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    if (panel.timer1) {
        f.expect(timer1, QStringLiteral("Timer1 is missing"));
        if (timer1)
            f.same(QStringLiteral("Timer1 active"), timer1->isActive(), false);
    } else {
        f.expect(!timer1, QStringLiteral("Timer1 exists"));
    }

    // Label10 must exist with empty text when the flag is set.
    if (panel.label10) {
        if (auto label = f.find<QLabel>(QStringLiteral("Label10")))
            f.same(QStringLiteral("Label10 text"), label->text(), QString());
    } else {
        f.expect(!w->findChild<QWidget*>(QStringLiteral("Label10")), QStringLiteral("Label10 exists"));
    }

    VERIFY_FINDINGS(f);
}

// "Init USB Comm", "Close USB && Exit" and the hidden buttons have no action.
void TestPanelDesign::inertButtonsDoNothing()
{
    // Clicks every control that should do nothing and then checks that no state the tests can see
    // has changed.
    const Panel& panel = panelOfRow();
    // Created before the panel loads, so anything recorded during load or the clicks ends up in
    // rec.texts, which must stay empty.
    test::RecordedMessages rec;
    ShownPanel shownPanel(QLatin1String(panel.name));
    PanelForm* form = shownPanel.form();
    QWidget* w = shownPanel.window();
    QVERIFY(w);

    // auto deduces a non-reference type, so image is a copy of RegImage taken before any click; it
    // is compared again at the end.
    const auto image = form->RegImage;
    // Visible buttons get a real simulated mouse click, as the user would give it.
    for (const char* name : {"Command1", "Command4"}) {
        auto button = w->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QStringList hidden = {QStringLiteral("CommandButton1"), QStringLiteral("Command5")};
    if (panel.resetRed)
        hidden << QStringLiteral("Reset_Red");
    // Hidden buttons cannot be reached by the mouse, so click() triggers them directly, emitting
    // the same signals a user click would.
    for (const QString& name : hidden) {
        auto button = w->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

    QCOMPARE(rec.texts, QStringList());
    // The form must still be attached to the same window, i.e. no click closed or rebuilt it.
    QCOMPARE(form->window(), w);
    QVERIFY(w->isVisible());
    QVERIFY(form->RegImage == image);
    QCOMPARE(w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText(), QString());
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txthDriver"))->text(), QStringLiteral("Not Initialized"));
    // fraPortIo is added so the final loop checks every hidden control, the frame included, is
    // still hidden after the clicks.
    hidden << QStringLiteral("fraPortIo");
    for (const QString& name : hidden)
        QVERIFY2(w->findChild<QWidget*>(name)->isHidden(), qPrintable(name));
}

// Checks the window caption, client size and position, the Frame3 and Frame4 titles, and the
// register frames with their order.
void TestPanelDesign::windowAndFrames()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    if (auto title = f.find<QLabel>(QStringLiteral("Label1")))
        f.same(QStringLiteral("Label1 text"), title->text(), QString::fromLatin1(panel.title));
    f.same(QStringLiteral("window caption"), w->windowTitle(), QString::fromLatin1(panel.caption));
    // Integer division: frmqv450's 14430 x 11100 twips must give exactly 962 x 740 pixels.
    f.same(QStringLiteral("client area"), w->size(), QSize(panel.widthTwips / 15, panel.heightTwips / 15));

    // availableGeometry excludes areas the desktop reserves, such as task bars, so the reference
    // is the usable part of the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (panel.centred) {
        // Within a few pixels: the window frame and odd sizes shift the centre a little.
        const QPoint offset = w->frameGeometry().center() - screen.center();
        f.expect(std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3,
                 QStringLiteral("window not centred: %1 on %2").arg(shown(w->frameGeometry()), shown(screen)));
    } else {
        // For a top-level widget pos() is the top-left of its frame, so the frame must sit exactly
        // at the usable area's corner.
        f.same(QStringLiteral("window position"), w->pos(), screen.topLeft());
    }

    auto writeFrame = f.find<QGroupBox>(QStringLiteral("Frame3"));
    auto readFrame = f.find<QGroupBox>(QStringLiteral("Frame4"));
    // The frame checks below need both frames, so the row stops here with whatever has been
    // recorded so far.
    if (!writeFrame || !readFrame) {
        VERIFY_FINDINGS(f);
        return;
    }
    f.same(QStringLiteral("Frame3 title"), writeFrame->title(), QString::fromLatin1(panel.writeCaption));
    f.same(QStringLiteral("Frame4 title"), readFrame->title(), QString::fromLatin1(panel.readCaption));

    // One frame per register on each side, stacked in register order.
    int lastWriteTop = -1;
    int lastReadTop = -1;
    for (const Register& reg : panel.registers) {
        if (auto frame = f.find<QGroupBox>(QLatin1String(reg.writeFrame))) {
            f.same(frame->objectName() + " title", frame->title(), QString::fromLatin1(reg.writeCaption));
            f.same(frame->objectName() + " visible", frame->isVisible(), true);
            f.expect(writeFrame->isAncestorOf(frame), frame->objectName() + " is not in Frame3");
            const int top = rectIn(frame, w).top();
            f.expect(top > lastWriteTop, frame->objectName() + " is not below the register above it");
            lastWriteTop = top;
        }
        // Panels built by twoRegisterRows have no read frames; their rows stand in Frame4 and are
        // checked by headerLabels and readBackBoxes.
        if (!reg.readFrame)
            continue;
        if (auto frame = f.find<QGroupBox>(QLatin1String(reg.readFrame))) {
            f.same(frame->objectName() + " title", frame->title(), QString::fromLatin1(reg.readCaption));
            f.same(frame->objectName() + " visible", frame->isVisible(), true);
            f.expect(readFrame->isAncestorOf(frame), frame->objectName() + " is not in Frame4");
            const int top = rectIn(frame, w).top();
            f.expect(top > lastReadTop, frame->objectName() + " is not below the register above it");
            lastReadTop = top;
        }
    }
    // Looks only at the first register. In the table the registers of one panel either all have
    // read frames or none have.
    if (!panel.registers.front().readFrame) {
        // The rows stand directly in Frame4: its only frames are the DataSet frames.
        for (QGroupBox* inner : readFrame->findChildren<QGroupBox*>()) {
            // Only DataSet frames may be nested in Frame4 here, judged by their title prefix, not
            // their object name.
            f.expect(inner->title().startsWith(QLatin1String("DataSet")),
                     QStringLiteral("unexpected frame in Frame4: %1").arg(describe(inner)));
        }
    }

    VERIFY_FINDINGS(f);
}

// Checks each bit button's caption at load, enabled state, visibility, tool tip and frame, and
// that the eight buttons of a register stand left to right in one row.
void TestPanelDesign::bitButtons()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    for (const Register& reg : panel.registers) {
        auto frame = f.find<QGroupBox>(QLatin1String(reg.writeFrame));
        // Holds the last button found. A missing button is skipped, so the next one is compared
        // with the nearest found button to its left.
        QPushButton* left = nullptr;  // the button of the bit before, one place to the left
        // Counts down from 7 so buttons are visited left to right as the row reads.
        for (int bit = 7; bit >= 0; --bit) {
            auto button = f.find<QPushButton>(QLatin1String(reg.button(bit)));
            if (!button)
                continue;
            const QString name = button->objectName();
            // With frmqv420, bit 1 of SR1 is cmdEN1, and captions "00000010" expect it to read
            // "1".
            f.same(name + " caption", button->text(), QString(reg.caption(bit)));
            f.same(name + " enabled", button->isEnabled(), panel.bitButtonsEnabled);
            f.same(name + " visible", button->isVisible(), true);
            // Compared even when the panel lists no tool tips, in which case the button must have
            // none.
            f.same(name + " tool tip", button->toolTip(), panel.toolTip(name));
            if (frame)
                f.expect(frame->isAncestorOf(button), QStringLiteral("%1 is not in %2").arg(name, frame->objectName()));
            if (left) {
                const QRect a = rectIn(left, w);
                const QRect b = rectIn(button, w);
                // Strictly right with no shared edge, and overlapping vertically so the buttons
                // form one row.
                f.expect(a.right() < b.left() && sameRow(a, b),
                         QStringLiteral("%1 does not stand right of %2 in one row").arg(name, left->objectName()));
            }
            left = button;
        }
    }

    VERIFY_FINDINGS(f);
}

// Checks the labels above each register's rows: either one header label with the exact expected
// text above the whole row, or eight labels, one over each button or box.
void TestPanelDesign::headerLabels()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);
    auto frame4 = f.find<QGroupBox>(QStringLiteral("Frame4"));
    if (!frame4) {
        VERIFY_FINDINGS(f);
        return;
    }

    // One side of one register: the label(s) stand in `frame` above `row`.
    auto checkSide = [&](QGroupBox* frame, const QList<QWidget*>& row, const char* header,
                         const std::array<const char*, 8>& bitLabels, const QString& what) {
        // The row lists come from plain findChild, so a missing button or box just shortens the
        // list and the side is skipped without a second report.
        if (!frame || row.size() != 8)
            return;  // already reported as missing
        const QRect rowRect = unite(row, w);
        if (header) {
            const QList<QLabel*> found = labelsIn(frame, QString::fromLatin1(header));
            // Requires exactly one label with that exact text; zero or two both fail, with the
            // count in the message.
            if (found.size() != 1) {
                f.add(QStringLiteral("%1: %2 labels \"%3\" in %4").arg(what).arg(found.size()).arg(QLatin1String(header), frame->objectName()));
                return;
            }
            const QRect r = rectIn(found.first(), w);
            // The label's bottom edge must be above the top of the row's bounding box.
            f.expect(r.bottom() < rowRect.top(), what + ": the header label does not stand above its row");
            return;
        }
        // One label per bit, bit 7 at the left, each over its own button or box.
        QList<QLabel*> labels;
        for (QLabel* label : frame->findChildren<QLabel*>()) {
            // Every visible label with text whose nearest frame is this one counts. Any extra such
            // label breaks the comparison below, not only a wrong or misplaced one.
            if (frameOf(label) == frame && label->isVisible() && !label->text().isEmpty())
                labels << label;
        }
        // Ordered by the left edge in window coordinates, so texts[i] should name the bit at
        // row[i], bit 7 first.
        std::sort(labels.begin(), labels.end(),
                  [&](QLabel* a, QLabel* b) { return rectIn(a, w).left() < rectIn(b, w).left(); });
        QStringList texts;
        for (QLabel* label : labels)
            texts << label->text();
        QStringList expected;
        for (const char* text : bitLabels)
            expected << QString::fromLatin1(text);
        // Compares the list as a whole, which also catches a wrong number of labels before the
        // per-bit loop indexes them.
        if (texts != expected) {
            f.add(QStringLiteral("%1: labels left to right are %2, expected %3").arg(what, shown(texts), shown(expected)));
            return;
        }
        for (int i = 0; i < 8; ++i) {
            const QRect label = rectIn(labels[i], w);
            const QRect under = rectIn(row[i], w);
            // Each label must end above its control and overlap it horizontally; a label sitting
            // over the neighbouring button fails.
            f.expect(label.bottom() < under.top() && label.left() <= under.right() && under.left() <= label.right(),
                     QStringLiteral("%1: label \"%2\" does not stand over %3").arg(what, texts[i], row[i]->objectName()));
        }
    };

    // Bounding box of the previous register's boxes; it is set only for rows standing directly in
    // Frame4, where headers and rows alternate in one frame.
    std::optional<QRect> rowAbove;
    for (std::size_t k = 0; k < panel.registers.size(); ++k) {
        const Register& reg = panel.registers[k];
        QList<QWidget*> buttons;
        QList<QWidget*> boxes;
        // Both lists are built bit 7 first so they line up with the bit labels sorted left to
        // right.
        for (int bit = 7; bit >= 0; --bit) {
            if (auto button = w->findChild<QPushButton*>(QLatin1String(reg.button(bit))))
                buttons << button;
            if (auto box = w->findChild<QLineEdit*>(QLatin1String(reg.box(bit))))
                boxes << box;
        }
        // k is zero-based, so the first register is reported as "SR1".
        const QString sr = QStringLiteral("SR%1").arg(k + 1);
        checkSide(w->findChild<QGroupBox*>(QLatin1String(reg.writeFrame)), buttons, reg.writeHeader,
                  reg.writeBitLabels, sr + QStringLiteral(" write side"));
        // Without a read frame the read row and its header live directly in Frame4.
        auto readSide = reg.readFrame ? w->findChild<QGroupBox*>(QLatin1String(reg.readFrame)) : frame4;
        checkSide(readSide, boxes, reg.readHeader, reg.readBitLabels, sr + QStringLiteral(" read side"));

        // Rows directly in Frame4: each header stands below the row before it.
        if (!reg.readFrame && reg.readHeader && boxes.size() == 8) {
            // For frmqv420, the SR2 read header's top must lie below the bottom of SR1's boxes.
            // The first row has no row above, so it is skipped.
            const QList<QLabel*> found = labelsIn(frame4, QString::fromLatin1(reg.readHeader));
            if (rowAbove && found.size() == 1)
                f.expect(rectIn(found.first(), w).top() > rowAbove->bottom(),
                         sr + QStringLiteral(" read side: the header label does not stand below the row above"));
            rowAbove = unite(boxes, w);
        }
    }

    VERIFY_FINDINGS(f);
}

// Checks each read-back bit box at load and its position in its row, then the byte box and where
// its DataSet frame stands relative to that row.
void TestPanelDesign::readBackBoxes()
{
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);
    // Recorded if missing. side then becomes nullptr for rows without a read frame, and their
    // frame checks are skipped.
    auto frame4 = f.find<QGroupBox>(QStringLiteral("Frame4"));

    for (const Register& reg : panel.registers) {
        QGroupBox* side = reg.readFrame ? f.find<QGroupBox>(QLatin1String(reg.readFrame)) : frame4;
        QLineEdit* left = nullptr;
        // Grows into the bounding box of the boxes found; it stays null if none are found, which
        // makes the DataSet position check below fail.
        QRect row;
        for (int bit = 7; bit >= 0; --bit) {
            auto box = f.find<QLineEdit>(QLatin1String(reg.box(bit)));
            if (!box)
                continue;
            const QString name = box->objectName();
            // Each bit box must show exactly "0", with no spaces, at load.
            f.same(name + " text", box->text(), QStringLiteral("0"));
            f.same(name + " visible", box->isVisible(), true);
            if (side)
                f.expect(side->isAncestorOf(box), QStringLiteral("%1 is not in %2").arg(name, side->objectName()));
            const QRect r = rectIn(box, w);
            if (left) {
                const QRect l = rectIn(left, w);
                f.expect(l.right() < r.left() && sameRow(l, r),
                         QStringLiteral("%1 does not stand right of %2 in one row").arg(name, left->objectName()));
            }
            left = box;
            row = row.united(r);
        }

        auto byteBox = f.find<QLineEdit>(QLatin1String(reg.byteBox));
        if (!byteBox)
            continue;
        f.same(byteBox->objectName() + " text", byteBox->text(), QStringLiteral("0"));
        f.same(byteBox->objectName() + " visible", byteBox->isVisible(), true);
        // The DataSet frame is identified by the byte box's nearest enclosing group box and its
        // title.
        QGroupBox* dataSet = frameOf(byteBox);
        if (!dataSet || dataSet->title() != QLatin1String(reg.dataSet)) {
            f.add(QStringLiteral("%1 is not in a frame \"%2\"").arg(byteBox->objectName(), QLatin1String(reg.dataSet)));
            // No position can be checked without the right frame.
            continue;
        }
        // With dataSetsBesideRows the DataSet frame stands in Frame4 beside the register's read
        // frame. Otherwise it stands in the same frame as the boxes: the register's read frame, or
        // Frame4 for rows without one.
        QGroupBox* holder = panel.dataSetsBesideRows ? frame4 : side;
        if (holder)
            f.expect(frameOf(dataSet) == holder, QStringLiteral("frame %1 is not in %2").arg(dataSet->title(), holder->objectName()));
        const QRect d = rectIn(dataSet, w);
        // In the beside-rows layout the DataSet frame is compared with the whole register frame,
        // since it stands beside that frame, not beside the boxes inside it.
        if (panel.dataSetsBesideRows && side)
            row = rectIn(side, w);
        // The DataSet frame must start right of the row's right edge and overlap it vertically.
        f.expect(!row.isEmpty() && d.left() > row.right() && sameRow(d, row),
                 QStringLiteral("frame %1 does not stand at the right end of its row").arg(dataSet->title()));
    }

    VERIFY_FINDINGS(f);
}

// Nothing that can be seen is cut off by the window, and nothing in a frame
// crosses that frame's border or stands on its caption: a frame's children
// keep to its contents rectangle, which the style puts below the caption.
void TestPanelDesign::controlsInsideClientArea()
{
    // Geometry is in the parent's coordinates and so are rect() and contentsRect(), so both
    // rectangles are in one system. contains() requires the whole control to fit, not just part of
    // it.
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    for (QWidget* control : visibleControls(w)) {
        const QWidget* parent = control->parentWidget();
        // A group box's contents rectangle leaves out its border and caption. Any other parent,
        // here only the window itself, offers its full client rectangle.
        const QRect room = qobject_cast<const QGroupBox*>(parent) ? parent->contentsRect() : parent->rect();
        f.expect(room.contains(control->geometry()),
                 QStringLiteral("%1 sticks out of %2 %3").arg(describe(control), parent->objectName(), shown(room)));
    }

    VERIFY_FINDINGS(f);
}

// No visible control covers another one beside it.
void TestPanelDesign::siblingsDoNotOverlap()
{
    // Compares every pair of visible controls once (j > i), but only when they share a parent,
    // since geometries are in the parent's coordinates. A control inside a frame is never compared
    // with that frame.
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    const QList<QWidget*> controls = visibleControls(w);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // QRect::intersects is false for rectangles that only meet edge to edge, so controls
            // may touch but not overlap.
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                f.add(QStringLiteral("%1 overlaps %2").arg(describe(a), describe(b)));
        }
    }

    VERIFY_FINDINGS(f);
}

// The three bands of the window and the groups within them.
void TestPanelDesign::bandsAndGroups()
{
    // Checks the coarse layout: a top band with pictures, title and two buttons; a middle band
    // with Frame3 left of Frame4; a bottom band with the log and command buttons. It also checks
    // where the indicator group sits according to the panel's Indicators value.
    const Panel& panel = panelOfRow();
    ShownPanel shownPanel(QLatin1String(panel.name));
    QWidget* w = shownPanel.window();
    QVERIFY(w);
    Findings f(w);

    const char* names[] = {"Img_Kestrane", "Img_Sorvane", "Label1",  "Command1", "Command4", "cbNoc",
                           "Label13",      "ShpAttach",   "Label12", "txthDriver", "ShpHandleStatus",
                           "Frame3",       "Frame4",      "lblLog",  "txtLog",   "CmdClearLog", "cmdWriteI2C",
                           "cmdReadI2C",   "cmdListen",   "cmdStopListen", "fraHandle"};
    // Rectangles in window coordinates, keyed by object name.
    QHash<QString, QRect> r;
    for (const char* name : names) {
        if (auto control = f.find<QWidget>(QLatin1String(name)))
            r.insert(control->objectName(), rectIn(control, w));
    }
    // Every check below reads the map. A missing name would give a null rectangle and false
    // results, so the row stops after reporting the lookups.
    if (!f.ok()) {
        VERIFY_FINDINGS(f);
        return;
    }
    // QHash::value returns a default QRect for an absent key; that cannot happen here after the
    // check above.
    auto rect = [&](const char* name) { return r.value(QLatin1String(name)); };
    auto check = [&](bool ok, const char* what) { f.expect(ok, QLatin1String(what)); };

    const QRect write = rect("Frame3");
    const QRect read = rect("Frame4");
    // The middle band spans both register frames from the higher top to the lower bottom. Top-band
    // controls must be centred above it and bottom-band controls must start below it.
    const int middleTop = std::min(write.top(), read.top());
    const int middleBottom = std::max(write.bottom(), read.bottom());

    // Middle band: the write frame left of the read frame.
    check(write.right() < read.left(), "Frame3 does not stand left of Frame4");

    // Top band.
    for (const char* name : {"Img_Kestrane", "Img_Sorvane", "Label1", "Command1", "Command4", "cbNoc"})
        f.expect(rect(name).center().y() < middleTop, QStringLiteral("%1 is not above the register area").arg(QLatin1String(name)));
    // Integer half width: for an 839-pixel window the picture's centre must be left of x 419.
    check(rect("Img_Kestrane").center().x() < w->width() / 2, "the maker's logo is not at the left");
    check(rect("Label1").top() >= rect("Img_Kestrane").bottom(), "Label1 is not under the maker's logo");
    check(rect("Img_Sorvane").left() > rect("Img_Kestrane").right(), "the product logo is not right of the maker's logo");
    if (panel.sorvaneBesideTitle) {
        check(rect("Img_Sorvane").left() > rect("Label1").right(), "the product logo is not right of the title");
        check(rect("Img_Sorvane").top() > rect("Img_Kestrane").top(), "the product logo does not stand lower");
    }
    // Bottom of Command4 strictly above the top of cbNoc, in window coordinates.
    check(rect("Command4").bottom() < rect("cbNoc").top(), "\"Close USB && Exit\" is not above cbNoc");
    check(rect("Command1").center().y() < rect("Command4").center().y()
              && rect("Command1").center().x() > rect("Command4").center().x(),
          "\"Init USB Comm\" is not above and right of \"Close USB && Exit\"");

    // The indicator group.
    check(rect("ShpAttach").left() > rect("Label13").right(), "ShpAttach is not right of \"USB Attach\"");
    check(rect("Label12").top() > rect("Label13").bottom(), "\"USB Device Handle\" is not under \"USB Attach\"");
    check(rect("txthDriver").top() > rect("Label12").top(), "txthDriver is not below \"USB Device Handle\"");
    check(rect("ShpHandleStatus").left() > rect("txthDriver").right(), "ShpHandleStatus is not right of txthDriver");
    // QRect's | operator gives the bounding box of the five indicator controls.
    const QRect group = rect("Label13") | rect("ShpAttach") | rect("Label12") | rect("txthDriver") | rect("ShpHandleStatus");
    switch (panel.indicators) {
    case Indicators::TopRight:
        // For an 839-pixel window the group's left edge must exceed 419, and the group must end
        // above the register band.
        check(group.left() > w->width() / 2 && group.bottom() < middleTop, "the indicators are not in the top-right corner");
        break;
    case Indicators::LeftColumn:
        // Centre in the left half and top below the title label.
        check(group.center().x() < w->width() / 2 && group.top() > rect("Label1").bottom(),
              "the indicators are not in the left column under the title");
        break;
    case Indicators::TopCentre:
        // Integer thirds: a 962-pixel window puts the centre strictly between 320 and 641.
        check(group.center().x() > w->width() / 3 && group.center().x() < 2 * w->width() / 3 && group.bottom() < middleTop,
              "the indicators are not at the top centre");
        break;
    }

    // Bottom band: the log at the left, the command buttons to its right.
    for (const char* name : {"lblLog", "txtLog", "CmdClearLog", "cmdWriteI2C", "cmdReadI2C", "cmdListen", "cmdStopListen", "fraHandle"})
        f.expect(rect(name).top() > middleBottom, QStringLiteral("%1 is not below the register area").arg(QLatin1String(name)));
    // The label passes if it stands either above or left of the log box.
    check(rect("lblLog").bottom() < rect("txtLog").top() || rect("lblLog").right() < rect("txtLog").left(),
          "\"Log:\" does not stand before the log box");
    for (const char* name : {"CmdClearLog", "cmdWriteI2C", "cmdReadI2C", "cmdListen", "cmdStopListen", "fraHandle"})
        f.expect(rect(name).left() > rect("txtLog").right(), QStringLiteral("%1 is not right of the log").arg(QLatin1String(name)));
    // Read I2C must start strictly below Write I2C's bottom edge.
    check(rect("cmdReadI2C").top() > rect("cmdWriteI2C").bottom(), "\"Read I2C\" is not below \"Write I2C\"");

    VERIFY_FINDINGS(f);
}

// A second load builds the window from the design again.
void TestPanelDesign::reloadStartsFromDesign()
{
    // Changes many controls of a loaded panel, lets the panel unload, loads it again and expects
    // every changed value to be back at its design value.
    const Panel& panel = panelOfRow();
    // The form object stays reachable across both loads, so isLoaded() can be asked between them.
    PanelForm* form = panelForm(QLatin1String(panel.name));
    QVERIFY(form);
    // Register 0's bit 0 button, bit 0 box and byte box stand for all registers.
    const Register& first = panel.registers.front();
    {
        ShownPanel shownPanel(QLatin1String(panel.name));
        QWidget* w = shownPanel.window();
        QVERIFY(w);
        w->findChild<LogBox*>(QStringLiteral("txtLog"))->insertText(QStringLiteral("old line"));
        w->findChild<QLineEdit*>(QStringLiteral("txthDriver"))->setText(QStringLiteral(" 1234"));
        w->findChild<ShapeIndicator*>(QStringLiteral("ShpAttach"))->setFillColor(Qt::green);
        w->findChild<ShapeIndicator*>(QStringLiteral("ShpHandleStatus"))->setFillColor(Qt::green);
        auto button = w->findChild<QPushButton*>(QLatin1String(first.button(0)));
        QVERIFY(button);
        // Sets the opposite of the design caption. For frmqv420, bit 0 of SR1 is cmdOLF1 with
        // caption '0', so it is set to "1" and must read "0" again after reload.
        button->setText(first.caption(0) == QLatin1Char('0') ? QStringLiteral("1") : QStringLiteral("0"));
        // Inverts the enabled state so the reload must restore it whichever way the panel designs
        // it.
        button->setEnabled(!panel.bitButtonsEnabled);
        w->findChild<QLineEdit*>(QLatin1String(first.box(0)))->setText(QStringLiteral("1"));
        w->findChild<QLineEdit*>(QLatin1String(first.byteBox))->setText(QStringLiteral(" 255"));
        w->findChild<QPushButton*>(QStringLiteral("cmdClose"))->setEnabled(true);
        w->setWindowTitle(QStringLiteral("changed"));
    }
    // Leaving the scope destroyed the first ShownPanel. The form must now report itself unloaded,
    // not merely hidden.
    QVERIFY(!form->isLoaded());

    ShownPanel again(QLatin1String(panel.name));
    QWidget* w = again.window();
    QVERIFY(w);
    QCOMPARE(w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText(), QString());
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txthDriver"))->text(), QStringLiteral("Not Initialized"));
    QCOMPARE(w->findChild<ShapeIndicator*>(QStringLiteral("ShpAttach"))->fillColor(), kLightRed);
    QCOMPARE(w->findChild<ShapeIndicator*>(QStringLiteral("ShpHandleStatus"))->fillColor(), kLightRed);
    auto button = w->findChild<QPushButton*>(QLatin1String(first.button(0)));
    // Compared with the design caption, not the changed one, so a window kept from the first load
    // would fail here.
    QCOMPARE(button->text(), QString(first.caption(0)));
    QCOMPARE(button->isEnabled(), panel.bitButtonsEnabled);
    QCOMPARE(w->findChild<QLineEdit*>(QLatin1String(first.box(0)))->text(), QStringLiteral("0"));
    QCOMPARE(w->findChild<QLineEdit*>(QLatin1String(first.byteBox))->text(), QStringLiteral("0"));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdClose"))->isEnabled(), false);
    // The caption set to "changed" must give way to the panel's design caption.
    QCOMPARE(w->windowTitle(), QString::fromLatin1(panel.caption));
}

// Creates the application object and runs every private slot of the class, each once per data row.
// The .moc file included below provides the meta-object for this Q_OBJECT class declared in the
// .cpp file.
QTEST_MAIN(TestPanelDesign)
#include "tst_panel_design.moc"
