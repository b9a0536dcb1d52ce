// The kit's libusb backend, driven through real libusb against a bridge
// board emulated on a umockdev bus: finding boards, attach and detach,
// interface selection, the bridge and I2C frames, time-outs, failures on the
// bus, unplug and replug, and one libusb context per kit handle.
#include <poll.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "bridge_board.h"
#include "emulated_bridge.h"
#include "kit_events.h"
#include "kx_utils.h"

using kx::test::EmulatedBridge;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Seen = brelgo::test::SeenEvent;
using Recorder = brelgo::test::EventRecorder;

// Long enough for any machine: no wait or transfer that must succeed runs
// out of it, and each ends as soon as its condition holds. A transfer that
// must time out names its own, short, time-out.
constexpr int kPatientMs = 30000;

// Waits for the kit to have events queued, as a caller's event loop would.
bool waitForEvents(int ms = kPatientMs)
{
    pollfd fd{KXU_GetEventDescriptor(), POLLIN, 0};
    return poll(&fd, 1, ms) == 1;
}

struct Result {
    KX_STATUS status;
    Bytes bytes;
};

Result read(KX_HANDLE device, std::uint32_t pipe, std::uint32_t length, std::uint32_t timeoutMs = kPatientMs)
{
    Bytes buffer(length);
    std::uint32_t done = 0;
    const KX_STATUS status = KXU_Transfer(device, pipe, 1, 0, buffer.data(), length, &done, nullptr, timeoutMs);
    buffer.resize(done);
    return {status, buffer};
}

KX_STATUS write(KX_HANDLE device, std::uint32_t pipe, Bytes frame)
{
    std::uint32_t done = 0;
    const KX_STATUS status =
        KXU_Transfer(device, pipe, 0, 0, frame.data(), std::uint32_t(frame.size()), &done, nullptr, kPatientMs);
    return status == KX_SUCCESS && done != frame.size() ? KX_STATUS_IO_ERROR : status;
}

QString hex(const Bytes& bytes)
{
    QStringList parts;
    for (const std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

std::vector<std::uint32_t> pipesOf(const KxAltSetting& alt, std::uint32_t KxPipeInfo::*field)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < alt.InterfaceDescriptor[4]; ++i)
        values.push_back(alt.pPipes[i].*field);
    return values;
}

QSet<QString> threads()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.begin(), ids.end()};
}

const Bytes kIdentify{0xFF, 0x00, 0xFF, 0xFF, 0x02};

}  // namespace

class TestUsbBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatedBridge> bridge;
    Recorder recorder;
    KxEventTable events = recorder.table();
    KxDeviceMatch match{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 0, 0, 0};
    KX_HANDLE driver = 0;

    // Initialises the kit with the board plugged in and takes it, interface
    // 0 selected as the program does; returns the device handle.
    KX_HANDLE openBoard(const char* chip = "qv450")
    {
        if (!bridge->plug(chip) || KXU_Init(&driver, &match, 1, &events, 1) != KX_SUCCESS)
            return 0;
        KXU_DispatchEvents();
        if (recorder.seen.size() != 1)
            return 0;
        const KX_HANDLE device = recorder.seen.back().device;
        return KXU_SetInterface(device, 0, 0) == KX_SUCCESS ? device : 0;
    }

    // One frame out on pipe, then the answer from the matching IN pipe.
    Result exchange(KX_HANDLE device, std::uint32_t pipe, const Bytes& frame, std::uint32_t replyLength)
    {
        if (const KX_STATUS status = write(device, pipe, frame); status != KX_SUCCESS)
            return {status, {}};
        return read(device, pipe | 0x80, replyLength);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(EmulatedBridge::active(), "the umockdev preload library is not loaded: no test may touch real USB");
    }

    // A fresh bus for every case; libusb reads it when the kit initialises.
    void init()
    {
        bridge = std::make_unique<EmulatedBridge>();
        recorder = Recorder{};
        driver = 0;
    }

    void cleanup()
    {
        KXU_Uninit(driver);
        KXU_DispatchEvents();
        bridge.reset();
    }

    // The board already plugged in arrives through the caller's dispatch,
    // described from its real descriptors; nothing opens it before the
    // caller selects an interface.
    void boardPresentAtInit()
    {
        QVERIFY(bridge->addStranger());
        QVERIFY(bridge->plug());
        QCOMPARE(KXU_InitWnd(&driver, &match, 1, &events, 1, 7), KX_SUCCESS);
        QVERIFY(recorder.seen.empty());
        QVERIFY(waitForEvents(0));
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QCOMPARE(recorder.seen.size(), 1u);
        QVERIFY(recorder.seen[0].attach);
        QCOMPARE(recorder.seen[0].thread, QThread::currentThreadId());
        QCOMPARE(recorder.vendor(), std::uint16_t(BRIDGE_VENDOR_ID));
        QCOMPARE(bridge->claims(), 0u);

        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(recorder.seen[0].device, &record), KX_SUCCESS);
        QCOMPARE(record->DeviceDescriptor[10] | record->DeviceDescriptor[11] << 8, int(BRIDGE_PRODUCT_ID));
        QCOMPARE(record->InterfaceCount, 1u);
        const KxInterfaceRecord& iface = *record->pActiveInterface;
        QCOMPARE(iface.AltSettingCount, 2u);
        const KxAltSetting& bulk = iface.pAltSettings[0];
        QCOMPARE(bulk.InterfaceDescriptor[5], std::uint8_t(0xFF));
        QCOMPARE(pipesOf(bulk, &KxPipeInfo::PipeNum), (std::vector<std::uint32_t>{0x01, 0x81, 0x02, 0x82}));
        QCOMPARE(pipesOf(bulk, &KxPipeInfo::PipeType), (std::vector<std::uint32_t>{2, 2, 2, 2}));
        QCOMPARE(pipesOf(bulk, &KxPipeInfo::MaxPacketSize), (std::vector<std::uint32_t>{64, 64, 64, 64}));
        const KxAltSetting& interrupt = iface.pAltSettings[1];
        QCOMPARE(pipesOf(interrupt, &KxPipeInfo::PipeNum), (std::vector<std::uint32_t>{0x02, 0x82}));
        QCOMPARE(pipesOf(interrupt, &KxPipeInfo::PipeType), (std::vector<std::uint32_t>{3, 3}));
        QCOMPARE(pipesOf(interrupt, &KxPipeInfo::Interval), (std::vector<std::uint32_t>{1, 1}));
    }

    // Every entry field takes part, class fields only when not 0; the bus
    // also carries a mouse, which only its own ids match.
    void matchTable_data()
    {
        QTest::addColumn<uint>("vendor");
        QTest::addColumn<uint>("product");
        QTest::addColumn<uint>("deviceClass");
        QTest::addColumn<uint>("interfaceClass");
        QTest::addColumn<uint>("interfaceSubClass");
        QTest::addColumn<uint>("found");  // vendor of the device attached, 0 for none
        const uint v = BRIDGE_VENDOR_ID, p = BRIDGE_PRODUCT_ID;
        QTest::newRow("bridge ids") << v << p << 0u << 0u << 0u << v;
        QTest::newRow("another product") << v << p + 1 << 0u << 0u << 0u << 0u;
        QTest::newRow("another vendor") << v + 1 << p << 0u << 0u << 0u << 0u;
        QTest::newRow("its interface class") << v << p << 0u << 0xFFu << 0u << v;
        QTest::newRow("another interface class") << v << p << 0u << 3u << 0u << 0u;
        QTest::newRow("another subclass") << v << p << 0u << 0xFFu << 1u << 0u;
        QTest::newRow("a device class it lacks") << v << p << 0xFFu << 0u << 0u << 0u;
        QTest::newRow("the mouse") << 0x046Du << 0xC077u << 0u << 3u << 1u << 0x046Du;
    }

    void matchTable()
    {
        QFETCH(uint, vendor);
        QFETCH(uint, product);
        QFETCH(uint, deviceClass);
        QFETCH(uint, interfaceClass);
        QFETCH(uint, interfaceSubClass);
        QFETCH(uint, found);
        QVERIFY(bridge->addStranger());
        QVERIFY(bridge->plug());
        const KxDeviceMatch entry{std::uint16_t(vendor),       std::uint16_t(product),          std::uint8_t(deviceClass),
                                  0,                           std::uint8_t(interfaceClass),    std::uint8_t(interfaceSubClass),
                                  0};
        QCOMPARE(KXU_Init(&driver, &entry, 1, &events, 1), KX_SUCCESS);
        KXU_DispatchEvents();
        QCOMPARE(recorder.seen.size(), found ? 1u : 0u);
        if (found)
            QCOMPARE(uint(recorder.vendor()), found);
    }

    void boardPluggedLater()
    {
        QCOMPARE(KXU_Init(&driver, &match, 1, &events, 1), KX_SUCCESS);
        QCOMPARE(KXU_DispatchEvents(), 0u);
        QVERIFY(bridge->plug());
        QVERIFY(waitForEvents());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QVERIFY(recorder.seen.at(0).attach);
        QCOMPARE(KXU_SetInterface(recorder.seen[0].device, 0, 0), KX_SUCCESS);
    }

    // A device whose configuration descriptor ends inside an endpoint
    // descriptor (libusb then counts four endpoints and has none), present
    // when the kit starts or arriving on its event thread. A foreign one is
    // never described, let alone reported; the kit goes on finding boards.
    void foreignDeviceCutOff_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("present at init") << false;
        QTest::newRow("plugged while open") << true;
    }

    void foreignDeviceCutOff()
    {
        QFETCH(bool, whileOpen);
        if (!whileOpen)
            QVERIFY(bridge->addStranger(EmulatedBridge::kForeignCutOff));
        QCOMPARE(KXU_Init(&driver, &match, 1, &events, 1), KX_SUCCESS);
        if (whileOpen)
            QVERIFY(bridge->addStranger(EmulatedBridge::kForeignCutOff));
        QCOMPARE(KXU_DispatchEvents(), 0u);

        // Arrivals are reported in order: the board plugged after the
        // stranger, reported alone, shows that the stranger went unreported.
        QVERIFY(bridge->plug());
        QVERIFY(waitForEvents());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QCOMPARE(recorder.vendor(), std::uint16_t(BRIDGE_VENDOR_ID));
        QCOMPARE(KXU_SetInterface(recorder.seen.at(0).device, 0, 0), KX_SUCCESS);
    }

    // A bridge board whose descriptors the kernel could not read whole:
    // reported with its device descriptor and no interfaces, never opened,
    // and its interface selection answers the kit's status for it, so a
    // caller's attach refuses it as any board that cannot be opened.
    void bridgeDescriptorsCutOff_data()
    {
        QTest::addColumn<int>("length");  // of the bridge board's 87 bytes of descriptors
        QTest::addColumn<bool>("whileOpen");
        const std::pair<const char*, int> cuts[] = {
            {"inside an endpoint", 38},                      // setting 0 counts four endpoints, has none
            {"inside the second setting's endpoint", 75},     // the same in setting 1
            {"inside the last endpoint", 84},                 // setting 1 one endpoint short
            {"inside the interface", 33},                     // no interface at all
            {"past the interface's first endpoint", 36},      // libusb cannot parse it
        };
        for (const auto& [name, length] : cuts) {
            QTest::addRow("%s, present at init", name) << length << false;
            QTest::addRow("%s, plugged while open", name) << length << true;
        }
    }

    void bridgeDescriptorsCutOff()
    {
        QFETCH(int, length);
        QFETCH(bool, whileOpen);
        // As far as the kernel could read them.
        const auto descriptors = std::span(EmulatedBridge::kDescriptors).first(std::size_t(length));
        if (!whileOpen)
            QVERIFY(bridge->plug("qv450", descriptors));
        QCOMPARE(KXU_Init(&driver, &match, 1, &events, 1), KX_SUCCESS);
        if (whileOpen)
            QVERIFY(bridge->plug("qv450", descriptors));
        QVERIFY(waitForEvents());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        const KX_HANDLE device = recorder.seen.at(0).device;
        QCOMPARE(recorder.vendor(), std::uint16_t(BRIDGE_VENDOR_ID));

        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(device, &record), KX_SUCCESS);
        QCOMPARE(record->DeviceDescriptor[10] | record->DeviceDescriptor[11] << 8, int(BRIDGE_PRODUCT_ID));
        QCOMPARE(record->InterfaceCount, 0u);
        QCOMPARE(record->pActiveInterface, nullptr);
        QCOMPARE(KXU_SetInterface(device, 0, 0), KX_STATUS_BAD_DESCRIPTORS);
        QCOMPARE(write(device, 1, kIdentify), KX_STATUS_INVALID_PIPE);
        QVERIFY(bridge->requests().empty());
        QCOMPARE(bridge->claims(), 0u);
    }

    // Selecting a setting claims the interface once and sets it on the
    // board; transfers then go as the setting's endpoints say.
    void interfaceSelection()
    {
        const KX_HANDLE device = openBoard("qv430");
        QVERIFY(device);
        QCOMPARE(bridge->requests(), (std::vector<std::string>{"claim 0", "alt 0/0"}));
        QCOMPARE(bridge->claims(), 1u);

        QCOMPARE(KXU_SetInterface(device, 0, 1), KX_SUCCESS);
        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(device, &record), KX_SUCCESS);
        QCOMPARE(record->pActiveInterface->pActiveAltSetting->InterfaceDescriptor[4], std::uint8_t(2));
        QCOMPARE(write(device, 1, kIdentify), KX_STATUS_INVALID_PIPE);
        QCOMPARE(hex(exchange(device, 2, {0x02, 0x11, 0x00}, 3).bytes), QStringLiteral("02 00 20"));

        QCOMPARE(KXU_SetInterface(device, 0, 0), KX_SUCCESS);
        QCOMPARE(exchange(device, 2, {0x02, 0x11, 0x00}, 3).status, KX_SUCCESS);
        std::vector<unsigned> types;
        for (const kx::test::SeenUrb& urb : bridge->urbs())
            types.push_back(urb.type);
        QCOMPARE(types, (std::vector<unsigned>{USBDEVFS_URB_TYPE_INTERRUPT, USBDEVFS_URB_TYPE_INTERRUPT,
                                               USBDEVFS_URB_TYPE_BULK, USBDEVFS_URB_TYPE_BULK}));
        QCOMPARE(bridge->requests(), (std::vector<std::string>{"claim 0", "alt 0/0", "alt 0/1", "alt 0/0"}));
    }

    void refusedAlternateSetting()
    {
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        bridge->refuseAltSetting(1);
        QCOMPARE(KXU_SetInterface(device, 0, 1), KX_STATUS_REFUSED);
        // Still on the board's own setting.
        QCOMPARE(exchange(device, 1, kIdentify, 25).status, KX_SUCCESS);
        QCOMPARE(bridge->urbs().back().type, unsigned(USBDEVFS_URB_TYPE_BULK));
    }

    // A board that the attach callback refuses, here because it stalls the
    // setting the callback selects (as the program's does), is let go at
    // once: another kit handle can claim it while the first one lives, and
    // a re-plug gives it a fresh try under the first.
    void aRefusedBoardIsLetGo_data()
    {
        QTest::addColumn<bool>("replug");
        QTest::newRow("a second kit handle claims it") << false;
        QTest::newRow("a re-plug is taken") << true;
    }

    void aRefusedBoardIsLetGo()
    {
        QFETCH(bool, replug);
        // Selects interface 0 in its attach callback and keeps the board only
        // if that worked.
        struct Selecting {
            std::vector<KX_STATUS> statuses;
            static int32_t attach(KX_HANDLE device, const KxDeviceRecord*, void* user)
            {
                const KX_STATUS status = KXU_SetInterface(device, 0, 0);
                static_cast<Selecting*>(user)->statuses.push_back(status);
                return status == KX_SUCCESS ? -1 : 0;
            }
            KxEventTable table() { return {attach, nullptr, nullptr, this}; }
        };
        Selecting first, second;
        KxEventTable firstEvents = first.table(), secondEvents = second.table();

        QVERIFY(bridge->plug());
        bridge->refuseAltSetting(0);
        QCOMPARE(KXU_Init(&driver, &match, 1, &firstEvents, 1), KX_SUCCESS);
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QCOMPARE(first.statuses, std::vector<KX_STATUS>{KX_STATUS_REFUSED});
        QCOMPARE(bridge->requests(), (std::vector<std::string>{"claim 0", "alt 0/0", "release 0"}));
        QCOMPARE(bridge->claims(), 0u);

        bridge->refuseAltSetting(-1);
        if (replug) {
            bridge->unplug();
            QVERIFY(bridge->plug());
            // The departure goes without a word; the arrival may come apart from it.
            while (first.statuses.size() < 2 && waitForEvents())
                KXU_DispatchEvents();
            QCOMPARE(first.statuses, (std::vector<KX_STATUS>{KX_STATUS_REFUSED, KX_SUCCESS}));
        } else {
            KX_HANDLE other = 0;
            QCOMPARE(KXU_Init(&other, &match, 1, &secondEvents, 1), KX_SUCCESS);
            QCOMPARE(KXU_DispatchEvents(), 1u);
            KXU_Uninit(other);
            QCOMPARE(second.statuses, std::vector<KX_STATUS>{KX_SUCCESS});
        }
        QCOMPARE(bridge->requests().back(), std::string(replug ? "alt 0/0" : "release 0"));
        QCOMPARE(bridge->claims(), replug ? 1u : 0u);
    }

    // The bridge's own frames and the chip's, byte for byte through libusb;
    // the emulated board's brain is the simulated one.
    void bridgeAndI2cFrames()
    {
        const KX_HANDLE device = openBoard("qv430");
        QVERIFY(device);
        bridge->withBoard([](kx::sim::Board& b) { b.setMode(0x02); });

        const Result identify = exchange(device, 1, kIdentify, 25);
        QCOMPARE(identify.status, KX_SUCCESS);
        QCOMPARE(identify.bytes.size(), 25u);
        QCOMPARE(identify.bytes[5], std::uint8_t(0x02));
        QCOMPARE(write(device, 1, {0x00, 0x10, 0x40}), KX_SUCCESS);
        QCOMPARE(write(device, 2, {0x00, 0x10}), KX_SUCCESS);
        QCOMPARE(write(device, 2, {0x03, 0x10, 0x4C, 0x1F, 0xE5}), KX_SUCCESS);  // SR3, SR1 with every flag, SR8
        QCOMPARE(bridge->withBoard([](kx::sim::Board& b) { return b.registerValue(3); }).value_or(0), std::uint8_t(0x4C));
        bridge->withBoard([](kx::sim::Board& b) {
            b.setStatusBits(1, 0x02, true);
            b.setStatusBits(5, 0x10, true);
        });
        QCOMPARE(hex(exchange(device, 2, {0x08, 0x11, 0x00}, 9).bytes), QStringLiteral("08 02 20 4C 60 90 A0 C0 E5"));

        std::uint32_t done = 9;
        QCOMPARE(KXU_Transfer(device, 2, 0, 0, nullptr, 0, &done, nullptr, kPatientMs), KX_SUCCESS);
        QCOMPARE(done, 0u);

        QStringList sent;
        for (const kx::test::SeenUrb& urb : bridge->urbs()) {
            if (!(urb.endpoint & 0x80))
                sent << QStringLiteral("%1: %2").arg(urb.endpoint).arg(hex(urb.data));
        }
        QCOMPARE(sent, (QStringList{"1: FF 00 FF FF 02", "1: 00 10 40", "2: 00 10", "2: 03 10 4C 1F E5",
                                    "2: 08 11 00", "2: "}));
    }

    // Replies shorter or longer than asked for: a short one is a success
    // with its count, a longer one the kit's overflow with what fitted.
    void replyLengths_data()
    {
        QTest::addColumn<int>("mode");  // byte 5 of the identify reply; -1 leaves the reply 5 bytes long
        QTest::addColumn<uint>("asked");
        QTest::addColumn<uint>("status");
        QTest::addColumn<uint>("done");
        QTest::newRow("whole") << 0 << 25u << uint(KX_SUCCESS) << 25u;
        QTest::newRow("short") << -1 << 25u << uint(KX_SUCCESS) << 5u;
        QTest::newRow("longer than asked") << 0 << 8u << uint(KX_STATUS_OVERFLOW) << 8u;
    }

    void replyLengths()
    {
        QFETCH(int, mode);
        QFETCH(uint, asked);
        QFETCH(uint, status);
        QFETCH(uint, done);
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        bridge->withBoard([&](kx::sim::Board& b) {
            b.setMode(mode < 0 ? std::nullopt : std::optional(std::uint8_t(mode)));
        });
        const Result reply = exchange(device, 1, kIdentify, asked);
        QCOMPARE(reply.status, KX_STATUS(status));
        QCOMPARE(reply.bytes.size(), std::size_t(done));
        QCOMPARE(hex({reply.bytes.begin(), reply.bytes.begin() + 5}), QStringLiteral("4B 42 52 01 03"));
    }

    // A board that never answers: the kit's time-out after about the
    // caller's time-out, nothing moved, and the next exchange is unharmed.
    void replyThatNeverComes()
    {
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        bridge->setMute(true);
        QCOMPARE(write(device, 2, {0x04, 0x01, 0x00}), KX_SUCCESS);
        QElapsedTimer clock;
        clock.start();
        const Result lost = read(device, 0x82, 5, 150);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(lost.status, KX_STATUS_TIMEOUT);
        QVERIFY(lost.bytes.empty());
        // Not before the caller's time-out; how long after is the machine's business.
        QVERIFY2(elapsed >= 120, qPrintable(QString::number(elapsed)));

        bridge->setMute(false);
        QCOMPARE(hex(exchange(device, 2, {0x04, 0x01, 0x00}, 5).bytes), QStringLiteral("04 00 20 40 60"));
    }

    // Failures on the bus reach the caller as the kit's own statuses, each
    // with its text, and the board works again afterwards.
    void busFailures_data()
    {
        QTest::addColumn<int>("urbStatus");    // the URB ends with this negative errno
        QTest::addColumn<int>("submitError");  // or its submission fails with this errno
        QTest::addColumn<uint>("status");
        QTest::newRow("stall") << -EPIPE << 0 << uint(KX_STATUS_STALL);
        QTest::newRow("bus error") << -EPROTO << 0 << uint(KX_STATUS_IO_ERROR);
        QTest::newRow("gone in flight") << -ENODEV << 0 << uint(KX_STATUS_NO_DEVICE);
        QTest::newRow("no kernel memory") << 0 << ENOMEM << uint(KX_STATUS_NO_MEMORY);
        QTest::newRow("submission refused") << 0 << EINVAL << uint(KX_STATUS_IO_ERROR);
    }

    void busFailures()
    {
        QFETCH(int, urbStatus);
        QFETCH(int, submitError);
        QFETCH(uint, status);
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        if (urbStatus)
            bridge->failNextUrb(urbStatus);
        else
            bridge->refuseNextSubmit(submitError);
        QCOMPARE(write(device, 2, {0x04, 0x01, 0x00}), KX_STATUS(status));
        char text[80] = {};
        QVERIFY(KXU_GetStatusText(status, text, sizeof text) > 0);
        QCOMPARE(exchange(device, 1, kIdentify, 25).status, KX_SUCCESS);
    }

    // Pulled out while a read waits: the read ends at once with "no device",
    // the handle answers so until its detach is dispatched, then not at all.
    void unplugDuringPendingTransfer()
    {
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        Result pending{};
        std::thread reader([&] { pending = read(device, 0x82, 5); });
        const bool waiting = bridge->waitForPendingIn(0x82, kPatientMs);
        bridge->unplug();
        reader.join();
        QVERIFY(waiting);
        QCOMPARE(pending.status, KX_STATUS_NO_DEVICE);

        QCOMPARE(write(device, 2, {0x00, 0x10}), KX_STATUS_NO_DEVICE);
        QCOMPARE(KXU_ResetDevice(device, 0), KX_STATUS_NO_DEVICE);
        QVERIFY(waitForEvents());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QVERIFY(!recorder.seen.back().attach);
        QCOMPARE(recorder.seen.back().device, device);
        QCOMPARE(write(device, 2, {0x00, 0x10}), KX_STATUS_INVALID_HANDLE);
    }

    // The board comes back as a new device with a new handle; the old handle
    // stays invalid.
    void replugGivesANewHandle()
    {
        const KX_HANDLE first = openBoard();
        QVERIFY(first);
        bridge->unplug();
        QVERIFY(waitForEvents());
        KXU_DispatchEvents();
        QVERIFY(bridge->plug("qv420"));
        QVERIFY(waitForEvents());
        QCOMPARE(KXU_DispatchEvents(), 1u);
        QCOMPARE(recorder.seen.size(), 3u);
        QVERIFY(recorder.seen[2].attach);
        const KX_HANDLE second = recorder.seen[2].device;
        QVERIFY(second != first);

        const KxDeviceRecord* record = nullptr;
        QCOMPARE(KXU_GetDeviceInfo(first, &record), KX_STATUS_INVALID_HANDLE);
        QCOMPARE(KXU_SetInterface(first, 0, 0), KX_STATUS_INVALID_HANDLE);
        QCOMPARE(KXU_SetInterface(second, 0, 0), KX_SUCCESS);
        QCOMPARE(hex(exchange(second, 2, {0x02, 0x11, 0x00}, 3).bytes), QStringLiteral("03 00 80"));
    }

    // A reset reaches the board; the interface stays claimed and the board
    // answers afterwards.
    void resetDevice()
    {
        const KX_HANDLE device = openBoard();
        QVERIFY(device);
        QCOMPARE(KXU_ResetDevice(device, 0), KX_SUCCESS);
        const auto requests = bridge->requests();
        QVERIFY(std::find(requests.begin(), requests.end(), "reset") != requests.end());
        QCOMPARE(requests.back(), std::string("claim 0"));
        QCOMPARE(bridge->claims(), 1u);
        QCOMPARE(exchange(device, 1, kIdentify, 25).status, KX_SUCCESS);
    }

    // Each kit handle has its own libusb context: both see the board, only
    // one can claim it, as with two programs, and releasing one leaves the
    // other working and watching.
    void kitHandlesHaveTheirOwnContexts()
    {
        Recorder second;
        const KxEventTable secondEvents = second.table();
        KX_HANDLE otherDriver = 0;
        QVERIFY(bridge->plug());
        QCOMPARE(KXU_Init(&driver, &match, 1, &events, 1), KX_SUCCESS);
        QCOMPARE(KXU_Init(&otherDriver, &match, 1, &secondEvents, 1), KX_SUCCESS);
        QCOMPARE(KXU_DispatchEvents(), 2u);
        QCOMPARE(recorder.seen.size(), 1u);
        QCOMPARE(second.seen.size(), 1u);
        const KX_HANDLE mine = recorder.seen[0].device;
        const KX_HANDLE theirs = second.seen[0].device;
        QVERIFY(mine != theirs);

        QCOMPARE(KXU_SetInterface(mine, 0, 0), KX_SUCCESS);
        QCOMPARE(KXU_SetInterface(theirs, 0, 0), KX_STATUS_BUSY);

        KXU_Uninit(std::exchange(driver, 0));
        QCOMPARE(bridge->claims(), 0u);
        QCOMPARE(recorder.seen.size(), 2u);  // the release reports the board gone
        QCOMPARE(second.seen.size(), 1u);    // to its own caller only
        QCOMPARE(KXU_SetInterface(theirs, 0, 0), KX_SUCCESS);
        QCOMPARE(exchange(theirs, 1, kIdentify, 25).status, KX_SUCCESS);

        bridge->unplug();
        QVERIFY(waitForEvents());
        KXU_DispatchEvents();
        QCOMPARE(second.seen.size(), 2u);
        QVERIFY(!second.seen[1].attach);
        QCOMPARE(recorder.seen.size(), 2u);
        KXU_Uninit(otherDriver);
    }

    // Releasing the kit handle closes the board, ends the event thread,
    // reports the board gone before it returns, and then nothing more.
    void uninitReleasesEverything()
    {
        QVERIFY(bridge->plug());
        const QSet<QString> before = threads();
        QCOMPARE(KXU_Init(&driver, &match, 1, &events, 1), KX_SUCCESS);
        KXU_DispatchEvents();
        QCOMPARE(KXU_SetInterface(recorder.seen.at(0).device, 0, 0), KX_SUCCESS);
        QVERIFY(!(threads() - before).isEmpty());

        const KX_HANDLE held = recorder.seen.at(0).device;
        KXU_Uninit(std::exchange(driver, 0));
        QCOMPARE(recorder.seen.size(), 2u);
        QVERIFY(!recorder.seen[1].attach);
        QCOMPARE(recorder.seen[1].device, held);
        QCOMPARE(recorder.seen[1].thread, QThread::currentThreadId());
        QCOMPARE(bridge->requests().back(), std::string("release 0"));
        QCOMPARE(bridge->claims(), 0u);
        // Threads of the test's own machinery may end meanwhile; none of the kit's may stay.
        QCOMPARE(threads() - before, QSet<QString>());

        // No thread of the kit is left to notice a board, so none can come.
        QVERIFY(bridge->plug("qv410"));
        QVERIFY(!waitForEvents(0));
        QCOMPARE(KXU_DispatchEvents(), 0u);
        QCOMPARE(recorder.seen.size(), 2u);
    }
};

QTEST_GUILESS_MAIN(TestUsbBackend)
#include "tst_usb_backend.moc"
