// Opening and closing the connection to the simulated bridge board, with
// every log line, message box and state change an engineer would see.
#include <QTest>

#include "connection.h"
#include "fake_panel.h"
#include "kdxsys.h"
#include "kx_sim.h"
#include "lnbapps.h"
#include "recorded_messages.h"
#include "sim_bench.h"

using namespace brelgo;

namespace {

const QColor kLightGreen(0, 255, 0);
const QColor kLightRed(255, 0, 0);

QString lines(std::initializer_list<const char*> texts)
{
    QString all;
    for (const char* t : texts)
        all += QLatin1String(t) + QLatin1Char('\n');
    return all;
}

// The log of an open with a board in bridge mode 1: the hint and an empty
// line, then two lines for each of the four transfers of the set-up.
const QString kOpenLog = lines({"Please verify that the device is attached...", "", "Writing to pipe &H1 ...",
                                "Transferred 5 bytes.", "Reading from pipe &H81 ...", "Transferred 25 bytes.",
                                "Writing to pipe &H1 ...", "Transferred 3 bytes.", "Writing to pipe &H2 ...",
                                "Transferred 2 bytes."});

}  // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void openWithABoard()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        Connect_Usb(panel);
        QCOMPARE(panel.logText(), kOpenLog);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(UsbOpen, kTrue);
        QCOMPARE(DeviceAttached, kTrue);
        QVERIFY(hDriver > 0);
        QCOMPARE(hDevice, AttachCtx.DeviceHandle);
        QVERIFY(hDevice != 0);
        QCOMPARE(panel.handle->text(), HandleText(hDriver));
        QVERIFY(panel.handle->text().startsWith(QLatin1Char(' ')));
        QVERIFY(panel.status->isHidden());
        QCOMPARE(panel.fill("ShpHandleStatus"), kLightGreen);
        QCOMPARE(panel.fill("ShpAttach"), kLightGreen);  // the kit's attach
        QCOMPARE(UsbMatch.VendorId, std::uint16_t(BRIDGE_VENDOR_ID));
        QCOMPARE(UsbMatch.ProductId, std::uint16_t(BRIDGE_PRODUCT_ID));
        QCOMPARE(UsbEvents.pUserData, static_cast<void*>(&AttachCtx));
        QCOMPARE(BridgeMode, 1);
    }

    // No board: the device information of handle 0 is refused, and the
    // set-up meets a board that is not attached.
    void openWithoutABoard()
    {
        test::SimBench bench("none");
        test::FakePanel panel;
        test::RecordedMessages boxes;
        Connect_Usb(panel);
        QCOMPARE(hDevice, 0u);
        QCOMPARE(boxes.texts, (QStringList{"WriteGPIOPipe: KXU_GetDeviceInfo() failed:\r\nerror &H1 (The handle is "
                                           "not valid)\r\n",
                                           "Write GPIOPipe .. USB Not opened", "ReadPipe .. USB Not opened",
                                           "Write GPIOPipe .. USB Not opened", "Write GPIOPipe .. USB Not opened"}));
        QCOMPARE(panel.logText(), lines({"Please verify that the device is attached...", ""}));
        QCOMPARE(UsbOpen, kTrue);
        QVERIFY(panel.status->isHidden());
        QCOMPARE(panel.fill("ShpHandleStatus"), kLightGreen);
        QCOMPARE(BridgeMode, 1);
    }

    void openWhileOpenOnlyLogs()
    {
        test::SimBench bench;
        test::FakePanel panel;
        Connect_Usb(panel);
        const std::int32_t driver = hDriver;
        bench.clearFrames();
        panel.log->clear();
        Connect_Usb(panel);
        QCOMPARE(panel.logText(), lines({"Device is already Open"}));
        QCOMPARE(hDriver, driver);
        QCOMPARE(bench.frames(), QStringList());
    }

    // A failed kit initialisation: the status line changes its caption, and
    // a later successful open never sets it back.
    void kitInitialisationFails()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        KXSIM_FailNext("KXU_InitWnd", KX_STATUS_IO_ERROR);
        Connect_Usb(panel);
        QCOMPARE(panel.status->text(), QStringLiteral("USB Board won't intialize"));
        QVERIFY(!panel.status->isHidden());
        QCOMPARE(panel.logText(), lines({"Please verify that the device is attached...", "",
                                         "Form_Activate(): Failed to initialize USB driver: error &H80000004",
                                         "(Input/output error on the USB)"}));
        QCOMPARE(panel.handle->text(), QStringLiteral(" 0"));
        QCOMPARE(UsbOpen, kFalse);
        QVERIFY(boxes.texts.isEmpty());

        Connect_Usb(panel);
        QCOMPARE(UsbOpen, kTrue);
        QVERIFY(panel.status->isHidden());
        QCOMPARE(panel.status->text(), QStringLiteral("USB Board won't intialize"));
    }

    // Each row: whether the panel paints its indicators when it closes.
    void close_data()
    {
        QTest::addColumn<bool>("paints");
        QTest::newRow("QV430, QV420, QV410") << false;
        QTest::newRow("QV440, QV450") << true;
    }

    void close()
    {
        QFETCH(bool, paints);
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        panel.paintsOnDisconnect = paints;
        Connect_Usb(panel);
        const std::int32_t driver = hDriver;
        const std::uint32_t device = hDevice;
        Disconnect_USB(panel);
        QCOMPARE(UsbOpen, kFalse);
        QCOMPARE(hDriver, driver);  // a close changes no state of its own
        QCOMPARE(hDevice, device);
        // Releasing the kit handle reports the board gone before it returns.
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(AttachCtx.DeviceHandle, 0u);
        QCOMPARE(panel.fill("ShpAttach"), kLightRed);
        QCOMPARE(panel.fill("ShpHandleStatus"), paints ? kLightRed : kLightGreen);
        QVERIFY(boxes.texts.isEmpty());
        // No event of the released handle reaches the program any more.
        KXSIM_Unplug();
        KXSIM_Plug("qv450");
        for (int i = 0; i < 3; ++i)
            Yield();
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(AttachCtx.DeviceHandle, 0u);
        QCOMPARE(panel.fill("ShpAttach"), kLightRed);
        QCOMPARE(kdxsys::KXU_UninitWnd(driver), KX_STATUS_INVALID_HANDLE);
    }

    void closeWhenNotOpen()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        Disconnect_USB(panel);
        QCOMPARE(boxes.texts, QStringList{"USB is already Closed"});
    }

    void closeWithoutAKitHandleLeavesItOpen()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        UsbOpen = kTrue;
        for (const std::int32_t handle : {0, -5}) {
            hDriver = handle;
            Disconnect_USB(panel);
            QCOMPARE(UsbOpen, kTrue);
        }
        QVERIFY(boxes.texts.isEmpty());
        UsbOpen = kFalse;
    }

    // A second open after a close identifies the bridge afresh and takes the
    // board under a new kit handle; the old device handle still recorded is
    // replaced by the new attach.
    void openAgainAfterClose()
    {
        test::SimBench bench;
        test::FakePanel panel;
        test::RecordedMessages boxes;
        Connect_Usb(panel);
        const std::int32_t firstDriver = hDriver;
        const std::uint32_t firstDevice = hDevice;
        Disconnect_USB(panel);
        bench.clearFrames();
        KXSIM_SetMode(0x02);
        Connect_Usb(panel);
        QCOMPARE(UsbOpen, kTrue);
        QVERIFY(hDriver != firstDriver);
        QVERIFY(hDevice != 0 && hDevice != firstDevice);
        QCOMPARE(BridgeMode, 2);
        QCOMPARE(bench.frames().size(), 2);  // identify and its reply only
        QVERIFY(boxes.texts.isEmpty());
    }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
