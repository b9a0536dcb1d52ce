// The about box: its texts and window, closing by OK, Enter and Esc, its one
// instance beside the other windows, and the search for the system
// information program through the registry store.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

#include "event_waits.h"
#include "forms.h"
#include "frm_about2.h"
#include "frm_startup.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "registry.h"

using namespace brelgo;

namespace {

const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// The two keys where the system information program is registered.
const QByteArray kPathKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n";
const QByteArray kFolderKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n";

// Looks up an action of the start window by its object name. It returns null when no action has
// that name, so the callers' trigger() depends on init having shown the start window first.
QAction* menuItem(const char* name)
{
    return frmStartup().window()->findChild<QAction*>(QLatin1String(name));
}

// Looks up a named child of the about box's current window, as a QLabel unless another type is
// given. The window is fetched on every call because an unload and a reload build a new window
// object.
template <typename T = QLabel>
T* control(const char* name)
{
    return frmAbout2().window()->findChild<T*>(QLatin1String(name));
}

// The labels or lines of a control array, by their index.
template <typename T>
QList<T*> controlArray(const char* name)
{
    // findChildren returns every child with that name in no order the tests can rely on, so the
    // list is sorted by the "index" property. For example, the two lblDisclaimer labels come out
    // as index 0, then index 1. A child without the property reads as 0.
    QList<T*> items = frmAbout2().window()->findChildren<T*>(QLatin1String(name));
    std::sort(items.begin(), items.end(),
              [](T* a, T* b) { return a->property("index").toInt() < b->property("index").toInt(); });
    return items;
}

// A value's bytes in the store's hex list form.
QByteArray hexList(const QByteArray& bytes)
{
    // Each byte becomes two lowercase hex digits, and the pairs are joined by commas, so "ab"
    // gives "61,62". The cast to uchar keeps bytes above 0x7f from printing as negative numbers.
    // rightJustified pads small values, so a zero byte gives "00".
    QByteArrayList parts;
    for (const char c : bytes)
        parts << QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0');
    return parts.join(',');
}

// Collects the warnings given while it lives, instead of printing them.
class CapturedWarnings {
public:
    // The previous handler is saved while this one is installed. sink_ is static, so warnings go
    // to the list of the instance constructed last.
    CapturedWarnings() : previous_(qInstallMessageHandler(&CapturedWarnings::take)) { sink_ = &texts; }
    ~CapturedWarnings()
    {
        // Puts back the handler that was active before. Clearing the sink makes any later call to
        // take drop the text instead of writing into a destroyed list.
        qInstallMessageHandler(previous_);
        sink_ = nullptr;
    }
    // A copy would put back the saved handler a second time when it is destroyed.
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;

    QStringList texts;

private:
    // Only warnings are kept. Other message types are neither stored nor passed to the previous
    // handler, so they go silent while an instance lives.
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg && sink_)
            sink_->append(text);
    }

    // Static because a message handler is a plain function pointer and cannot carry an object.
    static inline QStringList* sink_ = nullptr;
    QtMessageHandler previous_;
};

}  // namespace

// Each test function runs between init and cleanup. These give it a fresh scratch folder, a
// registry store file inside that folder, a shown start window, and a program starter that only
// records what it is asked to start.
class TestAboutBox : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Each recorded start is the program followed by its arguments, joined by '|'. For example,
    // the command line /opt/none/sysinfo --report "all parts" is recorded as
    // "/opt/none/sysinfo|--report|all parts".
    QStringList started;  // "program|argument|..." per start
    // This is what the recording starter returns. Setting it to false makes StartSysInfo see a
    // failed start.
    bool startWorks = true;

    // The store always sits at this one name in the scratch folder. The file need not exist: tests
    // that write no store leave it missing on purpose.
    QString storePath() const { return dir->filePath(QStringLiteral("registry.reg")); }

    // %DIR% stands for the scratch folder.
    QString expand(QString text) const { return text.replace(QStringLiteral("%DIR%"), dir->path()); }

    // Every %DIR% is replaced by the scratch path in UTF-8, and then the whole text is written.
    // QVERIFY inside a void helper only leaves the helper, so a failed open is recorded as a
    // failure but the caller goes on.
    void writeStore(QByteArray text)
    {
        text.replace("%DIR%", dir->path().toUtf8());
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Runs the rest of the calling scope in the scratch folder.
    [[nodiscard]] auto inScratchFolder()
    {
        // The old folder is captured by value in the guard. Callers keep the guard in a named
        // variable ("back") so the switch lasts to the end of their scope; a guard that is thrown
        // away would switch back at once.
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir->path());
        return qScopeGuard([before] { QDir::setCurrent(before); });
    }

    // A path ending in "/" is made a folder, any other a file.
    void makeFiles(const QStringList& paths)
    {
        // Paths are relative to the scratch folder, and each file is created empty. For example,
        // "tools/MSINFO32.EXE/" makes a folder with that name, so a lookup that expects a file
        // finds a folder instead.
        for (const QString& path : paths) {
            const QString full = dir->filePath(path);
            if (path.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(full));
                continue;
            }
            // The parent folders are made first, so a deep path such as "about/folder with
            // blank/MSINFO32.EXE" needs just one entry. Opening with WriteOnly creates an empty
            // file, or empties one that already exists.
            QVERIFY(QDir().mkpath(QFileInfo(full).path()));
            QFile file(full);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

private slots:
    // A new temporary folder is made for each test, so files from one test never reach the next.
    // The store path is set before the start window is shown. The starter lambda captures this,
    // records each request into started, and answers with startWorks.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        registry::setStoreFile(storePath());
        started.clear();
        startWorks = true;
        frmAbout2().setProgramStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments).join(QLatin1Char('|'));
            return startWorks;
        });
        frmStartup().Show();
    }

    // Reverses init: the about box is unloaded and the recording lambda is dropped so it does not
    // outlive this test. The store path is reset, and the temporary folder is deleted along with
    // everything made in it.
    void cleanup()
    {
        frmAbout2().Unload();
        frmAbout2().setProgramStarter({});
        registry::setStoreFile(QString());
        dir.reset();
    }

    // Opens the box through the start window's menu, the way a user does, and checks each text,
    // the default button, the focus and the logo.
    void textsAfterLoad()
    {
        menuItem("mnuAbout")->trigger();
        QDialog* w = frmAbout2().window();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->objectName(), QStringLiteral("frmAbout2"));
        QCOMPARE(w->windowTitle(), QStringLiteral("About brelgo"));
        QCOMPARE(control("lblTitle")->text(), QStringLiteral("brelgo"));
        QCOMPARE(control("lblVersion")->text(), QStringLiteral("Version 1.0.0"));
        // The description label is expected to be empty.
        QCOMPARE(control("lblDescription")->text(), QString());

        const QList<QLabel*> disclaimer = controlArray<QLabel>("lblDisclaimer");
        QCOMPARE(disclaimer.size(), 2);
        QCOMPARE(disclaimer[0]->text(), QStringLiteral("ACCURACY OF INFORMATION"));
        QVERIFY(!disclaimer[1]->text().isEmpty());

        auto* ok = control<QPushButton>("cmdOK");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(w->focusWidget(), ok);
        QCOMPARE(control<QPushButton>("cmdSysInfo")->text(), QStringLiteral("&System Info..."));
        // A non-null pixmap shows the logo image was loaded.
        QVERIFY(!control("picMorvithLogo")->pixmap().isNull());

        // Four labels are set to black text. The version label instead keeps the application
        // palette's button text colour.
        const QColor black(Qt::black);
        for (QWidget* label : {static_cast<QWidget*>(control("lblTitle")), static_cast<QWidget*>(control("lblDescription")),
                               static_cast<QWidget*>(disclaimer[0]), static_cast<QWidget*>(disclaimer[1])})
            QCOMPARE(label->palette().color(QPalette::WindowText), black);
        QCOMPARE(control("lblVersion")->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::ButtonText));
    }

    // The expected size works out to 404 by 332 pixels. Minimum and maximum sizes equal to it mean
    // the window cannot be resized.
    void fixedDialogWindow()
    {
        menuItem("mnuAbout")->trigger();
        QDialog* w = frmAbout2().window();
        QVERIFY(w->isWindow());
        // With no parent widget, the box is a top-level window of its own and not a child of the
        // start window.
        QVERIFY(!w->parentWidget());
        QCOMPARE(w->size(), QSize(6060 / 15, 4980 / 15));
        QCOMPARE(w->minimumSize(), w->size());
        QCOMPARE(w->maximumSize(), w->size());
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Not modal, so the start window's menus stay usable while the box is open.
        QVERIFY(!w->isModal());
    }

    // Hand-placed controls: all inside the window, none over another, every
    // text wholly visible; the separator parts the upper from the lower part.
    void layout()
    {
        // Only named direct children are counted, which skips unnamed helper widgets. Exactly ten
        // are expected.
        menuItem("mnuAbout")->trigger();
        QDialog* w = frmAbout2().window();
        QList<QWidget*> controls;
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().isEmpty())
                controls << child;
        }
        QCOMPARE(controls.size(), 10);  // logo, 3 labels, 2 lines, 2 disclaimer labels, 2 buttons
        for (QWidget* c : controls) {
            // The window's rect() and the children's geometry() use the same coordinates: those of
            // the window's interior.
            QVERIFY2(w->rect().contains(c->geometry()), qPrintable(c->objectName()));
            for (QWidget* other : controls) {
                if (other != c)
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->objectName() + QStringLiteral(" / ") + other->objectName()));
            }
            // Picture labels are skipped. A word-wrapped label needs heightForWidth at its current
            // width; other labels must fit their size hint in both height and width.
            if (auto* label = qobject_cast<QLabel*>(c); label && label->pixmap().isNull()) {
                const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                QVERIFY2(needed <= label->height(), qPrintable(label->objectName()));
                if (!label->wordWrap())
                    QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
            }
            if (auto* button = qobject_cast<QPushButton*>(c))
                QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
        }

        // The two separator lines must lie directly on top of each other: QRect::bottom() is y +
        // height - 1. For example, an upper line at y 100 with height 1 has bottom 100, so the
        // lower line must start at y 101.
        const QList<QWidget*> lines = controlArray<QWidget>("Line1");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
        QCOMPARE(lines[1]->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(lines[1]->y(), lines[0]->geometry().bottom() + 1);
        QCOMPARE(lines[1]->height(), 2);
        QCOMPARE(lines[0]->width(), lines[1]->width());
        // The upper controls must end above the first line, and the lower controls must start
        // below the second.
        const int separator = lines[0]->y();
        for (const char* upper : {"picMorvithLogo", "lblTitle", "lblVersion", "lblDescription"})
            QVERIFY2(control<QWidget>(upper)->geometry().bottom() < separator, upper);
        for (const char* lower : {"lblDisclaimer", "cmdOK", "cmdSysInfo"})
            QVERIFY2(control<QWidget>(lower)->y() > lines[1]->geometry().bottom(), lower);
        // The OK button sits above the System Info button.
        QVERIFY(control<QWidget>("cmdOK")->y() < control<QWidget>("cmdSysInfo")->y());
    }

    // "OK", Enter, Esc and the title bar's close button all unload it; the
    // next "About" builds a fresh window.
    void closing_data()
    {
        // Key codes are positive, so the sign of the value is enough to tell a key row from a
        // click or a close.
        QTest::addColumn<int>("key");  // 0: click OK; -1: close the window
        QTest::newRow("OK") << 0;
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("close button") << -1;
    }

    // The title text is changed before the close. Seeing the original text after reopening then
    // proves a new window was built, not the old one shown again.
    void closing()
    {
        QFETCH(int, key);
        test::RecordedMessages boxes;
        menuItem("mnuAbout")->trigger();
        QPointer<QDialog> first = frmAbout2().window();
        control("lblTitle")->setText(QStringLiteral("changed"));

        // The key goes to the focused widget, which textsAfterLoad shows is the OK button.
        if (key == 0)
            control<QPushButton>("cmdOK")->click();
        else if (key < 0)
            QVERIFY(first->close());
        else
            QTest::keyClick(first->focusWidget(), Qt::Key(key));
        // The box counts as unloaded at once, but its window is only deleted when the posted
        // deferred-delete events are sent. Only after that does the QPointer read null.
        QVERIFY(!frmAbout2().isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // Closing must never start the system information program.
        QVERIFY(started.isEmpty());

        menuItem("mnuAbout")->trigger();
        QVERIFY(frmAbout2().isLoaded() && frmAbout2().window()->isVisible());
        QCOMPARE(control("lblTitle")->text(), QStringLiteral("brelgo"));
        // No message box may appear at any point: not on closing and not on reopening.
        QVERIFY(boxes.texts.isEmpty());
    }

    // A hidden box is shown again by the next "About", and it is the same object, not a second
    // one. Each bool adds 0 or 1, so the count is the number of visible top-level widgets named
    // frmAbout2.
    void oneInstance()
    {
        menuItem("mnuAbout")->trigger();
        QDialog* first = frmAbout2().window();
        first->hide();
        menuItem("mnuAbout")->trigger();
        QCOMPARE(frmAbout2().window(), first);
        QVERIFY(first->isVisible());

        int aboutBoxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            aboutBoxes += w->objectName() == QLatin1String("frmAbout2") && w->isVisible();
        QCOMPARE(aboutBoxes, 1);
    }

    // Choosing a chip unloads the start window; the about box stays.
    void staysBesideAChipPanel()
    {
        // Picking the chip entry opens its panel and unloads the start window. Unloading the panel
        // brings the start window back. Throughout, the about box keeps the same window object.
        test::RecordedMessages boxes;
        menuItem("mnuAbout")->trigger();
        QDialog* about = frmAbout2().window();
        menuItem("mnuQV430")->trigger();
        QVERIFY(!frmStartup().isLoaded());
        QCOMPARE(frmAbout2().window(), about);
        QVERIFY(about->isVisible());

        QVERIFY(panelForm(QStringLiteral("frmqv430"))->Unload());
        QVERIFY(frmStartup().isLoaded());
        QCOMPARE(frmAbout2().window(), about);
    }

    // Run inside the event loop, where closing the last window ends the run:
    // with the start window gone the about box keeps it going until it closes.
    void outlivesTheStartWindow()
    {
        // The steps are queued with a zero timer so they run once exec has started. The inner
        // timer runs one loop turn after Exit, records whether the box is still shown, and then
        // unloads it, which should end exec. If that never happens, the watchdog stops exec with
        // code 1 and sets timedOut.
        bool aboutOpenAfterExit = false;
        bool timedOut = false;
        QTimer::singleShot(0, this, [&] {
            menuItem("mnuAbout")->trigger();
            menuItem("mnuExit")->trigger();
            QTimer::singleShot(0, this, [&] {
                aboutOpenAfterExit = frmAbout2().isLoaded() && frmAbout2().window()->isVisible();
                frmAbout2().Unload();
            });
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(test::kGenerousMs);
        QCoreApplication::exec();
        QVERIFY(!frmStartup().isLoaded());
        QVERIFY(aboutOpenAfterExit);
        QVERIFY(!timedOut);
    }

    // A click on the button starts exactly the PATH value, shows no message, and leaves the box
    // open.
    void sysInfoButton()
    {
        test::RecordedMessages boxes;
        writeStore(kPathKey + "\"PATH\"=\"/opt/sysinfo\"\n");
        menuItem("mnuAbout")->trigger();
        control<QPushButton>("cmdSysInfo")->click();
        QCOMPARE(started, QStringList{"/opt/sysinfo"});
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(frmAbout2().isLoaded());
    }

    // Where the program is found, what is started, and when the one message
    // comes instead. The recording starter stands in for the real start.
    void startSysInfo_data()
    {
        // %DIR% stays as literal text here. startSysInfo expands it against the scratch folder of
        // each run before comparing.
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QStringList>("expectStarted");
        QTest::addColumn<bool>("expectMessage");

        // The folder value is absolute, and the tool file is made relative to the scratch folder.
        // The expected start is the folder joined with the program file name.
        const QByteArray folder = kFolderKey + "\"MSINFO\"=\"%DIR%/tools\"\n";
        const QStringList tool{"tools/MSINFO32.EXE"};
        const QStringList startedTool{"%DIR%/tools/MSINFO32.EXE"};
        // A typed value that holds zero bytes.
        const QByteArray noData = "hex(1):\n";

        // In C++ the text holds \", which the store reads as an escaped quote. The command line is
        // split at blanks, and the quotes group "all parts" into one argument. No file exists at
        // the path, yet it is started anyway.
        QTest::newRow("PATH is the command line, not checked")
            << kPathKey + "\"PATH\"=\"/opt/none/sysinfo --report \\\"all parts\\\"\"\n" << QStringList() << true
            << QStringList{"/opt/none/sysinfo|--report|all parts"} << false;
        // The folder value has no data, which would end the search with the message if it were
        // read. So a successful start proves the folder key is skipped once PATH is read.
        QTest::newRow("PATH first, the folder key not read")
            << kPathKey + "\"PATH\"=\"/opt/sysinfo\"\n" + kFolderKey + "\"MSINFO\"=" + noData << QStringList() << true
            << QStringList{"/opt/sysinfo"} << false;
        // Raw bytes of type 1 without a terminating NUL read the same as quoted text.
        QTest::newRow("PATH stored without its NUL")
            << kPathKey + "\"PATH\"=hex(1):" + hexList("/opt/sysinfo") + "\n" << QStringList() << true
            << QStringList{"/opt/sysinfo"} << false;
        // The length 13 includes the terminating NUL, which the read drops.
        QTest::newRow("PATH stored with its NUL")
            << kPathKey + "\"PATH\"=hex(1):" + hexList(QByteArray("/opt/sysinfo", 13)) + "\n" << QStringList() << true
            << QStringList{"/opt/sysinfo"} << false;
        QTest::newRow("folder holds MSINFO32.EXE") << folder << tool << true << startedTool << false;
        QTest::newRow("PATH key without PATH, then the folder")
            << kPathKey + "\"Other\"=\"/opt/other\"\n" + folder << tool << true << startedTool << false;
        // The file holds a doubled backslash, which the store reads as one. The resulting
        // backslash folder path still finds the tool, and the start uses '/' as the separator.
        QTest::newRow("folder as a backslash path")
            << kFolderKey + "\"MSINFO\"=\"%DIR%\\\\tools\"\n" << tool << true << startedTool << false;
        QTest::newRow("folder with blanks")
            << kFolderKey + "\"MSINFO\"=\"%DIR%/system tools\"\n" << QStringList{"system tools/MSINFO32.EXE"}
            << true << QStringList{"%DIR%/system tools/MSINFO32.EXE"} << false;
        // Split at its blanks, the text would name the decoy "about/folder".
        QTest::newRow("relative folder with blanks: the file checked, whole")
            << kFolderKey + "\"MSINFO\"=\"about\\\\folder with blank\"\n"
            << QStringList{"about/folder with blank/MSINFO32.EXE", "about/folder"} << true
            << QStringList{"%DIR%/about/folder with blank/MSINFO32.EXE"} << false;
        // A file whose name is the whole text exists in the working folder, yet the text is still
        // split into program and argument.
        QTest::newRow("a bare name is looked up in PATH, not in the working folder")
            << kPathKey + "\"PATH\"=\"sysinfo --x\"\n" << QStringList{"sysinfo --x"} << true
            << QStringList{"sysinfo|--x"} << false;
        // As with the bare name: the file "tools/sys info" exists, but the start is "tools/sys"
        // with the argument "info".
        QTest::newRow("a relative path is split as well")
            << kPathKey + "\"PATH\"=\"tools/sys info\"\n" << QStringList{"tools/sys info"} << true
            << QStringList{"tools/sys|info"} << false;
        // 1025 bytes are one more than GetKeyValue accepts (see its "1025 bytes do not" row), so
        // the PATH read fails and the folder key is tried next.
        QTest::newRow("PATH too long for the buffer, then the folder")
            << kPathKey + "\"PATH\"=hex(1):" + hexList(QByteArray(1025, 'a')) + "\n" + folder << tool << true
            << startedTool << false;

        // From here on, every row expects no start and the message.
        QTest::newRow("folder without MSINFO32.EXE")
            << folder << QStringList{"tools/"} << true << QStringList() << true;
        // A folder with the program's file name does not count as the program.
        QTest::newRow("MSINFO32.EXE is a folder")
            << folder << QStringList{"tools/MSINFO32.EXE/"} << true << QStringList() << true;
        QTest::newRow("neither key")
            << QByteArray("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"PATH\"=\"/opt/sysinfo\"\n") << QStringList()
            << true << QStringList() << true;
        // A null QByteArray means no store is written at all. startSysInfo tests isNull, not
        // isEmpty.
        QTest::newRow("no store file") << QByteArray() << QStringList() << true << QStringList() << true;
        // Unlike a PATH that is too long, a PATH without data ends the search: the folder, though
        // it holds the tool, is not tried.
        QTest::newRow("PATH without data, the folder not tried")
            << kPathKey + "\"PATH\"=" + noData + folder << tool << true << QStringList() << true;
        QTest::newRow("folder without data")
            << kFolderKey + "\"MSINFO\"=" + noData << QStringList() << true << QStringList() << true;
        // An empty PATH text ends the search too, even though the folder holds the tool.
        QTest::newRow("PATH an empty text, the folder not tried")
            << kPathKey + "\"PATH\"=\"\"\n" + folder << tool << true << QStringList() << true;
        // The start is attempted and recorded, and the message follows because the starter reports
        // failure.
        QTest::newRow("the start fails")
            << kPathKey + "\"PATH\"=\"/opt/sysinfo\"\n" << QStringList() << false << QStringList{"/opt/sysinfo"} << true;
    }

    void startSysInfo()
    {
        QFETCH(QByteArray, store);
        QFETCH(QStringList, files);
        QFETCH(bool, startWorks);
        QFETCH(QStringList, expectStarted);
        QFETCH(bool, expectMessage);
        // Only a non-null store is written, so the "no store file" row leaves the file missing.
        if (!store.isNull())
            writeStore(store);
        makeFiles(files);
        this->startWorks = startWorks;
        for (QString& s : expectStarted)
            s = expand(s);

        // Relative names would find the files made here.
        const auto back = inScratchFolder();
        // Set up last, so only messages from StartSysInfo itself are recorded.
        test::RecordedMessages boxes;
        frmAbout2().StartSysInfo();
        QCOMPARE(started, expectStarted);
        // A failure shows exactly one message, with that text.
        QCOMPARE(boxes.texts, expectMessage ? QStringList{kUnavailable} : QStringList());
    }

    // A store path that leads to anything but a regular file of sensible
    // size is refused at once with a warning, never read: a pipe without a
    // writer would block the window, a device would be read without end.
    void storeOnlyFromASmallRegularFile_data()
    {
        // A warning is matched with endsWith, so any path in front of the expected text is
        // allowed. For example, the full store path followed by ": not a regular file" matches
        // "registry.reg: not a regular file".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning");  // empty: none expected
        QTest::addColumn<QStringList>("expectStarted");

        const QString notRegular = QStringLiteral("registry.reg: not a regular file");
        QTest::newRow("named pipe") << "pipe" << notRegular << QStringList();
        QTest::newRow("character device") << "/dev/zero" << QStringLiteral("/dev/zero: not a regular file")
                                          << QStringList();
        QTest::newRow("link to a character device") << "link to /dev/zero" << notRegular << QStringList();
        QTest::newRow("link to a named pipe") << "link to a pipe" << notRegular << QStringList();
        QTest::newRow("folder") << "folder" << notRegular << QStringList();
        QTest::newRow("one byte over the limit")
            << "over" << QStringLiteral("registry.reg: larger than %1 bytes").arg(registry::kMaxStoreBytes)
            << QStringList();
        // At exactly the limit the store is read normally: the start happens and there is no
        // warning.
        QTest::newRow("exactly the limit is read") << "limit" << QString() << QStringList{"/opt/sysinfo"};
    }

    void storeOnlyFromASmallRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QFETCH(QStringList, expectStarted);

        // Only the "link to a pipe" row uses this path, as the link's target.
        const QString pipe = dir->filePath(QStringLiteral("pipe"));
        if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
        if (kind == QLatin1String("/dev/zero"))
            registry::setStoreFile(kind);
        if (kind == QLatin1String("link to /dev/zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), storePath()));
        if (kind == QLatin1String("link to a pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(QFile::link(pipe, storePath()));
        }
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(storePath()));
        if (kind == QLatin1String("over") || kind == QLatin1String("limit")) {
            // A good store, filled up with a comment to the size wanted.
            QByteArray store = kPathKey + "\"PATH\"=\"/opt/sysinfo\"\n;";
            // The target size is one byte over the limit for "over" and exactly the limit for
            // "limit".
            const qsizetype size = registry::kMaxStoreBytes + (kind == QLatin1String("over") ? 1 : 0);
            // The ";" opens a comment line. Filling it with size - current - 1 'x' bytes plus a
            // newline hits the target exactly: for example, 80 bytes so far and a target of 1000
            // give 919 'x' bytes plus the newline, 1000 in all.
            store += QByteArray(size - store.size() - 1, 'x') + '\n';
            writeStore(store);
            // Confirms the file on disk has exactly the intended size before the read.
            QCOMPARE(QFileInfo(storePath()).size(), size);
        }

        test::RecordedMessages boxes;
        QStringList warnings;
        {
            // Capture is limited to this block, so the previous handler is back before the checks
            // run. The texts are copied out before the capturer is destroyed.
            CapturedWarnings captured;
            frmAbout2().StartSysInfo();
            warnings = captured.texts;
        }
        QCOMPARE(started, expectStarted);
        // The message appears exactly when nothing was started.
        QCOMPARE(boxes.texts, expectStarted.isEmpty() ? QStringList{kUnavailable} : QStringList());
        // A warning must appear exactly when the row names one, and each captured warning must end
        // with that text.
        QCOMPARE(warnings.isEmpty(), warning.isEmpty());
        for (const QString& text : warnings)
            QVERIFY2(text.endsWith(warning), qPrintable(text));
    }

    // One value read as text: the NUL rule, the DWORD digits, the other types.
    void getKeyValue_data()
    {
        QTest::addColumn<QByteArray>("value");  // right-hand side in the store; empty: no such value
        QTest::addColumn<bool>("expectRead");
        QTest::addColumn<QString>("expectText");

        // Quoted text is stored with its terminating NUL (registryCalls shows "text" stored as 5
        // bytes), and the read drops it.
        QTest::newRow("text with its NUL") << QByteArray("\"/opt/sysinfo\"") << true << "/opt/sysinfo";
        QTest::newRow("text without NUL") << "hex(1):" + hexList("/opt") << true << "/opt";
        // Of two trailing NULs only one is removed, so "ab\0\0" reads as "ab\0".
        QTest::newRow("only the last NUL goes") << "hex(1):" + hexList(QByteArray("ab\0\0", 4)) << true
                                               << QString::fromLatin1("ab\0", 3);
        QTest::newRow("empty text") << QByteArray("\"\"") << true << "";
        // Non-ASCII UTF-8 bytes in the store come back as the same characters.
        QTest::newRow("8-bit text") << QByteArray("\"/opt/Gr\xC3\xB6\xC3\x9F" "e\"") << true
                                    << QString::fromUtf8("/opt/Gr\xC3\xB6\xC3\x9F" "e");
        // 1024 bytes is the most that can be read. One more byte makes the read fail and leaves
        // the text empty.
        QTest::newRow("1024 bytes fit") << "hex(1):" + hexList(QByteArray(1024, 'a')) << true
                                        << QString(1024, QLatin1Char('a'));
        QTest::newRow("1025 bytes do not") << "hex(1):" + hexList(QByteArray(1025, 'a')) << false << "";
        // DWORDs come back as "&h" and hex digits. When the top byte is zero, only its two digits
        // are dropped ("00001234" gives "&h001234"); zero low bytes are kept ("12000000" gives
        // "&h12000000").
        QTest::newRow("DWORD") << QByteArray("dword:12345678") << true << "&h12345678";
        QTest::newRow("DWORD with a zero top byte") << QByteArray("dword:00001234") << true << "&h001234";
        QTest::newRow("DWORD with zero low bytes") << QByteArray("dword:12000000") << true << "&h12000000";
        // An unhandled type still counts as read, but the caller's text is left as it was.
        QTest::newRow("other type keeps the caller's text") << QByteArray("hex:01,02") << true << "caller's";
        // A missing value fails and clears the caller's text.
        QTest::newRow("no such value") << QByteArray() << false << "";
    }

    void getKeyValue()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expectRead);
        QFETCH(QString, expectText);
        // The key always holds "Other", so the key exists even when "Value" is left out. That way
        // the last row tests a missing value, not a missing key.
        writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"Other\"=\"x\"\n" +
                   (value.isEmpty() ? QByteArray() : "\"Value\"=" + value + "\n"));

        // Starting from a known text lets each row tell an untouched text from a cleared one.
        QString text = QStringLiteral("caller's");
        QCOMPARE(frmAbout2().GetKeyValue(registry::kLocalMachine, QStringLiteral("SOFTWARE\\Test"),
                                         QStringLiteral("Value"), text),
                 expectRead);
        QCOMPARE(text, expectText);
    }

    // A missing key also clears the caller's text. Asking the current-user root for a key stored
    // under the local machine root fails too.
    void getKeyValueOfAMissingKey()
    {
        writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"Value\"=\"x\"\n");
        QString text = QStringLiteral("caller's");
        QVERIFY(!frmAbout2().GetKeyValue(registry::kLocalMachine, QStringLiteral("SOFTWARE\\Other"),
                                         QStringLiteral("Value"), text));
        QCOMPARE(text, QString());
        QVERIFY(!frmAbout2().GetKeyValue(registry::kCurrentUser, QStringLiteral("SOFTWARE\\Test"),
                                         QStringLiteral("Value"), text));
    }

    // A typed value with no bytes makes GetKeyValue throw instead of returning false.
    void getKeyValueWithoutData()
    {
        writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"Value\"=hex(1):\n");
        QString text;
        QVERIFY_THROWS_EXCEPTION(RegistryValueError,
                                 frmAbout2().GetKeyValue(registry::kLocalMachine, QStringLiteral("SOFTWARE\\Test"),
                                                         QStringLiteral("Value"), text));
    }

    // The registry calls themselves.
    void registryCalls()
    {
        // This store exercises comments starting with ";" and "#", a blank line, CRLF line ends,
        // and blanks around "=" and after the value.
        writeStore("; comment\n# comment\n\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
                   "  \"Value\" = \"text\"  \r\n"
                   "\"Number\"=dword:0000ABCD\n"
                   "\"Typed\"=hex(7):61,00,00\n");
        registry::Key key = 0;
        using registry::Status;
        // Key and value names match regardless of case: "software\\TEST" opens "SOFTWARE\\Test",
        // and "VALUE" finds "Value".
        QCOMPARE(registry::openKey(registry::kLocalMachine, "software\\TEST", registry::kRead, &key), Status::Ok);
        QVERIFY(key != 0);

        std::uint32_t type = 0;
        std::uint8_t data[8] = {};
        std::uint32_t size = sizeof data;
        QCOMPARE(registry::queryValue(key, "VALUE", &type, data, &size), Status::Ok);
        QCOMPARE(type, registry::kSz);
        // The size includes the terminating NUL: "text" is 5 bytes.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(data), int(size)), QByteArray("text", 5));

        size = sizeof data;
        QCOMPARE(registry::queryValue(key, "Number", &type, data, &size), Status::Ok);
        QCOMPARE(type, registry::kDword);
        // A DWORD is returned as four bytes, least significant first: 0000ABCD gives CD AB 00 00.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(data), int(size)), QByteArray("\xCD\xAB\0\0", 4));

        size = 0;
        // With null data and a size of 0, the call reports only the type and the size that is
        // needed: type 7 and 3 bytes here.
        QCOMPARE(registry::queryValue(key, "Typed", &type, nullptr, &size), Status::Ok);
        QCOMPARE(type, 7u);
        QCOMPARE(size, 3u);
        size = 2;
        // A buffer that is too small gives MoreData, and size is set to the 5 bytes that are
        // needed.
        QCOMPARE(registry::queryValue(key, "Value", &type, data, &size), Status::MoreData);
        QCOMPARE(size, 5u);
        QCOMPARE(registry::queryValue(key, "Missing", &type, data, &size), Status::NotFound);

        // A handle can be closed only once. After that, both closing it again and querying through
        // it report InvalidHandle.
        QCOMPARE(registry::closeKey(key), Status::Ok);
        QCOMPARE(registry::closeKey(key), Status::InvalidHandle);
        size = sizeof data;
        QCOMPARE(registry::queryValue(key, "Value", &type, data, &size), Status::InvalidHandle);

        // Read-only: no right to change anything is granted.
        for (const std::uint32_t right : {registry::kSetValue, registry::kCreateSubKey, registry::kCreateLink,
                                          registry::kDelete, registry::kWriteDac, registry::kWriteOwner})
            QCOMPARE(registry::openKey(registry::kLocalMachine, "SOFTWARE\\Test", registry::kRead | right, &key),
                     Status::AccessDenied);
        // A root outside the known ones is refused as a bad handle.
        QCOMPARE(registry::openKey(0x12345u, "SOFTWARE\\Test", registry::kRead, &key), Status::InvalidHandle);
        // "SOFTWARE" has no heading of its own in the store, so it is not found even though a key
        // below it exists.
        QCOMPARE(registry::openKey(registry::kLocalMachine, "SOFTWARE", registry::kRead, &key), Status::NotFound);

        // The store is read when a key is opened.
        QVERIFY(QFile::remove(storePath()));
        // With the file gone, the key that opened a moment ago is not found, which shows the store
        // is not kept between opens.
        QCOMPARE(registry::openKey(registry::kLocalMachine, "SOFTWARE\\Test", registry::kRead, &key), Status::NotFound);
    }

    // A store that breaks the format is refused whole, not read in part.
    void malformedStore_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("inKey");  // after a key's heading, or first in the file
        QTest::newRow("value outside a key") << QByteArray("\"Value\"=\"x\"") << false;
        QTest::newRow("unknown root") << QByteArray("[HKEY_SOMEWHERE\\SOFTWARE]") << false;
        QTest::newRow("no heading") << QByteArray("HKEY_LOCAL_MACHINE\\SOFTWARE") << false;
        QTest::newRow("short DWORD") << QByteArray("\"Value\"=dword:1234567") << true;
        QTest::newRow("bad byte") << QByteArray("\"Value\"=hex(1):61,6") << true;
        QTest::newRow("open text") << QByteArray("\"Value\"=\"x") << true;
        QTest::newRow("unknown escape") << QByteArray("\"Value\"=\"a\\tb\"") << true;
        QTest::newRow("after the value") << QByteArray("\"Value\"=\"x\" y") << true;
        QTest::newRow("unknown form") << QByteArray("\"Value\"=qword:0") << true;
        QTest::newRow("no name") << QByteArray("Value=\"x\"") << true;
    }

    void malformedStore()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, inKey);
        const QByteArray good = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"Good\"=\"x\"\n";
        // In the inKey layout the lines are: the Test heading, "Good", the Other heading, then the
        // bad line.
        writeStore(inKey ? good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n" + line + "\n" : line + "\n" + good);
        // ignoreMessage both expects the warning and keeps it from printing. The test fails if the
        // warning for that line never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(inKey ? QStringLiteral(":4: not understood")
                                                                    : QStringLiteral(":1: not understood")));
        // Even the key that was written correctly is refused, because the whole store is rejected.
        registry::Key key = 0;
        QCOMPARE(registry::openKey(registry::kLocalMachine, "SOFTWARE\\Test", registry::kRead, &key),
                 registry::Status::BadStore);
    }

    // The real start: the program runs detached, its command line split into
    // arguments and never given to a shell.
    void realStart_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("present");  // files in the working folder before the start
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("expectMessage");
        // Runs the real touch program, found in the search path, so the files it creates show
        // which arguments it received.
        const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
        QTest::newRow("arguments") << touch + " %DIR%/first \"%DIR%/with blank\"" << QStringList()
                                   << QStringList{"first", "with blank"} << QStringList() << false;
        // The ";" reaches touch inside an argument, so "one;touch" and "two" are created and "one"
        // is not.
        QTest::newRow("no shell") << touch + " %DIR%/one;touch %DIR%/two" << QStringList()
                                  << QStringList{"one;touch", "two"} << QStringList{"one"} << false;
        // A file whose name is the whole command line sits in the working folder, but touch is
        // still run with the argument "made".
        QTest::newRow("a bare name found through PATH")
            << QString("touch made") << QStringList{"touch made"} << QStringList{"made"} << QStringList() << false;
        // A start that fails shows the message.
        QTest::newRow("no such program") << QString("%DIR%/no-such-program") << QStringList() << QStringList()
                                         << QStringList() << true;
    }

    void realStart()
    {
        QFETCH(QString, commandLine);
        QFETCH(QStringList, present);
        QFETCH(QStringList, created);
        QFETCH(QStringList, absent);
        QFETCH(bool, expectMessage);
        // Clearing the starter makes StartSysInfo do a real start.
        frmAbout2().setProgramStarter({});
        QString value = expand(commandLine);
        // Quotes become \" so that the store's quoted text keeps them inside the PATH value.
        value.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        writeStore(kPathKey + "\"PATH\"=\"" + value.toUtf8() + "\"\n");
        makeFiles(present);

        // The started program works in the working folder too.
        const auto back = inScratchFolder();
        test::RecordedMessages boxes;
        frmAbout2().StartSysInfo();
        QCOMPARE(boxes.texts, expectMessage ? QStringList{kUnavailable} : QStringList());
        // Files come in the order given, so the last one marks the end.
        for (const QString& name : created)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath(name)), test::kGenerousMs);
        // Absent files are checked only after every created file exists, once the program has
        // finished its work.
        for (const QString& name : absent)
            QVERIFY2(!QFile::exists(dir->filePath(name)), qPrintable(name));
    }

    // The folder's MSINFO32.EXE really starts, whole, from a relative folder
    // with blanks; the program that its split text would name does not.
    void realStartOfTheCheckedFile()
    {
        // Each script, when run, creates an empty file with the given name in the scratch folder.
        // Only the owner is given the right to run it.
        frmAbout2().setProgramStarter({});
        const auto script = [this](const QString& path, const QByteArray& made) {
            makeFiles({path});
            QFile file(dir->filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // ": >" creates or empties the file named in single quotes.
            file.write("#!/bin/sh\n: > '" + dir->filePath(QString::fromLatin1(made)).toUtf8() + "'\n");
            file.close();
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        };
        script(QStringLiteral("about/folder with blank/MSINFO32.EXE"), "checked ran");
        // The decoy is a file named "folder" inside "about", which is the program that splitting
        // the value at its blanks would name.
        script(QStringLiteral("about/folder"), "decoy ran");
        // The store reads the doubled backslash as one, giving a relative folder path with blanks.
        writeStore(kFolderKey + "\"MSINFO\"=\"about\\\\folder with blank\"\n");

        const auto back = inScratchFolder();
        test::RecordedMessages boxes;
        frmAbout2().StartSysInfo();
        QVERIFY(boxes.texts.isEmpty());
        // The decoy is checked only after the checked program's file has appeared.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath(QStringLiteral("checked ran"))), test::kGenerousMs);
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("decoy ran"))));
    }
};

// QTEST_MAIN creates the application object and runs the tests. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
