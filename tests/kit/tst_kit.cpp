// The driver kit's contract over its simulated bridge board: handles,
// statuses, records, events delivered only by dispatch, and the board's
// answers on every pipe.
#include <poll.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <utility>
#include <vector>

#include "bridge_board.h"
#include "kx_sim.h"
#include "kit_events.h"
#include "kx_utils.h"

namespace {

using Seen = brelgo::test::SeenEvent;
using Recorder = brelgo::test::EventRecorder;

// Polls the kit's event descriptor with a zero timeout: true only when an event is waiting now,
// and the call never blocks or dispatches anything.
bool eventsPending()
{
    pollfd fd{KXU_GetEventDescriptor(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}

// Two upper-case hex digits per byte joined by spaces, e.g. {0x04, 0x0A} gives "04 0A"; an empty
// vector gives "".
QString hex(const std::vector<std::uint8_t>& bytes)
{
    QStringList parts;
    for (const std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class TestKit : public QObject {
    Q_OBJECT

    Recorder recorder;
    // The recorder is the user data, so the attach and detach callbacks append each event, with
    // its device and thread, to recorder.seen.
    KxEventTable events{Recorder::attach, Recorder::detach, nullptr, &recorder};
    // The remaining fields are zero; otherDevicesAreNotReported shows that another product, or 3
    // in the fifth field, keeps the board from being reported.
    KxDeviceMatch bridge{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 0, 0, 0};
    // Zero until a test starts the kit; cleanup releases whatever it holds.
    KX_HANDLE driver = 0;

    // Opens the kit and takes the plugged board; returns its device handle.
    KX_HANDLE openBoard()
    {
        // Returns 0 when the kit refuses to start or no attach was dispatched; otherwise the
        // device of the newest event, which after this one dispatch is the board's attach.
        if (KXU_Init(&driver, &bridge, 1, &events, 1) != KX_SUCCESS)
            return 0;
        KXU_DispatchEvents();
        return recorder.seen.empty() ? 0 : recorder.seen.back().device;
    }

    // One write of frame on pipe, then the board's answer on the matching IN pipe.
    std::vector<std::uint8_t> exchange(KX_HANDLE device, uint32_t pipe, std::vector<std::uint8_t> frame,
                                       uint32_t replyLength)
    {
        // Each stage returns an empty vector on failure, so an empty result can mean a failed
        // write, a failed read or an empty reply.
        uint32_t done = 0;
        if (KXU_Transfer(device, pipe, 0, 0, frame.data(), uint32_t(frame.size()), &done, nullptr, 1000) !=
            KX_SUCCESS)
            return {};
        std::vector<std::uint8_t> reply(replyLength);
        if (replyLength == 0)
            return reply;
        // The IN pipe is the OUT pipe with bit 7 set, 2 becoming 0x82, and the direction argument
        // 1 must agree with it, as transferArguments shows.
        if (KXU_Transfer(device, pipe | 0x80, 1, 0, reply.data(), replyLength, &done, nullptr, 1000) != KX_SUCCESS)
            return {};
        // Trimmed to the bytes the board sent, which can be fewer than asked for.
        reply.resize(done);
        return reply;
    }

private slots:
    void init()
    {
        // Each test starts with a fresh simulated board and an empty recorder, so no event or
        // injected failure carries over.
        QCOMPARE(KXSIM_Reset(), 0);
        recorder = Recorder{};
        driver = 0;
    }

    void cleanup()
    {
        // Releasing the kit handle can report boards still held; the dispatch then drains whatever
        // else is queued.
        KXU_Uninit(driver);
        KXU_DispatchEvents();
    }

    void statusTexts_data()
    {
        QTest::addColumn<uint>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << uint(KX_SUCCESS) << "The operation completed successfully";
        QTest::newRow("handle") << uint(KX_STATUS_INVALID_HANDLE) << "The handle is not valid";
        QTest::newRow("time-out") << uint(KX_STATUS_TIMEOUT) << "The transfer timed out";
        QTest::newRow("no device") << uint(KX_STATUS_NO_DEVICE) << "The device is not connected";
        QTest::newRow("descriptors") << uint(KX_STATUS_BAD_DESCRIPTORS)
                                     << "The device's descriptors are cut short or inconsistent";
        // A status the kit does not know has no text: length 0 and an empty string.
        QTest::newRow("unknown") << 0x12345678u << "";
    }

    void statusTexts()
    {
        QFETCH(uint, status);
        QFETCH(QString, text);
        char buffer[64];
        // Filled with 'x' so that the comparison fails unless the kit writes a terminator after
        // the text.
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(KXU_GetStatusText(status, buffer, sizeof buffer), uint32_t(text.size()));
        QCOMPARE(QString::fromLatin1(buffer), text);
        // The last byte is zero too, so the kit clears the buffer past the text as well.
        QCOMPARE(buffer[sizeof buffer - 1], '\0');
    }

    void statusTextIsCutToTheBuffer()
    {
        char buffer[8];
        // The return is the full text's length, 27, although only seven characters and the
        // terminator fit.
        QCOMPARE(KXU_GetStatusText(KX_STATUS_NO_DEVICE, buffer, sizeof buffer), 27u);
        QCOMPARE(QByteArray(buffer), QByteArray("The dev"));
    }

    void initRefusesBadArguments()
    {
        KX_HANDLE h = 99;
        QCOMPARE(KXU_Init(nullptr, &bridge, 1, &events, 1), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_Init(&h, nullptr, 1, &events, 1), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_Init(&h, &bridge, 0, &events, 1), KX_STATUS_INVALID_PARAMETER);
        // After the refused calls h is 0, not the 99 it started with.
        QCOMPARE(h, 0u);
        QCOMPARE(KXSIM_FailNext("KXU_InitWnd", 0x80000099u), 0);
        // An injected failure answers with the given status and also leaves the handle at 0.
        QCOMPARE(KXU_InitWnd(&h, &bridge, 1, &events, 1, 42), 0x80000099u);
        QCOMPARE(h, 0u);
        QCOMPARE(KXU_InitWnd(&driver, &bridge, 1, &events, 1, 42), KX_SUCCESS);  // only the next call fails
    }

    // A board already plugged in is reported by the caller's own dispatch,
    // on the caller's thread, never from inside the kit's calls.
    void boardPresentAtInitIsReportedByDispatch()
    {
        QCOMPARE(KXU_InitWnd(&driver, &bridge, 1, &events, 1, 0), KX_SUCCESS);
        QVERIFY(driver != 0);
        // Starting reports nothing by itself; the attach only waits behind the event descriptor.
        QVERIFY(recorder.seen.empty());
        QVERIFY(eventsPending());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QVERIFY(!eventsPending());
        QCOMPARE(recorder.seen.size(), 1u);
        QVERIFY(recorder.seen[0].attach);
        QCOMPARE(recorder.seen[0].thread, QThread::currentThreadId());
        // Device handles are distinct from the kit handle.
        QVERIFY(recorder.seen[0].device != driver);
        // Bytes 8 to 11 of a USB device descriptor are idVendor and idProduct, low byte first.
        QCOMPARE(recorder.descriptor[8] | recorder.descriptor[9] << 8, int(BRIDGE_VENDOR_ID));
        QCOMPARE(recorder.descriptor[10] | recorder.descriptor[11] << 8, int(BRIDGE_PRODUCT_ID));
        // A dispatched event is delivered once only.
        QCOMPARE(KXU_DispatchEvents(), 0u);
    }

    void otherDevicesAreNotReported()
    {
        KxDeviceMatch other{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID + 1, 0, 0, 0, 0, 0};
        KxDeviceMatch wrongClass{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 3, 0, 0};
        // Each match gets its own kit handle, released before the next one starts.
        for (KxDeviceMatch* match : {&other, &wrongClass}) {
            KX_HANDLE h = 0;
            QCOMPARE(KXU_Init(&h, match, 1, &events, 1), KX_SUCCESS);
            KXU_DispatchEvents();
            QVERIFY(recorder.seen.empty());
            KXU_Uninit(h);
        }
    }

    void deviceRecord()
    {
        const KX_HANDLE device = openBoard();
        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(device, &record), KX_SUCCESS);
        QCOMPARE(record->DeviceDescriptor[8] | record->DeviceDescriptor[9] << 8, int(BRIDGE_VENDOR_ID));
        QCOMPARE(record->DeviceDescriptor[10] | record->DeviceDescriptor[11] << 8, int(BRIDGE_PRODUCT_ID));
        QVERIFY(record->pActiveInterface);
        const KxAltSetting* alt = record->pActiveInterface->pActiveAltSetting;
        QVERIFY(alt);
        // Byte 4 of a USB interface descriptor is bNumEndpoints, here the four pipes listed below.
        QCOMPARE(alt->InterfaceDescriptor[4], uint8_t(4));
        std::vector<uint32_t> pipes;
        for (int i = 0; i < alt->InterfaceDescriptor[4]; ++i)
            pipes.push_back(alt->pPipes[i].PipeNum);
        QCOMPARE(pipes, (std::vector<uint32_t>{0x01, 0x81, 0x02, 0x82}));
        QCOMPARE(alt->pPipes[3].PipeType, 2u);

        // Setting 1 has no endpoints; the record is changed in place, so the pointer taken before
        // the switch sees the new setting, and switching back restores the very same setting
        // object.
        QCOMPARE(KXU_SetInterface(device, 0, 1), KX_SUCCESS);
        QCOMPARE(record->pActiveInterface->pActiveAltSetting->InterfaceDescriptor[4], uint8_t(0));
        QCOMPARE(KXU_SetInterface(device, 0, 0), KX_SUCCESS);
        QCOMPARE(record->pActiveInterface->pActiveAltSetting, alt);
        // Only settings 0 and 1 of interface 0 exist; any other pair is refused.
        QCOMPARE(KXU_SetInterface(device, 0, 2), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_SetInterface(device, 1, 0), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_GetDeviceInfo(device, nullptr), KX_STATUS_INVALID_PARAMETER);
    }

    // Unplugged: gone at once for transfers, forgotten once the detach has
    // been dispatched; plugged again: a new attach with a new handle.
    void unplugAndReplug()
    {
        const KX_HANDLE first = openBoard();
        QVERIFY(first);
        QCOMPARE(KXSIM_Unplug(), 0);
        // Right after the unplug the handle is still known but transfers fail with NO_DEVICE; once
        // the detach has been dispatched the handle itself is unknown.
        uint32_t done = 0;
        QCOMPARE(KXU_Transfer(first, 2, 0, 0, nullptr, 0, &done, nullptr, 1000), KX_STATUS_NO_DEVICE);
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QVERIFY(!recorder.seen.back().attach);
        QCOMPARE(recorder.seen.back().device, first);
        QCOMPARE(KXU_Transfer(first, 2, 0, 0, nullptr, 0, &done, nullptr, 1000), KX_STATUS_INVALID_HANDLE);

        // The new board is seen only through dispatch, and its attach carries a fresh handle.
        QCOMPARE(KXSIM_Plug("qv430"), 0);
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QVERIFY(recorder.seen.back().attach);
        QVERIFY(recorder.seen.back().device != first);
        QCOMPARE(KXU_GetDeviceInfo(first, nullptr), KX_STATUS_INVALID_PARAMETER);  // argument checked first
        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(first, &record), KX_STATUS_INVALID_HANDLE);
    }

    void aBoardThatComesAndGoesBeforeDispatchIsNotReported()
    {
        QCOMPARE(KXU_Init(&driver, &bridge, 1, &events, 1), KX_SUCCESS);
        QCOMPARE(KXSIM_Unplug(), 0);
        KXU_DispatchEvents();
        // The attach and the detach were both queued before the one dispatch, and the board is
        // never reported at all.
        QVERIFY(recorder.seen.empty());
    }

    void aRefusedDeviceIsReleased()
    {
        // The attach callback refuses the device; its handle is still reported, but the kit drops
        // it at once.
        recorder.accept = false;
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(device, &record), KX_STATUS_INVALID_HANDLE);
        KXSIM_Unplug();
        KXU_DispatchEvents();
        // Only the attach is in seen.
        QCOMPARE(recorder.seen.size(), 1u);  // no detach for a device never taken
    }

    void uninitStopsEveryEvent()
    {
        QCOMPARE(KXU_Init(&driver, &bridge, 1, &events, 1), KX_SUCCESS);
        // Released before the first dispatch: the queued attach is dropped, and later plugs and
        // unplugs go unreported too.
        KXU_Uninit(driver);
        KXU_DispatchEvents();
        KXSIM_Unplug();
        KXSIM_Plug("qv450");
        KXU_DispatchEvents();
        QVERIFY(recorder.seen.empty());
        QCOMPARE(KXU_UninitWnd(driver), KX_STATUS_INVALID_HANDLE);  // a second release is harmless
        KXU_Uninit(driver);
        // Also with a handle the kit never gave out.
        KXU_Uninit(12345);
    }

    // Releasing the kit handle tells the caller, before it returns, that
    // every board it still holds is gone: once each, never a board it refused
    // or already heard leave.
    void uninitReportsTheBoardsStillHeld_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("detachesAtRelease");
        QTest::newRow("held") << "held" << 1;
        QTest::newRow("refused") << "refused" << 0;
        QTest::newRow("left, heard") << "left, heard" << 0;
        QTest::newRow("left, not yet dispatched") << "left, not yet dispatched" << 1;
        QTest::newRow("attach not yet dispatched") << "attach not yet dispatched" << 0;
    }

    void uninitReportsTheBoardsStillHeld()
    {
        QFETCH(QString, before);
        QFETCH(int, detachesAtRelease);
        // Each row brings the board into one state before the kit handle is released: taken,
        // refused, unplugged with the detach heard or still queued, or with the attach never
        // dispatched.
        recorder.accept = before != "refused";
        QCOMPARE(KXU_Init(&driver, &bridge, 1, &events, 1), KX_SUCCESS);
        if (before != "attach not yet dispatched")
            KXU_DispatchEvents();
        if (before.startsWith("left"))
            KXSIM_Unplug();
        if (before == "left, heard")
            KXU_DispatchEvents();
        const auto seenBefore = recorder.seen.size();

        // driver is zeroed so that cleanup does not release the same handle again.
        KXU_Uninit(std::exchange(driver, 0));
        // The detaches come from inside KXU_Uninit, on this thread; e.g. "left, not yet
        // dispatched" gives 1, because the queued detach is delivered at release rather than by a
        // dispatch.
        QCOMPARE(recorder.seen.size() - seenBefore, std::size_t(detachesAtRelease));
        for (auto i = seenBefore; i < recorder.seen.size(); ++i) {
            QVERIFY(!recorder.seen[i].attach);
            QCOMPARE(recorder.seen[i].device, recorder.seen[0].device);
            QCOMPARE(recorder.seen[i].thread, QThread::currentThreadId());
        }
        // A later dispatch adds nothing, so no detach is delivered twice.
        KXU_DispatchEvents();
        QCOMPARE(recorder.seen.size() - seenBefore, std::size_t(detachesAtRelease));
    }

    void invalidHandles_data()
    {
        QTest::addColumn<bool>("driverHandle");
        QTest::addColumn<uint>("handle");
        QTest::newRow("zero") << false << 0u;
        // A value that no call has given out.
        QTest::newRow("never given") << false << 4000000u;
        QTest::newRow("a kit handle") << true << 0u;
    }

    void invalidHandles()
    {
        QFETCH(bool, driverHandle);
        QFETCH(uint, handle);
        openBoard();
        // Taken after openBoard, so the row checks that device calls refuse the kit handle as
        // well.
        if (driverHandle)
            handle = driver;
        const KxDeviceRecord* record = nullptr;
        uint8_t byte = 0;
        uint32_t done = 7;
        QCOMPARE(KXU_SetInterface(handle, 0, 0), KX_STATUS_INVALID_HANDLE);
        QCOMPARE(KXU_GetDeviceInfo(handle, &record), KX_STATUS_INVALID_HANDLE);
        QCOMPARE(KXU_Transfer(handle, 2, 0, 0, &byte, 1, &done, nullptr, 1000), KX_STATUS_INVALID_HANDLE);
        // done is cleared even when the handle is refused.
        QCOMPARE(done, 0u);
        QCOMPARE(KXU_ResetDevice(handle, 0), KX_STATUS_INVALID_HANDLE);
    }

    void transferArguments()
    {
        const KX_HANDLE device = openBoard();
        uint8_t byte = 0;
        uint32_t done = 0;
        // Pipe 3 is not on the active interface.
        QCOMPARE(KXU_Transfer(device, 3, 0, 0, &byte, 1, &done, nullptr, 1000), KX_STATUS_INVALID_PIPE);
        // The direction argument must match the pipe's IN bit, both ways round.
        QCOMPARE(KXU_Transfer(device, 0x82, 0, 0, &byte, 1, &done, nullptr, 1000), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_Transfer(device, 2, 1, 0, &byte, 1, &done, nullptr, 1000), KX_STATUS_INVALID_PARAMETER);
        // A null buffer with a nonzero length and a null count are refused; a non-null eighth
        // argument gets NOT_SUPPORTED.
        QCOMPARE(KXU_Transfer(device, 2, 0, 0, nullptr, 1, &done, nullptr, 1000), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_Transfer(device, 2, 0, 0, &byte, 1, nullptr, nullptr, 1000), KX_STATUS_INVALID_PARAMETER);
        QCOMPARE(KXU_Transfer(device, 2, 0, 0, &byte, 1, &done, &byte, 1000), KX_STATUS_NOT_SUPPORTED);
        // A null buffer is accepted when the length is 0, and nothing moves.
        QCOMPARE(KXU_Transfer(device, 2, 0, 0, nullptr, 0, &done, nullptr, 1000), KX_SUCCESS);
        QCOMPARE(done, 0u);
        QCOMPARE(KXU_ResetDevice(device, 0), KX_SUCCESS);
    }

    // The bridge and the chip answer as the program expects, and every frame
    // moved lands in the frames log.
    void framesOnEveryPipe()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("frames.txt"));
        // The simulator reads these variables when it resets, so they are set only for this reset
        // and cleared before the next test's init resets it again.
        qputenv("KX_SIM_FRAMES", log.toLocal8Bit());
        qputenv("KX_SIM_MODE", "0x02");
        KXSIM_Reset();
        qunsetenv("KX_SIM_FRAMES");
        qunsetenv("KX_SIM_MODE");
        // KX_SIM_MODE 0x02 makes byte 5 of the identify reply 0x02, as checked below.
        const KX_HANDLE device = openBoard();

        const auto identify = exchange(device, 1, {0xFF, 0x00, 0xFF, 0xFF, 0x02}, 25);
        QCOMPARE(identify.size(), 25u);
        QCOMPARE(identify[5], uint8_t(0x02));
        // A reply length of 0 sends the frame only; the frames log below shows that it moved.
        QCOMPARE(exchange(device, 1, {0x00, 0x10, 0x40}, 0).size(), 0u);
        QCOMPARE(exchange(device, 2, {0x00, 0x10}, 0).size(), 0u);
        QCOMPARE(exchange(device, 2, {0x04, 0x00, 0x02, 0x20, 0x48, 0x60}, 0).size(), 0u);
        // OLF is the chip's own fault bit: the write does not set it.
        QCOMPARE(hex(exchange(device, 2, {0x04, 0x01, 0x00}, 5)), QStringLiteral("04 00 20 48 60"));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty piece after the final LF.
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{
                            "OUT 01: FF 00 FF FF 02",
                            "IN 81: 4B 42 52 01 03 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                            "OUT 01: 00 10 40",
                            "OUT 02: 00 10",
                            "OUT 02: 04 00 02 20 48 60",
                            "OUT 02: 04 01 00",
                            "IN 82: 04 00 20 48 60",
                        }));
    }

    // The read reply's count byte is what each chip's panel accepts, unless
    // told otherwise.
    void countByte_data()
    {
        QTest::addColumn<QString>("chip");
        // -1 leaves each chip's own count; 0 and 1 make the simulator answer n and n+1, as the row
        // names give.
        QTest::addColumn<int>("plusOne");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("count");
        QTest::newRow("qv430 n") << "qv430" << -1 << "08 11 00" << 8;
        QTest::newRow("qv440 n+1") << "qv440" << -1 << "04 11 00" << 5;
        QTest::newRow("qv420 n+1") << "qv420" << -1 << "02 11 00" << 3;
        QTest::newRow("qv410 n+1") << "qv410" << -1 << "02 11 00" << 3;
        QTest::newRow("qv450 n") << "qv450" << -1 << "04 01 00" << 4;
        QTest::newRow("qv450 told n+1") << "qv450" << 1 << "04 01 00" << 5;
        QTest::newRow("qv440 told n") << "qv440" << 0 << "04 11 00" << 4;
        // The qv450, asked with the request the qv440 rows use, answers with a count byte of 0.
        QTest::newRow("another address") << "qv450" << -1 << "04 11 00" << 0;
    }

    void countByte()
    {
        QFETCH(QString, chip);
        QFETCH(int, plusOne);
        QFETCH(QString, request);
        QFETCH(int, count);
        QCOMPARE(KXSIM_Plug(qPrintable(chip)), 0);
        QCOMPARE(KXSIM_SetCount(plusOne), 0);
        const KX_HANDLE device = openBoard();
        std::vector<uint8_t> frame;
        // Parses the row's hex text, so "08 11 00" becomes {0x08, 0x11, 0x00}.
        for (const QString& b : request.split(QLatin1Char(' ')))
            frame.push_back(uint8_t(b.toUInt(nullptr, 16)));
        // Asks for nine bytes; the reply may be shorter, and an empty one means the exchange
        // failed.
        const auto reply = exchange(device, 2, frame, 9);
        QVERIFY(!reply.empty());
        QCOMPARE(int(reply[0]), count);
    }

    // A data byte goes to the register its select bits name, wherever it
    // stands in the frame; the chip's fault bits ignore writes.
    void chipRegisters()
    {
        KXSIM_Plug("qv430");
        const KX_HANDLE device = openBoard();
        exchange(device, 2, {0x03, 0x10, 0x4C, 0x1F, 0xE5}, 0);  // SR3, SR1 with every flag, SR8
        QCOMPARE(KXSIM_GetRegister(3), 0x4C);
        QCOMPARE(KXSIM_GetRegister(1), 0x00);
        QCOMPARE(KXSIM_GetRegister(8), 0xE5);
        QCOMPARE(KXSIM_GetRegister(2), 0x20);  // untouched since power-on
        // Sets status bits from the simulator's side, which a frame written over the pipe cannot
        // do.
        QCOMPARE(KXSIM_SetStatusBits(1, 0x02, 1), 0);
        QCOMPARE(KXSIM_SetStatusBits(5, 0x10, 1), 0);
        // The readback is the count byte followed by eight registers, which include the bits just
        // set.
        QCOMPARE(hex(exchange(device, 2, {0x08, 0x11, 0x00}, 9)), QStringLiteral("08 02 20 4C 60 90 A0 C0 E5"));
        exchange(device, 2, {0x01, 0x10, 0x00}, 0);  // writing SR1 leaves its OLF set
        QCOMPARE(KXSIM_GetRegister(1), 0x02);
        // Register 9 is refused with -1.
        QCOMPARE(KXSIM_SetStatusBits(9, 1, 1), -1);

        // The first kit handle is released; openBoard then starts a new one in driver, which
        // cleanup releases.
        KXU_Uninit(driver);
        KXSIM_Plug("qv420");
        const KX_HANDLE two = openBoard();
        exchange(two, 2, {0x02, 0x10, 0x02, 0xDC}, 0);
        // The qv420's count byte is 3, the n+1 that countByte gives this chip.
        QCOMPARE(hex(exchange(two, 2, {0x02, 0x11, 0x00}, 3)), QStringLiteral("03 02 DC"));
    }

    void injectedFailures()
    {
        const KX_HANDLE device = openBoard();
        std::vector<uint8_t> reply(5);
        uint32_t done = 9;
        exchange(device, 2, {0x04, 0x01, 0x00}, 0);
        // The next read times out and reports zero bytes.
        QCOMPARE(KXSIM_DropNextReply(), 0);
        QCOMPARE(KXU_Transfer(device, 0x82, 1, 0, reply.data(), 5, &done, nullptr, 1000), KX_STATUS_TIMEOUT);
        QCOMPARE(done, 0u);

        exchange(device, 2, {0x04, 0x01, 0x00}, 0);
        // The next reply is cut to three bytes; the board then holds nothing more, so the second
        // read times out.
        QCOMPARE(KXSIM_SetReplyLength(3), 0);
        QCOMPARE(KXU_Transfer(device, 0x82, 1, 0, reply.data(), 5, &done, nullptr, 1000), KX_SUCCESS);
        QCOMPARE(done, 3u);
        QCOMPARE(KXU_Transfer(device, 0x82, 1, 0, reply.data(), 5, &done, nullptr, 1000), KX_STATUS_TIMEOUT);
    }

    // Every operation that KXSIM_FailNext accepts: its next call does nothing
    // and answers the status given; the call after it works as ever.
    void failNextTakesEffect_data()
    {
        QTest::addColumn<QByteArray>("operation");
        for (const char* name : {"KXU_Init", "KXU_InitWnd", "KXU_UninitWnd", "KXU_SetInterface", "KXU_GetDeviceInfo",
                                 "KXU_Transfer", "KXU_ResetDevice"})
            QTest::newRow(name) << QByteArray(name);
    }

    void failNextTakesEffect()
    {
        QFETCH(QByteArray, operation);
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        // One call of the operation: its status, and whether it did its work.
        const auto call = [&]() -> std::pair<KX_STATUS, bool> {
            if (operation == "KXU_Init" || operation == "KXU_InitWnd") {
                KX_HANDLE other = 77;
                const KX_STATUS status = operation == "KXU_Init" ? KXU_Init(&other, &bridge, 1, &events, 1)
                                                                 : KXU_InitWnd(&other, &bridge, 1, &events, 1, 5);
                KXU_Uninit(other);
                // A failed start must leave other at 0; a working one gives a handle, released
                // again at once.
                return {status, other != 0};
            }
            if (operation == "KXU_UninitWnd") {
                const KX_STATUS status = KXU_UninitWnd(driver);
                const KxDeviceRecord* record = nullptr;
                // A working release of the kit handle also invalidates the device it held.
                return {status, KXU_GetDeviceInfo(device, &record) == KX_STATUS_INVALID_HANDLE};
            }
            if (operation == "KXU_SetInterface") {
                const KX_STATUS status = KXU_SetInterface(device, 0, 1);
                const KxDeviceRecord* record = nullptr;
                KXU_GetDeviceInfo(device, &record);
                const KxInterfaceRecord& iface = *record->pActiveInterface;
                // Setting 1 is active only if the call did its work.
                return {status, iface.pActiveAltSetting == iface.pAltSettings + 1};
            }
            if (operation == "KXU_GetDeviceInfo") {
                const KxDeviceRecord* record = nullptr;
                const KX_STATUS status = KXU_GetDeviceInfo(device, &record);
                return {status, record != nullptr};
            }
            if (operation == "KXU_Transfer") {
                std::uint8_t frame[] = {0xFF, 0x00, 0xFF, 0xFF, 0x02};
                std::uint32_t done = 0;
                const KX_STATUS status = KXU_Transfer(device, 1, 0, 0, frame, sizeof frame, &done, nullptr, 1000);
                return {status, done == sizeof frame};
            }
            // KXU_ResetDevice: a reset drops the reply the board holds.
            exchange(device, 1, {0xFF, 0x00, 0xFF, 0xFF, 0x02}, 0);
            const KX_STATUS status = KXU_ResetDevice(device, 0);
            std::vector<std::uint8_t> reply(25);
            std::uint32_t done = 0;
            return {status, KXU_Transfer(device, 0x81, 1, 0, reply.data(), 25, &done, nullptr, 1000) != KX_SUCCESS};
        };

        // Injects the failure for the row's operation only.
        QCOMPARE(KXSIM_FailNext(operation.constData(), 0x80000099u), 0);
        const auto [failed, workedWhenFailing] = call();
        // The first call answers the injected status and does nothing; the second works, so one
        // call uses the injection up.
        QCOMPARE(failed, 0x80000099u);
        QVERIFY(!workedWhenFailing);
        const auto [status, worked] = call();
        QCOMPARE(status, KX_SUCCESS);
        QVERIFY(worked);
    }

    // Names of operations that return no status, and names of nothing, are
    // refused and inject nothing.
    void failNextRefusesOtherNames_data()
    {
        QTest::addColumn<QByteArray>("operation");  // null: no name at all
        for (const char* name : {"KXU_Uninit", "KXU_GetStatusText", "KXU_GetEventDescriptor", "KXU_DispatchEvents",
                                 "KXU_Bogus", "kxu_transfer", "KXU_Transfer ", ""})
            QTest::addRow("\"%s\"", name) << QByteArray(name);
        QTest::newRow("no name") << QByteArray();
    }

    void failNextRefusesOtherNames()
    {
        QFETCH(QByteArray, operation);
        // Refused with -1: calls that return no status, unknown names, names that differ in case
        // or by a trailing space, the empty name and a null pointer.
        QCOMPARE(KXSIM_FailNext(operation.isNull() ? nullptr : operation.constData(), KX_STATUS_IO_ERROR), -1);
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        // Nothing was injected: every call below succeeds, and the release really drops the device
        // handle.
        QCOMPARE(KXU_SetInterface(device, 0, 0), KX_SUCCESS);
        QCOMPARE(exchange(device, 1, {0xFF, 0x00, 0xFF, 0xFF, 0x02}, 25).size(), 25u);
        KXU_Uninit(std::exchange(driver, 0));
        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(device, &record), KX_STATUS_INVALID_HANDLE);
    }

    void identifyReplyWithoutItsModeByte()
    {
        // -1 makes the identify reply stop before byte 5, at five bytes.
        QCOMPARE(KXSIM_SetMode(-1), 0);
        const KX_HANDLE device = openBoard();
        QCOMPARE(exchange(device, 1, {0xFF, 0x00, 0xFF, 0xFF, 0x02}, 25).size(), 5u);
    }
};

QTEST_GUILESS_MAIN(TestKit)
#include "tst_kit.moc"
