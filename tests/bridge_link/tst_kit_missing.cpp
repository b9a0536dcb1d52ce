// Without its driver kit the program still runs: every kit call fails with
// a status whose text says what is missing.
#include <QTest>

#include "kdxsys.h"
#include "lnbapps.h"

using namespace brelgo;

class TestKitMissing : public QObject {
    Q_OBJECT

private slots:
    // A library that cannot be loaded makes every kit call return kKitUnavailable, without the
    // program failing to start.
    void everyCallFailsClearly()
    {
        kdxsys::useKitLibrary("libKX_UTILS_not_installed.so");
        std::int32_t handle = 7;
        QCOMPARE(kdxsys::KXU_InitWnd(&handle, &UsbMatch, 1, &UsbEvents, 1, 0), kdxsys::kKitUnavailable);
        // A failed initialise leaves the caller's handle untouched.
        QCOMPARE(handle, 7);
        const KxDeviceRecord* record = nullptr;
        std::uint32_t done = 0;
        QCOMPARE(kdxsys::KXU_GetDeviceInfo(1, &record), kdxsys::kKitUnavailable);
        QCOMPARE(kdxsys::KXU_Transfer(1, 2, 0, 0, nullptr, 0, &done, nullptr, 1000), kdxsys::kKitUnavailable);
        QCOMPARE(kdxsys::KXU_SetInterface(1, 0, 0), kdxsys::kKitUnavailable);
        QCOMPARE(kdxsys::KXU_ResetDevice(1, 0), kdxsys::kKitUnavailable);
        QCOMPARE(kdxsys::KXU_UninitWnd(1), kdxsys::kKitUnavailable);
        const QString text = StatusToText(kdxsys::kKitUnavailable);
        // The status text says what failed to load and names the library that was asked for.
        QVERIFY2(text.startsWith(QStringLiteral("KX_UTILS could not be loaded: ")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("libKX_UTILS_not_installed.so")));
        // With the kit missing, any status, even a timeout, gives this same text.
        QCOMPARE(StatusToText(KX_STATUS_TIMEOUT), text);
    }
};

QTEST_MAIN(TestKitMissing)
#include "tst_kit_missing.moc"
