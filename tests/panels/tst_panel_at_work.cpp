// The panels at work on the simulated bench: open, write, read back and
// decode, the button arrangements, listening, the indicators, and close.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "kx_sim.h"
#include "panel_bench.h"

using namespace brelgo;

namespace {

// Pure green and pure red, the exact fills that the handle and attach indicators are compared
// against when a board is attached or missing.
const QColor kLightGreen(0, 255, 0);
const QColor kLightRed(255, 0, 0);
// Text of the box shown when a reply's count byte is refused; it also ends the box list of an Open
// with no board.
const QString kReplyError = QStringLiteral("Error reading USB. Check the device connection & acknowledge");

using Bench = test::PanelBench;

// Empty parts are skipped, so a doubled blank in one of the literal name lists yields no empty
// name.
QStringList words(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The names of the controls of a window that paint, but for the log box,
// whose paints are only counted. (The window itself paints behind any control
// that does not cover its ground.)
class Repainted final : public QObject {
public:
    // The filter goes on the application, not the window, so paint events reach it for every
    // widget; the log box is looked up once, here.
    explicit Repainted(QWidget* window) : window_(window), log_(window->findChild<QWidget*>(QStringLiteral("txtLog")))
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter at destruction limits recording to the scope in which this object lives.
    ~Repainted() override { qApp->removeEventFilter(this); }

    // Paints anywhere inside the log box only raise the counter; any other painting widget under
    // the window is recorded by name once, in first-paint order; the window itself and widgets of
    // other windows are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            if (log_->isAncestorOf(widget))
                ++logPaints;
            else if (widget != window_ && window_->isAncestorOf(widget) && !names.contains(widget->objectName()))
                names.append(widget->objectName());
        }
        // Returning false lets every event go on to its widget, so watching never changes what is
        // painted.
        return false;
    }

    QStringList names;
    int logPaints = 0;

private:
    QWidget* window_;
    QWidget* log_;
};

}  // namespace

// Each test builds its own Bench from a form name and a simulated chip name; "none" as the chip
// gives an Open with no board.
class TestPanelAtWork : public QObject {
    Q_OBJECT

private slots:
    // The QV440 chip holds 12 34 56 78: every shown bit box tells its bit,
    // the boxes of bits not shown keep their design text.
    void decodeQv440_data()
    {
        // Value handed to KXSIM_SetCount; in these rows 1 makes the QV440 read count 5 bytes and
        // be accepted, 0 makes it 4 and be refused.
        QTest::addColumn<int>("countPlusOne");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("byte 0 = 5, accepted") << 1 << QStringList();
        QTest::newRow("byte 0 = 4, refused") << 0 << QStringList{kReplyError};
    }

    void decodeQv440()
    {
        QFETCH(int, countPlusOne);
        QFETCH(QStringList, boxes);
        Bench b("frmqv440", "qv440");
        // Open runs before the registers are set, so the read below sees these values rather than
        // whatever Open wrote.
        b.form.cmdOpen_Click();
        // Dropped so that only the boxes raised by the read are compared.
        b.boxes.texts.clear();
        // In decimal these are 18, 52, 86 and 120, the numbers the four byte boxes must show.
        for (const auto& [reg, value] : {std::pair{1, 0x12}, {2, 0x34}, {3, 0x56}, {4, 0x78}})
            KXSIM_SetRegister(reg, value);
        KXSIM_SetCount(countPlusOne);
        b.click(QStringLiteral("cmdReadI2C"));
        QCOMPARE(b.boxes.texts, boxes);

        // Per register the boxes are listed from bit 0 upward; for example 0x12 sets bits 4 and 1,
        // so of register 1 only OTF and OLF read 1.
        const QStringList ones = words("txtOLF txtOTF txtTTH txtENT txtSR2L txtISELH txtDCL txtSR3M txtEN txtSR4L txtSR4M");
        const QStringList shown = words("txtBCF txtOLF txtOUVF txtCABF txtOTF txtSR1L txtSR1M txtSR1H "
                                        "txtSP21 txtSP22 txtTTH txtMSEL txtENT txtSR2L txtSR2M txtSR2H "
                                        "txtISELL txtISELH txtVSPEN txtDCL txtSR3L txtSR3M txtSR3H "
                                        "txtVBOT txtVTOP txtEN txtSR4L txtSR4M txtSR4H");
        // Guards the list itself: 32 bits of four registers, less the three bits whose boxes are
        // not shown.
        QCOMPARE(shown.size(), 29);
        for (const QString& box : shown)
            QVERIFY2(b.text(box) == (ones.contains(box) ? "1" : "0"), qPrintable(box));
        // Boxes of the bits not shown keep their design "0" even where the read sets the bit.
        for (const QString& box : words("Text6 Text7 Text5"))
            QCOMPARE(b.text(box), QStringLiteral("0"));
        // Byte boxes carry a leading blank before the decimal value.
        QCOMPARE(b.text(QStringLiteral("DataSet1_Show")), QStringLiteral(" 18"));
        QCOMPARE(b.text(QStringLiteral("DataSet2_Show")), QStringLiteral(" 52"));
        QCOMPARE(b.text(QStringLiteral("DataSet3_Show")), QStringLiteral(" 86"));
        QCOMPARE(b.text(QStringLiteral("DataSet4_Show")), QStringLiteral(" 120"));
        // An accepted reply counts the extra byte, 4 + 1 = 5; a refused one stays at the register
        // count.
        QCOMPARE(b.form.ReadByteCount, countPlusOne ? 5 : 4);
        // 0x02 is what Open put in the image; reading 0x12 from the chip does not overwrite it.
        QCOMPARE(b.form.RegImage[1], std::uint8_t(0x02));  // the read-back never touches the image
    }

    // Each panel accepts its own count byte; a refused reply still decodes.
    void replyCountByte_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("countPlusOne");
        QTest::addColumn<bool>("accepted");
        // XferLength expected after the read; it is the same for the accepted and the refused row
        // of a panel.
        QTest::addColumn<int>("xferLengthAfter");
        // QV430 and QV450 accept a count value of 0; the other three panels accept 1.
        QTest::newRow("QV430 8") << "frmqv430" << "qv430" << 0 << true << 8;
        QTest::newRow("QV430 9") << "frmqv430" << "qv430" << 1 << false << 8;
        QTest::newRow("QV440 5") << "frmqv440" << "qv440" << 1 << true << 5;
        QTest::newRow("QV440 4") << "frmqv440" << "qv440" << 0 << false << 5;
        QTest::newRow("QV420 3") << "frmqv420" << "qv420" << 1 << true << 3;
        QTest::newRow("QV420 2") << "frmqv420" << "qv420" << 0 << false << 3;
        QTest::newRow("QV410 3") << "frmqv410" << "qv410" << 1 << true << 3;
        QTest::newRow("QV410 2") << "frmqv410" << "qv410" << 0 << false << 3;
        QTest::newRow("QV450 4") << "frmqv450" << "qv450" << 0 << true << 4;
        QTest::newRow("QV450 5") << "frmqv450" << "qv450" << 1 << false << 4;
    }

    void replyCountByte()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(int, countPlusOne);
        QFETCH(bool, accepted);
        QFETCH(int, xferLengthAfter);
        Bench b(qPrintable(form), qPrintable(chip));
        b.form.cmdOpen_Click();
        // The box texts are joined into the failure message so an unexpected box shows what it
        // said.
        QVERIFY2(b.boxes.texts.isEmpty(), qPrintable(b.boxes.texts.join(" | ")));  // the default count fits
        KXSIM_SetCount(countPlusOne);
        // The last register gets 0xE5, which is 229, so its byte box proves that even a refused
        // reply is decoded.
        const int n = b.form.design().registerCount();
        KXSIM_SetRegister(n, 0xE5);
        b.click(QStringLiteral("cmdReadI2C"));
        QCOMPARE(b.boxes.texts, accepted ? QStringList() : QStringList{kReplyError});
        // For example QV440 has 4 registers: accepted with 1 gives 5, refused gives 4.
        QCOMPARE(b.form.ReadByteCount, accepted ? n + countPlusOne : n);
        // A refused reply leaves the transfer length at the accepted size, 8 for QV430 in both of
        // its rows.
        QCOMPARE(XferLength, xferLengthAfter);
        QCOMPARE(b.text(QStringLiteral("DataSet%1_Show").arg(n)), QStringLiteral(" 229"));
    }

    // Fault boxes turn light red when their bit reads 1 and stay so.
    void faultMarking_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("marked");
        // The same bits read 1 on both panels, but only QV410 marks their boxes.
        QTest::newRow("QV410") << "frmqv410" << "qv410" << QStringList{"txtOLF1", "txtOTF"};
        QTest::newRow("QV420") << "frmqv420" << "qv420" << QStringList();
    }

    void faultMarking()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(QStringList, marked);
        Bench b(qPrintable(form), qPrintable(chip));
        b.form.cmdOpen_Click();
        // On QV410 bit 0 of register 1 is OLF1 and bit 1 of register 2 is OTF, so these two values
        // make exactly those boxes read 1.
        KXSIM_SetRegister(1, 0x01);
        KXSIM_SetRegister(2, 0x02);
        b.click(QStringLiteral("cmdReadI2C"));
        for (const QString& box : words("txtOLF1 txtOTF"))
            QCOMPARE(b.text(box), QStringLiteral("1"));
        QCOMPARE(b.text(QStringLiteral("txtOLF2")), QStringLiteral("0"));
        QCOMPARE(b.text(QStringLiteral("DataSet1_Show")), QStringLiteral(" 1"));
        QCOMPARE(b.text(QStringLiteral("DataSet2_Show")), QStringLiteral(" 2"));
        // Includes boxes that read 0, which must stay unmarked on either panel.
        for (const QString& box : words("txtOLF1 txtOTF txtOLF2 txtEN1 txtSR2"))
            QCOMPARE(b.marked(box), marked.contains(box));

        // A second read with the bits cleared shows "0", yet the boxes marked by the first read
        // keep their colour.
        KXSIM_SetRegister(1, 0x00);
        KXSIM_SetRegister(2, 0x00);
        b.click(QStringLiteral("cmdReadI2C"));
        for (const QString& box : words("txtOLF1 txtOTF"))
            QCOMPARE(b.text(box), QStringLiteral("0"));
        for (const QString& box : marked)
            QVERIFY2(b.marked(box), qPrintable(box));
        // Neither read raises a box, since the default count is accepted.
        QVERIFY(b.boxes.texts.isEmpty());
    }

    void faultBoxStaysRedOnQv450()
    {
        Bench b("frmqv450", "qv450");
        b.form.cmdOpen_Click();
        // 0x21 sets bits 5 and 0 of register 2; bit 0 is SP21, so its box is marked.
        KXSIM_SetRegister(2, 0x21);
        b.click(QStringLiteral("cmdReadI2C"));
        QVERIFY(b.marked(QStringLiteral("txtSP21")));
        // 0x20 keeps bit 5 and clears bit 0: SP21 now reads 0 yet stays marked.
        KXSIM_SetRegister(2, 0x20);
        b.click(QStringLiteral("cmdReadI2C"));
        QCOMPARE(b.text(QStringLiteral("txtSP21")), QStringLiteral("0"));
        QVERIFY(b.marked(QStringLiteral("txtSP21")));
        b.click(QStringLiteral("cmdClose"));
        // Unload must succeed after Close so that Show builds a new window rather than reusing the
        // marked one.
        QVERIFY(b.form.Unload());
        b.form.Show();  // a fresh window has its design colours again
        QVERIFY(!b.marked(QStringLiteral("txtSP21")));
    }

    // What goes on the wire: the select values ORed into the images, and a
    // write always followed by its read-back.
    void writeFrames_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("reg");
        // Byte written into RegImage[reg] before the write; reg 0 leaves the image as Open loaded
        // it.
        QTest::addColumn<int>("image");
        QTest::addColumn<QStringList>("wire");
        QTest::newRow("QV430 defaults") << "frmqv430" << "qv430" << 0 << 0
                                        << QStringList{"OUT 02: 08 10 02 20 4C 60 82 A0 CC E0", "OUT 02: 08 11 00"};
        // The only byte differing from the defaults row is 82 becoming A2, which is 0x82 OR 0x22.
        QTest::newRow("QV430 SR5L set in the image") << "frmqv430" << "qv430" << 5 << 0x22
                                                     << QStringList{"OUT 02: 08 10 02 20 4C 60 A2 A0 CC E0",
                                                                    "OUT 02: 08 11 00"};
        QTest::newRow("QV420 SR2 5C") << "frmqv420" << "qv420" << 2 << 0x5C
                                      << QStringList{"OUT 02: 02 10 02 DC", "OUT 02: 02 11 00"};
        QTest::newRow("QV410 defaults") << "frmqv410" << "qv410" << 0 << 0
                                        << QStringList{"OUT 02: 02 10 02 DC", "OUT 02: 02 11 00"};
        QTest::newRow("QV440 defaults") << "frmqv440" << "qv440" << 0 << 0
                                        << QStringList{"OUT 02: 04 10 02 20 48 60", "OUT 02: 04 11 00"};
        QTest::newRow("QV450 defaults") << "frmqv450" << "qv450" << 0 << 0
                                        << QStringList{"OUT 02: 04 00 02 20 48 60", "OUT 02: 04 01 00"};
    }

    void writeFrames()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(int, reg);
        QFETCH(int, image);
        QFETCH(QStringList, wire);
        Bench b(qPrintable(form), qPrintable(chip));
        b.form.cmdOpen_Click();
        // Open writes and reads back itself, so its frames are cleared to leave only those of this
        // write.
        b.sim.clearFrames();
        if (reg)
            b.form.RegImage[reg] = static_cast<std::uint8_t>(image);
        b.click(QStringLiteral("cmdWriteI2C"));
        const QStringList frames = b.sim.frames();
        // Two OUT frames, the write and the read request, then one IN frame carrying the reply.
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.mid(0, 2), wire);
        // The reply depends on the simulated chip, so only its direction and pipe are checked.
        QVERIFY(frames[2].startsWith(QStringLiteral("IN 82:")));
    }

    void toggleThenWriteOnQv430()
    {
        Bench b("frmqv430", "qv430");
        b.form.cmdOpen_Click();
        b.sim.clearFrames();
        // CmdSR1L is bit 5 of register 1; its first click sets it, so the third frame byte goes
        // from 02 to 22, 0x02 OR 0x20.
        b.click(QStringLiteral("CmdSR1L"));  // still enabled after Open
        b.click(QStringLiteral("cmdWriteI2C"));
        QCOMPARE(b.sim.frames().first(), QStringLiteral("OUT 02: 08 10 22 20 4C 60 82 A0 CC E0"));
    }

    // Open with a board: every text and state as the user sees it.
    void openWithABoard_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        // Each entry is split at "=" below and the button's text compared with the right-hand
        // side.
        QTest::addColumn<QStringList>("captions");  // "button=caption" after Open
        QTest::newRow("QV430") << "frmqv430" << "qv430"
                               << words("cmdOLF=1 cmdVSPEN=1 cmdISELR=1 cmdDCL=0 cmdOLF2=1 cmdISELR2=1 cmdEN2=0");
        QTest::newRow("QV440") << "frmqv440" << "qv440" << words("cmdOLF=1 cmdVSPEN=1 cmdEN=0");
        QTest::newRow("QV420") << "frmqv420" << "qv420" << words("cmdEN1=1 cmdISEL2=1 cmdLLC2=0 cmdVSEL2=0");
        QTest::newRow("QV410") << "frmqv410" << "qv410" << words("cmdEN1=1 cmdISEL2=1 cmdLLC2=1 cmdVSEL2=1 cmdEN2=1");
        QTest::newRow("QV450") << "frmqv450" << "qv450"
                               << words("cmdOLF=1 cmdSR2L=1 cmdSR3M=1 cmdSR4M=1 cmdSR4L=1 CMDSR1H=0 Cmd14=0");
    }

    void openWithABoard()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(QStringList, captions);
        Bench b(qPrintable(form), qPrintable(chip));
        // Open goes through the button here, unlike the tests above that call the slot directly.
        b.click(QStringLiteral("cmdOpen"));
        QVERIFY(b.boxes.texts.isEmpty());
        QCOMPARE(UsbOpen, kTrue);
        // The title joins the device handle and a trailing "0".
        QCOMPARE(b.form.window()->windowTitle(), QStringLiteral("generic_usb - ") + QString::number(hDevice) + "0");
        QCOMPARE(b.text(QStringLiteral("txthDriver")), HandleText(hDriver));
        QCOMPARE(b.fill(QStringLiteral("ShpHandleStatus")), kLightGreen);
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightGreen);
        QVERIFY(b.timer("tmrUSBcheck")->isActive());
        QVERIFY(!b.timer("tmrDetect")->isActive());
        QVERIFY(!b.enabled(QStringLiteral("cmdOpen")));
        for (const char* name : {"cmdClose", "cmdWriteI2C", "cmdReadI2C"})
            QVERIFY(b.enabled(QLatin1String(name)));
        for (const QString& pair : captions) {
            const QStringList parts = pair.split(QLatin1Char('='));
            QVERIFY2(b.text(parts[0]) == parts[1], qPrintable(pair));
        }
        // RegImage is indexed from 1 by register number while the design defaults start at 0,
        // hence k - 1; element 0 of the image is not checked.
        for (int k = 1; k <= b.form.design().registerCount(); ++k)
            QCOMPARE(b.form.RegImage[k], b.form.design().defaults[std::size_t(k - 1)]);
        // For QV430, with 8 registers, the write moves 8 + 2 = 10 bytes and the read-back reply 8
        // + 1 = 9, matching the ten-byte frame in writeFrames.
        QVERIFY(b.log().startsWith(QStringLiteral("Please verify that the device is attached...\n\n")));
        // The set-up's eight lines, then the write and the read-back's six.
        QVERIFY(b.log().endsWith(QStringLiteral("Writing to pipe &H2 ...\nTransferred %1 bytes.\nWriting to pipe &H2 "
                                                "...\nTransferred 3 bytes.\nReading from pipe &H82 ...\nTransferred "
                                                "%2 bytes.\n")
                                     .arg(b.form.design().registerCount() + 2)
                                     .arg(b.form.design().registerCount() + 1)));
    }

    // Open with no board: the link's own reports, then the four boxes of the
    // write and read-back; the caption ends in two zeros.
    void openWithoutABoard_data()
    {
        QTest::addColumn<QString>("form");
        // Whether Open itself fills the handle box and handle indicator; QV440 and QV450 leave
        // that to the monitor's tick.
        QTest::addColumn<bool>("openShowsState");
        QTest::newRow("QV430") << "frmqv430" << true;
        QTest::newRow("QV420") << "frmqv420" << true;
        QTest::newRow("QV410") << "frmqv410" << true;
        QTest::newRow("QV440") << "frmqv440" << false;
        QTest::newRow("QV450") << "frmqv450" << false;
    }

    void openWithoutABoard()
    {
        QFETCH(QString, form);
        QFETCH(bool, openShowsState);
        Bench b(qPrintable(form), "none");
        b.click(QStringLiteral("cmdOpen"));
        // Nine boxes in all: the first from the link, the last four from the write and read-back;
        // the ones between are not checked.
        QCOMPARE(b.boxes.texts.size(), 9);
        QVERIFY(b.boxes.texts[0].startsWith(QStringLiteral("WriteGPIOPipe: KXU_GetDeviceInfo() failed:")));
        QCOMPARE(b.boxes.texts.mid(5), (QStringList{"Write GPIOPipe .. USB Not opened", "Write GPIOPipe .. USB Not opened",
                                                    "ReadPipe .. USB Not opened", kReplyError}));
        QCOMPARE(b.form.window()->windowTitle(), QStringLiteral("generic_usb - 00"));
        QVERIFY(!b.enabled(QStringLiteral("cmdOpen")));
        for (const char* name : {"cmdClose", "cmdWriteI2C", "cmdReadI2C"})
            QVERIFY(b.enabled(QLatin1String(name)));
        // With no board the refused read still decodes, leaving zero in the first byte box.
        QCOMPARE(b.text(QStringLiteral("DataSet1_Show")), QStringLiteral(" 0"));
        if (openShowsState) {
            QCOMPARE(b.text(QStringLiteral("txthDriver")), QStringLiteral("Not initialized"));
            QCOMPARE(b.fill(QStringLiteral("ShpHandleStatus")), kLightRed);
        } else {
            // Open leaves them to the link and then the monitor's next tick.
            b.form.tmrUSBcheck_Timer();
            QCOMPARE(b.text(QStringLiteral("txthDriver")), QStringLiteral("Not initialized"));
            QCOMPARE(b.fill(QStringLiteral("ShpHandleStatus")), kLightRed);
        }
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightRed);
    }

    void closeAfterAFailedOpen()
    {
        Bench b("frmqv430", "qv430");
        // Only the next KXU_InitWnd call fails, so Open fails while later calls behave normally.
        KXSIM_FailNext("KXU_InitWnd", KX_STATUS_IO_ERROR);
        b.click(QStringLiteral("cmdOpen"));
        QCOMPARE(UsbOpen, kFalse);
        QCOMPARE(b.text(QStringLiteral("cbNoc")), QStringLiteral("USB Board won't intialize"));
        b.boxes.texts.clear();
        b.click(QStringLiteral("cmdClose"));
        // Close with nothing open raises exactly one box and still resets the window to its closed
        // arrangement.
        QCOMPARE(b.boxes.texts, QStringList{"USB is already Closed"});
        QCOMPARE(b.form.window()->windowTitle(), QStringLiteral(" - no device"));
        // The exact case differs from the "Not initialized" written by the link and the monitor,
        // and these comparisons are case-sensitive.
        QCOMPARE(b.text(QStringLiteral("txthDriver")), QStringLiteral("Not Initialized"));
        QCOMPARE(b.fill(QStringLiteral("ShpHandleStatus")), kLightRed);
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightRed);
        QVERIFY(b.enabled(QStringLiteral("cmdOpen")));
        for (const char* name : {"cmdClose", "cmdWriteI2C", "cmdReadI2C"})
            QVERIFY(!b.enabled(QLatin1String(name)));
    }

    void openWhileOpen()
    {
        Bench b("frmqv450", "qv450");
        b.click(QStringLiteral("cmdOpen"));
        const std::int32_t driver = hDriver;
        b.get<LogBox>(QStringLiteral("txtLog"))->clear();
        // Overwritten so the second Open can be seen to reload the defaults: register 1 returns to
        // 0x02.
        b.form.RegImage[1] = 0x1F;
        b.form.cmdOpen_Click();
        QVERIFY(b.log().startsWith(QStringLiteral("Device is already Open\nWriting to pipe &H2 ...")));
        // The second Open keeps the same driver handle; it only logs the notice and writes again.
        QCOMPARE(hDriver, driver);
        QCOMPARE(b.form.RegImage[1], std::uint8_t(0x02));
        QVERIFY(b.enabled(QStringLiteral("cmdClose")));
    }

    // How many bit buttons can be pressed at load, after Open and after
    // Close, and the quirks of the lists.
    void enabling_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        // For QV430 the second Open enables 48 bit buttons, not the 64 of the first.
        QTest::addColumn<QList<int>>("counts");  // at load, after Open, after Close, after a second Open
        QTest::addColumn<QStringList>("afterOpen");   // "+name" enabled, "-name" disabled
        QTest::addColumn<QStringList>("afterClose");
        QTest::addColumn<QString>("captionOnly");  // a bit button without a toggle
        // Close leaves ISELR and ISELR2 enabled on QV430 while disabling the others listed.
        QTest::newRow("QV430") << "frmqv430" << "qv430" << QList<int>{64, 64, 28, 48}
                               << words("+cmdOLF +cmdISELR +Command2")
                               << words("-cmdOLF -cmdSR5L -cmdSR5M -cmdSR6L -cmdSR6M -CmdSR1L +cmdISELR +cmdISELR2")
                               << "Command2";
        QTest::newRow("QV440") << "frmqv440" << "qv440" << QList<int>{0, 10, 0, 10}
                               << words("-cmdOLF -CmdSR1L +cmdDCL") << words("-cmdDCL") << "cmdSR2H";
        QTest::newRow("QV420") << "frmqv420" << "qv420" << QList<int>{0, 6, 0, 6}
                               << words("+cmdDCL -cmdISEL2 -cmdEN2") << words("-cmdEN1") << "cmdSR1";
        QTest::newRow("QV410") << "frmqv410" << "qv410" << QList<int>{0, 11, 0, 11}
                               << words("+cmdISEL2 -cmdOTF") << words("-cmdISEL2") << "cmdOTF";
        QTest::newRow("QV450") << "frmqv450" << "qv450" << QList<int>{0, 32, 0, 32}
                               << words("+CMDSR1H +cmdRES") << words("-CMDSR1H") << "CMDSR1H";
    }

    void enabling()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, afterOpen);
        QFETCH(QStringList, afterClose);
        QFETCH(QString, captionOnly);
        Bench b(qPrintable(form), qPrintable(chip));
        // Each entry starts with "+" or "-", then the button name; the entry itself is the failure
        // message.
        const auto check = [&](const QStringList& states) {
            for (const QString& s : states)
                QVERIFY2(b.enabled(s.mid(1)) == (s[0] == QLatin1Char('+')), qPrintable(s));
        };
        QCOMPARE(b.enabledBitButtons(), counts[0]);
        b.click(QStringLiteral("cmdOpen"));
        QCOMPARE(b.enabledBitButtons(), counts[1]);
        check(afterOpen);
        // Taken before Close to show that Close leaves the Listen button as it was.
        const bool listening = b.enabled(QStringLiteral("cmdListen"));
        b.click(QStringLiteral("cmdClose"));
        QCOMPARE(b.enabledBitButtons(), counts[2]);
        check(afterClose);
        for (const char* name : {"cmdConfigIo", "cmdWriteIo", "cmdReadIo", "cmdWriteI2C", "cmdReadI2C", "cmdClose"})
            QVERIFY(!b.enabled(QLatin1String(name)));
        QCOMPARE(b.enabled(QStringLiteral("cmdListen")), listening);
        b.click(QStringLiteral("cmdOpen"));
        QCOMPARE(b.enabledBitButtons(), counts[3]);

        // A button without a toggle, now pressable, still does nothing.
        const auto image = b.form.RegImage;
        const QString caption = b.text(captionOnly);
        b.get<QPushButton>(captionOnly)->setEnabled(true);
        b.click(captionOnly);
        QCOMPARE(b.form.RegImage, image);
        QCOMPARE(b.text(captionOnly), caption);
    }

    // Listening: one read-back per tick while the board is attached, the
    // close arrangement while it is not, whatever the connection.
    void listening()
    {
        Bench b("frmqv430", "qv430");
        b.click(QStringLiteral("cmdListen"));
        QVERIFY(b.timer("tmrDetect")->isActive());
        QVERIFY(!b.enabled(QStringLiteral("cmdListen")));
        QVERIFY(b.enabled(QStringLiteral("cmdStopListen")));

        // Before any Open nothing is attached: no read-back, "Read I2C" goes.
        b.form.tmrDetect_Timer();
        QVERIFY(!b.enabled(QStringLiteral("cmdReadI2C")));
        QCOMPARE(b.sim.frames(), QStringList());
        QVERIFY(b.boxes.texts.isEmpty());

        b.form.cmdOpen_Click();
        b.sim.clearFrames();
        // The read-back adds four log lines, write and transferred, read and transferred, and two
        // frames, out and in.
        const int lines = b.log().count(QLatin1Char('\n'));
        // 0x44 is 68, the value expected in the third byte box after the tick.
        KXSIM_SetRegister(3, 0x44);
        b.form.tmrDetect_Timer();
        QCOMPARE(b.sim.frames().size(), 2);
        QCOMPARE(b.log().count(QLatin1Char('\n')), lines + 4);
        QCOMPARE(b.text(QStringLiteral("DataSet3_Show")), QStringLiteral(" 68"));
        QVERIFY(b.enabled(QStringLiteral("cmdClose")));

        // Unplugged with the connection open: Close is not available, Open is.
        KXSIM_Unplug();
        // The attach flag follows the unplug only later, so the test polls for it before ticking.
        QTRY_COMPARE_WITH_TIMEOUT(DeviceAttached, kFalse, test::kGenerousMs);
        b.form.tmrDetect_Timer();
        QVERIFY(!b.enabled(QStringLiteral("cmdClose")));
        QVERIFY(b.enabled(QStringLiteral("cmdOpen")));
        KXSIM_Plug("qv430");
        QTRY_COMPARE_WITH_TIMEOUT(DeviceAttached, kTrue, test::kGenerousMs);
        b.form.tmrDetect_Timer();
        QVERIFY(b.enabled(QStringLiteral("cmdClose")));

        // Close stops the timer but leaves the two buttons: Halted.
        b.click(QStringLiteral("cmdClose"));
        // Close stops the detect timer without restoring Listen; only Stop Listen brings it back.
        QVERIFY(!b.timer("tmrDetect")->isActive());
        QVERIFY(!b.enabled(QStringLiteral("cmdListen")));
        QVERIFY(b.enabled(QStringLiteral("cmdStopListen")));
        b.click(QStringLiteral("cmdStopListen"));
        QVERIFY(b.enabled(QStringLiteral("cmdListen")));
        QVERIFY(!b.enabled(QStringLiteral("cmdStopListen")));
    }

    // The monitor writes the handle box and both indicators every tick, and
    // a read-back every bit and byte box, changed or not: a control that
    // already shows the value must not repaint for it.
    void unchangedTicksRepaintNothing()
    {
        Bench b("frmqv450", "qv450");
        b.click(QStringLiteral("cmdOpen"));
        // The monitor timer is stopped so every tick comes from the lambda and none arrives while
        // paints are being recorded.
        b.timer("tmrUSBcheck")->stop();
        const auto tick = [&b] {
            b.form.tmrUSBcheck_Timer();
            b.form.cmdReadI2c_Click();
        };
        // The first tick and a forced repaint flush what Open left to paint before recording
        // starts.
        tick();
        // Whatever the open left to paint, painted now.
        b.form.window()->repaint();
        Repainted repainted(b.form.window());
        tick();
        tick();
        // The log paints the ticks' lines a frame later, and with that paint
        // every control whose repaint the ticks asked for has painted too.
        QTRY_VERIFY_WITH_TIMEOUT(repainted.logPaints > 0, test::kGenerousMs);
        // Joined so that a failure names every control that repainted.
        QCOMPARE(repainted.names.join(", "), QString());
        // The board gone, the indicators do change, and repaint.
        KXSIM_Unplug();
        tick();
        QTRY_VERIFY_WITH_TIMEOUT(repainted.names.contains(QStringLiteral("ShpAttach")), test::kGenerousMs);
    }

    // The monitor repaints the handle and both indicators from the attach
    // state on its own ticks, through an unplug and a replug.
    void indicatorsFollowTheBoard()
    {
        Bench b("frmqv440", "qv440");
        b.click(QStringLiteral("cmdOpen"));
        QVERIFY(b.timer("tmrUSBcheck")->isActive());
        KXSIM_Unplug();
        // The monitor's own timer must fire to notice the unplug, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(b.text(QStringLiteral("txthDriver")), QStringLiteral("Not initialized"), test::kGenerousMs);
        QCOMPARE(b.fill(QStringLiteral("ShpHandleStatus")), kLightRed);
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightRed);
        KXSIM_Plug("qv440");
        QTRY_COMPARE_WITH_TIMEOUT(b.fill(QStringLiteral("ShpHandleStatus")), kLightGreen, test::kGenerousMs);
        QCOMPARE(b.text(QStringLiteral("txthDriver")), HandleText(hDriver));
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightGreen);
        b.click(QStringLiteral("cmdClose"));
        QCOMPARE(b.text(QStringLiteral("txthDriver")), QStringLiteral("Not Initialized"));
        QVERIFY(!b.timer("tmrUSBcheck")->isActive());
    }

    // Listening while every reply is refused: boxes never pile up, though
    // the event loop turns while each waits for OK. Each box waits until a
    // tick of the monitor has come.
    void oneBoxAtATimeWhileListening()
    {
        Bench b("frmqv450", "qv450", true);
        b.click(QStringLiteral("cmdOpen"));
        QVERIFY(b.boxes.texts.isEmpty());
        // QV450 accepts only a count value of 0, so with 1 every listening read-back is refused
        // and raises kReplyError.
        KXSIM_SetCount(1);
        QSignalSpy ticks(b.timer("tmrUSBcheck"), &QTimer::timeout);
        qsizetype box = 0;
        qsizetype ticksWhenOpened = 0;
        // When a new box appears the current tick count is noted; the box closes only once a later
        // monitor tick has fired, keeping each box open across at least one tick.
        b.boxes.closeWhen = [&] {
            if (b.boxes.texts.size() != box) {
                box = b.boxes.texts.size();
                ticksWhenOpened = ticks.size();
            }
            return ticks.size() > ticksWhenOpened;
        };
        b.click(QStringLiteral("cmdListen"));
        // At least two boxes prove the listening went on past the first one.
        QTRY_VERIFY_WITH_TIMEOUT(b.boxes.texts.size() >= 2, test::kGenerousMs);
        b.click(QStringLiteral("cmdStopListen"));
        // However many ticks passed while a box was open, no second box opened on top of it.
        QCOMPARE(b.boxes.mostOpenAtOnce, 1);
        QVERIFY(b.boxes.texts.count(kReplyError) == b.boxes.texts.size());
    }

    // A click on "Read I2C" while the listening read-back's box waits runs
    // after it, not inside it.
    void aClickDuringAnExchangeWaitsForItsEnd()
    {
        Bench b("frmqv450", "qv450", true);
        b.click(QStringLiteral("cmdOpen"));
        KXSIM_SetCount(1);
        bool clickedInsideTheBox = false;
        // Runs while the first box is open; the click issued from here must not open its own box
        // at once.
        b.boxes.whileOpen = [&] {
            b.click(QStringLiteral("cmdReadI2C"));
            clickedInsideTheBox = b.boxes.mostOpenAtOnce > 0;
        };
        b.click(QStringLiteral("cmdReadI2C"));
        QVERIFY(clickedInsideTheBox);
        // Right after the first box closes only one box exists, so the click inside it had not yet
        // run its exchange.
        QCOMPARE(b.boxes.texts.size(), 1);
        // The queued click then runs its read and raises the second box on its own.
        QTRY_COMPARE_WITH_TIMEOUT(b.boxes.texts.size(), 2, test::kGenerousMs);
        QCOMPARE(b.boxes.mostOpenAtOnce, 1);
    }
};

QTEST_MAIN(TestPanelAtWork)
#include "tst_panel_at_work.moc"
