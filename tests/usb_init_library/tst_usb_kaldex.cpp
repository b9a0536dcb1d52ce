// libUSB_kaldex.so as another program uses it: loaded by its path, over the
// simulated bridge board. Its answers must be the kit's own.
#include <dlfcn.h>
#include <poll.h>

#include <QTest>
#include <QThread>

#include <vector>

#include "bridge_board.h"
#include "kit_events.h"
#include "kx_sim.h"
#include "usb_kaldex.h"

namespace {

using UsbInit = decltype(&USB_INIT);
using UsbUninit = decltype(&USB_UNINIT);

constexpr KX_HANDLE kUnwritten = 0xA5A5A5A5u;

using Seen = brelgo::test::SeenEvent;
using Recorder = brelgo::test::EventRecorder;

// Runs the kit's queued callbacks as a caller's event loop would, once the
// kit has signalled them; returns how many ran. The wait is long enough for
// any machine and ends at the signal.
uint32_t dispatchWhenSignalled()
{
    pollfd fd{KXU_GetEventDescriptor(), POLLIN, 0};
    if (poll(&fd, 1, 30000) != 1)
        return 0;
    return KXU_DispatchEvents();
}

bool eventsPending()
{
    pollfd fd{KXU_GetEventDescriptor(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}

}  // namespace

class TestUsbKaldex : public QObject {
    Q_OBJECT

    void* library = nullptr;
    UsbInit usbInit = nullptr;
    UsbUninit usbUninit = nullptr;
    Recorder recorder;
    KxDeviceMatch bridge{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 0, 0, 0};
    KxEventTable events{Recorder::attach, Recorder::detach, nullptr, &recorder};

    bool load()
    {
        library = dlopen(USB_KALDEX_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        usbInit = reinterpret_cast<UsbInit>(dlsym(library, "USB_INIT"));
        usbUninit = reinterpret_cast<UsbUninit>(dlsym(library, "USB_UNINIT"));
        return usbInit && usbUninit;
    }

private slots:
    void initTestCase() { QVERIFY2(load(), dlerror()); }

    void init()
    {
        QCOMPARE(KXSIM_Reset(), 0);
        KXU_DispatchEvents();
        recorder.seen.clear();
    }

    // USB_INIT answers with the kit's status, success or failure, unchanged.
    void statusIsTheKits_data()
    {
        QTest::addColumn<bool>("inject");
        QTest::addColumn<KX_STATUS>("status");
        QTest::newRow("success") << false << KX_STATUS(KX_SUCCESS);
        QTest::newRow("no device") << true << KX_STATUS(KX_STATUS_NO_DEVICE);
        QTest::newRow("access denied") << true << KX_STATUS(KX_STATUS_ACCESS_DENIED);
        QTest::newRow("call failure") << true << KX_STATUS(KX_STATUS_NOT_SUPPORTED);
        QTest::newRow("all bits") << true << KX_STATUS(0xFFFFFFFFu);
    }

    void statusIsTheKits()
    {
        QFETCH(bool, inject);
        QFETCH(KX_STATUS, status);
        if (inject)
            QCOMPARE(KXSIM_FailNext("KXU_Init", status), 0);

        KX_HANDLE driver = kUnwritten;
        QCOMPARE(usbInit(&driver, &bridge, 1, &events, 1), status);
        if (status == KX_SUCCESS) {
            QVERIFY(driver != kUnwritten && driver != 0);
            usbUninit(driver);
        }
    }

    // Nothing is checked on the way: each set of arguments gets the answer
    // the kit gives to the same arguments directly.
    void argumentsReachTheKitUnchecked_data()
    {
        QTest::addColumn<bool>("withHandle");
        QTest::addColumn<bool>("withMatches");
        QTest::addColumn<uint32_t>("count");
        QTest::addColumn<bool>("withEvents");
        QTest::newRow("no handle variable") << false << true << 1u << true;
        QTest::newRow("no match table") << true << false << 1u << true;
        QTest::newRow("count 0") << true << true << 0u << true;
        QTest::newRow("no event table") << true << true << 1u << false;
    }

    void argumentsReachTheKitUnchecked()
    {
        QFETCH(bool, withHandle);
        QFETCH(bool, withMatches);
        QFETCH(uint32_t, count);
        QFETCH(bool, withEvents);
        const KxDeviceMatch* matches = withMatches ? &bridge : nullptr;
        const KxEventTable* table = withEvents ? &events : nullptr;

        KX_HANDLE direct = kUnwritten;
        const KX_STATUS expected = KXU_Init(withHandle ? &direct : nullptr, matches, count, table, 1);
        if (expected == KX_SUCCESS)
            KXU_Uninit(direct);

        KX_HANDLE driver = kUnwritten;
        QCOMPARE(usbInit(withHandle ? &driver : nullptr, matches, count, table, 1), expected);
        if (expected == KX_SUCCESS)
            usbUninit(driver);
        else if (withHandle)
            QCOMPARE(driver, direct);  // whatever the kit left there
    }

    // The kit reports the plugged board through the caller's own table, on
    // the thread that dispatches, and only when the caller dispatches; the
    // release reports it gone from inside USB_UNINIT.
    void eventsArriveThroughTheCallersTable()
    {
        KX_HANDLE driver = 0;
        QCOMPARE(usbInit(&driver, &bridge, 1, &events, 1), KX_STATUS(KX_SUCCESS));
        QVERIFY(recorder.seen.empty());

        QCOMPARE(dispatchWhenSignalled(), 1u);
        QCOMPARE(recorder.seen.size(), size_t(1));
        QVERIFY(recorder.seen[0].attach);
        QVERIFY(recorder.seen[0].device != 0);
        QCOMPARE(recorder.seen[0].thread, QThread::currentThreadId());

        usbUninit(driver);
        QCOMPARE(recorder.seen.size(), size_t(2));
        QVERIFY(!recorder.seen[1].attach);
        QCOMPARE(recorder.seen[1].device, recorder.seen[0].device);
        QCOMPARE(recorder.seen[1].thread, QThread::currentThreadId());
    }

    // USB_UNINIT hands on whatever it gets: a handle never delivered releases
    // nothing, the real one stops the events.
    void uninitPassesAnyHandle()
    {
        KX_HANDLE driver = 0;
        QCOMPARE(usbInit(&driver, &bridge, 1, &events, 1), KX_STATUS(KX_SUCCESS));
        QCOMPARE(dispatchWhenSignalled(), 1u);

        usbUninit(driver + 1000);
        usbUninit(0);
        QCOMPARE(KXSIM_Unplug(), 0);
        QCOMPARE(dispatchWhenSignalled(), 1u);
        QCOMPARE(recorder.seen.size(), size_t(2));
        QVERIFY(!recorder.seen[1].attach);

        usbUninit(driver);
        QCOMPARE(KXSIM_Plug("qv450"), 0);
        QVERIFY(!eventsPending());
        QCOMPARE(KXU_DispatchEvents(), 0u);
        QCOMPARE(recorder.seen.size(), size_t(2));
    }

    // Unloading leaves nothing behind, and a fresh load works as the first.
    void unloadAndLoadAgain()
    {
        QCOMPARE(dlclose(library), 0);
        QVERIFY(!dlopen(USB_KALDEX_FILE, RTLD_NOW | RTLD_NOLOAD));
        QVERIFY2(load(), dlerror());

        KX_HANDLE driver = 0;
        QCOMPARE(usbInit(&driver, &bridge, 1, &events, 1), KX_STATUS(KX_SUCCESS));
        QCOMPARE(dispatchWhenSignalled(), 1u);
        usbUninit(driver);
    }

    void cleanupTestCase()
    {
        if (library)
            QCOMPARE(dlclose(library), 0);
    }
};

QTEST_MAIN(TestUsbKaldex)
#include "tst_usb_kaldex.moc"
