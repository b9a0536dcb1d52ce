// Moving frames over the bridge board's pipes, and the bridge's identify and
// set-up exchange, against the simulated board.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "bridge_setup.h"
#include "busy_guard.h"
#include "event_waits.h"
#include "fake_panel.h"
#include "generic_usb_lib.h"
#include "kdxsys.h"
#include "kx_sim.h"
#include "lnbapps.h"
#include "pipe_transfers.h"
#include "recorded_messages.h"
#include "sim_bench.h"

using namespace brelgo;

namespace {

// Takes the simulated board as an open would, without the open's own steps.
[[nodiscard]] bool attachBoard()
{
    // Fills the same globals an open would, so that the attach callback can find AttachCtx and set
    // DeviceAttached.
    FillEventTable(UsbEvents, DeviceAttach, DeviceDetach);
    UsbEvents.pUserData = &AttachCtx;
    UsbMatch = DeviceMatch{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 0, 0, 0};
    kdxsys::KXU_InitWnd(&hDriver, &UsbMatch, 1, &UsbEvents, 1, 0);
    // The attach is delivered only through event dispatch, which Yield gives a chance to run;
    // after ten rounds without it the function returns false and the calling test fails its
    // QVERIFY.
    for (int i = 0; i < 10 && !DeviceAttached; ++i)
        Yield();
    return DeviceAttached;
}

// Sets the pipe and length first because RedimXferBuf sizes XferBuf from XferLength; the copy then
// fills exactly that many bytes, e.g. {0x04, 0x01, 0x00} gives XferLength 3 and a three-byte
// buffer.
void frame(std::uint32_t pipe, std::vector<std::uint8_t> bytes)
{
    XferPipe = pipe;
    XferLength = static_cast<std::int32_t>(bytes.size());
    RedimXferBuf();
    std::ranges::copy(bytes, XferBuf.begin());
}

// The same set-up as frame, for a read: the buffer gets the requested length and its contents are
// left to ReadPipe.
void replyBuffer(std::uint32_t pipe, std::int32_t length)
{
    XferPipe = pipe;
    XferLength = length;
    RedimXferBuf();
}

// Ends every text with LF, the break the panel log reads back with, so lines({"a", "b"}) is
// "a\nb\n" and a final "" adds an empty line.
QString lines(std::initializer_list<const char*> texts)
{
    QString all;
    for (const char* t : texts)
        all += QLatin1String(t) + QLatin1Char('\n');
    return all;
}

}  // namespace

class TestPipeTransfers : public QObject {
    Q_OBJECT

private slots:
    void boardAbsentShowsOneBoxAndLogsNothing_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("box");
        QTest::newRow("write") << false << "Write GPIOPipe .. USB Not opened";
        QTest::newRow("read") << true << "ReadPipe .. USB Not opened";
    }

    void boardAbsentShowsOneBoxAndLogsNothing()
    {
        QFETCH(bool, read);
        QFETCH(QString, box);
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        // A value no transfer here would leave, to show that neither call touches LastStatus when
        // no board is attached.
        LastStatus = 0x1234;
        frame(2, {0x04, 0x01, 0x00});
        // No attachBoard in this test, so the call meets a closed link and stops at its box.
        read ? ReadPipe(panel) : WritePipe(panel);
        QCOMPARE(boxes.texts, QStringList{box});
        QCOMPARE(panel.logText(), QString());
        QCOMPARE(LastStatus, 0x1234u);
        QCOMPARE(bench.frames(), QStringList());
    }

    void goodWriteAndRead()
    {
        // The argument picks the simulated chip; the tests that pass none rely on the bench's
        // default.
        test::SimBench bench("qv430");
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        frame(2, {0x08, 0x10, 0x02, 0x20, 0x4C, 0x60, 0x82, 0xA0, 0xCC, 0xE0});
        WritePipe(panel);
        frame(2, {0x08, 0x11, 0x00});
        WritePipe(panel);
        replyBuffer(0x82, 9);
        ReadPipe(panel);
        QCOMPARE(panel.logText(), lines({"Writing to pipe &H2 ...", "Transferred 10 bytes.", "Writing to pipe &H2 ...",
                                         "Transferred 3 bytes.", "Reading from pipe &H82 ...", "Transferred 9 bytes."}));
        QCOMPARE(XferDone, 9u);
        // The expected bytes are the simulated chip's answer to the read request, not a copy of
        // the first frame.
        QCOMPARE(XferBuf, (std::vector<std::uint8_t>{0x08, 0x00, 0x20, 0x4C, 0x60, 0x80, 0xA0, 0xCC, 0xE0}));
        QCOMPARE(bench.frames().first(), QStringLiteral("OUT 02: 08 10 02 20 4C 60 82 A0 CC E0"));
        QVERIFY(boxes.texts.isEmpty());
        // After the transfers Pipes holds the four pipes of the active setting and hDevice the
        // handle that the attach callback stored.
        QCOMPARE(Pipes.size(), 4u);
        QCOMPARE(hDevice, AttachCtx.DeviceHandle);
    }

    void shortReadLeavesTheRestZero()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        frame(2, {0x04, 0x01, 0x00});
        WritePipe(panel);
        // The next reply is cut to two bytes, although five are asked for.
        KXSIM_SetReplyLength(2);
        replyBuffer(0x82, 5);
        std::ranges::fill(XferBuf, 0xEE);  // what a caller forgot to clear would show
        // Resized at the same length; the zeros expected below show that the 0xEE bytes are not in
        // the result.
        RedimXferBuf();
        ReadPipe(panel);
        QCOMPARE(XferDone, 2u);
        QCOMPARE(XferBuf, (std::vector<std::uint8_t>{0x04, 0x00, 0, 0, 0}));
        QVERIFY(panel.logText().endsWith(lines({"Reading from pipe &H82 ...", "Transferred 2 bytes."})));
    }

    void zeroLength()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        // An empty frame is still sent: it logs a zero-byte transfer and leaves a frames-log line
        // with no bytes after the pipe.
        frame(2, {});
        WritePipe(panel);
        QCOMPARE(LastStatus, 0u);
        QCOMPARE(panel.logText(), lines({"Writing to pipe &H2 ...", "Transferred 0 bytes."}));
        QCOMPARE(bench.frames(), QStringList{"OUT 02:"});
    }

    // A failed transfer adds exactly two lines; statuses with the top bit
    // set show all eight digits, others none of their leading zeros.
    void failedTransfer_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<uint>("status");
        QTest::addColumn<QString>("log");
        QTest::newRow("write, top bit") << false << uint(KX_STATUS_IO_ERROR)
                                        << lines({"WritePipe: KXU_Transfer() failed: error &H80000004 (Input/output "
                                                  "error on the USB)",
                                                  "Write Pipe failed"});
        QTest::newRow("read, small status") << true << uint(KX_STATUS_INVALID_PIPE)
                                            << lines({"ReadPipe: KXU_Transfer() failed: error &H3 (The pipe does not "
                                                      "exist on the active interface)",
                                                      "Read Pipe failed"});
        QTest::newRow("read, time-out") << true << uint(KX_STATUS_TIMEOUT)
                                        << lines({"ReadPipe: KXU_Transfer() failed: error &H80000001 (The transfer "
                                                  "timed out)",
                                                  "Read Pipe failed"});
    }

    void failedTransfer()
    {
        QFETCH(bool, read);
        QFETCH(uint, status);
        QFETCH(QString, log);
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        KXSIM_FailNext("KXU_Transfer", status);
        read ? replyBuffer(0x82, 5) : frame(2, {0x04, 0x01, 0x00});
        read ? ReadPipe(panel) : WritePipe(panel);
        QCOMPARE(panel.logText(), log);
        // The failing status is kept in LastStatus and reported only in the log, never as a box.
        QCOMPARE(LastStatus, status);
        QVERIFY(boxes.texts.isEmpty());
        // A failed read leaves the buffer at its requested length with every byte zero.
        if (read)
            QCOMPARE(XferBuf, std::vector<std::uint8_t>(5, 0));
    }

    void deviceInformationRefused()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        KXSIM_FailNext("KXU_GetDeviceInfo", KX_STATUS_NO_DEVICE);
        frame(2, {0x04, 0x01, 0x00});
        WritePipe(panel);
        // The write side logs the failure as two lines and then an empty one.
        QCOMPARE(panel.logText(), lines({"WritePipe: KXU_GetDeviceInfo() failed:",
                                         "error &H80000002 (The device is not connected)", ""}));
        KXSIM_FailNext("KXU_GetDeviceInfo", KX_STATUS_NO_DEVICE);
        replyBuffer(0x82, 5);
        ReadPipe(panel);
        // The read side shows the same failure as a box instead, whose text keeps CRLF breaks.
        QCOMPARE(boxes.texts, QStringList{"ReadPipe: KXU_GetDeviceInfo() failed:\r\nerror &H80000002 (The device is "
                                          "not connected)\r\n"});
        QCOMPARE(LastStatus, KX_STATUS_NO_DEVICE);
        // Neither call reaches KXU_Transfer, so no frame moves.
        QCOMPARE(bench.frames(), QStringList());
    }

    void aSettingWithoutPipesMovesNothing()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        // Setting 1 of interface 0 has no pipes, so neither transfer below finds one.
        QCOMPARE(kdxsys::KXU_SetInterface(AttachCtx.DeviceHandle, 0, 1), KX_SUCCESS);
        const auto pipesBefore = Pipes.size();
        // A sentinel, to show that a call which finds no pipe leaves XferDone as it was.
        XferDone = 77;
        frame(2, {0x04, 0x01, 0x00});
        WritePipe(panel);
        replyBuffer(0x82, 5);
        ReadPipe(panel);
        QCOMPARE(panel.logText(), lines({"Write Pipe failed", "Read Pipe failed"}));
        QCOMPARE(LastStatus, 0u);
        QCOMPARE(XferDone, 77u);
        QCOMPARE(Pipes.size(), pipesBefore);
        QCOMPARE(bench.frames(), QStringList());
    }

    // A click that reaches the yield inside a write waits until the write's
    // own frame has gone out.
    void aClickDuringTheWritesYieldWaits()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        bool clicked = false;
        // The zero-delay timer fires from the event loop that the write's yield runs, so the click
        // arrives while the outer WritePipe is still in progress.
        QTimer::singleShot(0, panel.status, [&] {
            panel.status->setEnabled(true);
            RunClick(panel.status, [&] {
                clicked = true;
                frame(2, {0x04, 0x01, 0x00});
                WritePipe(panel);
            });
        });
        frame(2, {0x04, 0x00, 0x02, 0x20, 0x48, 0x60});
        WritePipe(panel);
        // The outer write has returned with only its own frame sent; the click's handler is still
        // waiting.
        QVERIFY(!clicked);
        QCOMPARE(bench.frames(), QStringList{"OUT 02: 04 00 02 20 48 60"});
        // QTRY spins the event loop until the waiting handler runs and sends its frame second.
        QTRY_VERIFY_WITH_TIMEOUT(clicked, test::kGenerousMs);
        QCOMPARE(bench.frames(), (QStringList{"OUT 02: 04 00 02 20 48 60", "OUT 02: 04 01 00"}));
    }

    // Byte 5 of the identify reply decides the mode and whether the set-up
    // frames follow.
    void bridgeSetup_data()
    {
        QTest::addColumn<int>("byte5");  // -1: the reply ends before byte 5; -2: no reply
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("setUp");
        // By the rows: 0x00 gives mode 1 with the set-up frames, 0x02 mode 2 and any other byte
        // mode 0, both without them; a short or missing reply is handled like 0x00.
        QTest::newRow("0x00") << 0x00 << 1 << true;
        QTest::newRow("0x02") << 0x02 << 2 << false;
        QTest::newRow("0x01") << 0x01 << 0 << false;
        QTest::newRow("0xFF") << 0xFF << 0 << false;
        QTest::newRow("short reply") << -1 << 1 << true;
        QTest::newRow("no reply") << -2 << 1 << true;
    }

    void bridgeSetup()
    {
        QFETCH(int, byte5);
        QFETCH(int, mode);
        QFETCH(bool, setUp);
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        QVERIFY(attachBoard());
        // -2 drops the reply entirely; any other value goes to the simulator as the byte 5 to
        // answer with, -1 making the reply end before it.
        if (byte5 == -2)
            KXSIM_DropNextReply();
        else
            KXSIM_SetMode(byte5);
        // Not a mode that init_serial sets, so the comparison shows that it wrote BridgeMode in
        // every row.
        BridgeMode = 7;
        init_serial(panel);
        QCOMPARE(BridgeMode, mode);
        QStringList expected{"OUT 01: FF 00 FF FF 02"};
        QStringList seen = bench.frames();
        // The identify reply's bytes vary with the row, so its frames-log line is checked only by
        // prefix and then removed; a dropped reply leaves no IN line.
        if (byte5 != -2) {
            QVERIFY(seen.size() >= 2 && seen[1].startsWith(QStringLiteral("IN 81:")));
            seen.removeAt(1);
        }
        if (setUp)
            expected << "OUT 01: 00 10 40" << "OUT 02: 00 10";
        QCOMPARE(seen, expected);
        QVERIFY(boxes.texts.isEmpty());
    }

    // With no board every pipe call shows its box and logs nothing: the identify write, its read,
    // then both set-up writes, since a missing reply is handled like mode 1.
    void bridgeSetupWithoutABoard()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        init_serial(panel);
        QCOMPARE(boxes.texts, (QStringList{"Write GPIOPipe .. USB Not opened", "ReadPipe .. USB Not opened",
                                           "Write GPIOPipe .. USB Not opened", "Write GPIOPipe .. USB Not opened"}));
        QCOMPARE(BridgeMode, 1);
        QCOMPARE(panel.logText(), QString());
    }
};

QTEST_MAIN(TestPipeTransfers)
#include "tst_pipe_transfers.moc"
