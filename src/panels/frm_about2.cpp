#include "frm_about2.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

#include "artwork.h"
#include "message_box.h"
#include "registry.h"
#include "version_info.h"

namespace brelgo {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kClientWidth = 6060 / kTwipsPerPixel;
constexpr int kClientHeight = 4980 / kTwipsPerPixel;

// Where the system information program is registered: its own path first,
// else the folder that holds it.
const char kSysInfoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char kSysInfoValue[] = "PATH";
const char kSysInfoLocationKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
const char kSysInfoLocationValue[] = "MSINFO";
const char kSysInfoProgram[] = "\\MSINFO32.EXE";

constexpr std::uint32_t kValueBufferSize = 1024;

const char kDisclaimer[] =
    "The register settings, read-back values and decodes shown by this program serve the "
    "evaluation of Kestrane LNB controllers on an evaluation board only. Check every setting "
    "against the chip's current data sheet before relying on it. Kestrane accepts no liability "
    "for results obtained with this software.";

QLabel* label(QWidget* parent, const char* name, const QRect& geometry, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// One stroke of the etched separator.
QWidget* line(QWidget* parent, int index, const QRect& geometry, const QColor& colour)
{
    auto* l = new QWidget(parent);
    l->setObjectName(QStringLiteral("Line1"));
    l->setProperty("index", index);
    l->setGeometry(geometry);
    l->setAutoFillBackground(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::Window, colour);
    l->setPalette(palette);
    return l;
}

}  // namespace

// The about box's top-level window: no parent, so it stays when the start
// window goes, and the run goes on while it is open.
class FrmAbout2::Window final : public QDialog {
public:
    explicit Window(FrmAbout2& form)
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
          form_(form)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // Esc: "OK" is the cancel button as well.
    void reject() override { form_.cmdOK_Click(); }

    // QDialog's own close handling would route through reject(); the about
    // box never refuses to close.
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        form_.window_ = nullptr;
    }

private:
    FrmAbout2& form_;
};

FrmAbout2::FrmAbout2()
{
    setObjectName(QStringLiteral("frmAbout2"));
}

void FrmAbout2::Show()
{
    if (!window_) {
        window_ = new Window(*this);
        buildWindow();
        Form_Load();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FrmAbout2::Unload()
{
    if (window_)
        window_->close();
}

void FrmAbout2::Form_Load()
{
    const QString title = QString::fromUtf8(version_info::kTitle);
    window_->setWindowTitle(QStringLiteral("About ") + title);
    window_->findChild<QLabel*>(QStringLiteral("lblVersion"))
        ->setText(QStringLiteral("Version %1.%2.%3")
                      .arg(version_info::kMajor)
                      .arg(version_info::kMinor)
                      .arg(version_info::kRevision));
    window_->findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(title);
    window_->findChild<QLabel*>(QStringLiteral("lblDescription"))
        ->setText(QString::fromUtf8(version_info::kComments));
}

void FrmAbout2::cmdOK_Click()
{
    Unload();
}

void FrmAbout2::cmdSysInfo_Click()
{
    StartSysInfo();
}

void FrmAbout2::StartSysInfo()
{
    try {
        QString SysInfoPath;
        if (GetKeyValue(registry::kLocalMachine, QLatin1String(kSysInfoKey), QLatin1String(kSysInfoValue),
                        SysInfoPath)) {
            if (startCommandLine(SysInfoPath))
                return;
        } else if (GetKeyValue(registry::kLocalMachine, QLatin1String(kSysInfoLocationKey),
                               QLatin1String(kSysInfoLocationValue), SysInfoPath)) {
            // The program's name comes as a backslash path; this platform
            // separates with slashes.
            SysInfoPath += QLatin1String(kSysInfoProgram);
            SysInfoPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // The file checked is the file started: whole, by its full path,
            // never split at blanks nor looked up in PATH.
            const QFileInfo checked(SysInfoPath);
            if (checked.isFile() && startProgram(checked.absoluteFilePath(), {}))
                return;
        }
    } catch (const std::exception&) {
        // Whatever went wrong, the user gets the one message below.
    }
    MsgBox(QStringLiteral("System Information Is Unavailable At This Time"));
}

bool FrmAbout2::GetKeyValue(std::uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                            QString& KeyVal)
{
    registry::Key hKey = 0;
    // The key is closed on every way out, a fault included.
    const auto closeKey = qScopeGuard([&hKey] {
        if (hKey)
            registry::closeKey(hKey);
    });
    const auto failed = [&KeyVal] {
        KeyVal.clear();
        return false;
    };

    // The store is read-only: read rights are all that can be granted.
    if (registry::openKey(KeyRoot, KeyName.toLocal8Bit().constData(), registry::kRead, &hKey) !=
        registry::Status::Ok)
        return failed();

    QByteArray tmpVal(kValueBufferSize, '\0');
    std::uint32_t KeyValSize = kValueBufferSize;
    std::uint32_t KeyValType = 0;
    if (registry::queryValue(hKey, SubKeyRef.toLocal8Bit().constData(), &KeyValType,
                             reinterpret_cast<std::uint8_t*>(tmpVal.data()), &KeyValSize) != registry::Status::Ok)
        return failed();

    // A text normally ends in a NUL that is not part of it; a value stored
    // without one is kept whole. A value without data has no last character.
    if (KeyValSize == 0)
        throw RegistryValueError("registry value without data");
    tmpVal.truncate(tmpVal.at(KeyValSize - 1) == '\0' ? KeyValSize - 1 : KeyValSize);

    switch (KeyValType) {
    case registry::kSz:
        KeyVal = QString::fromLocal8Bit(tmpVal);
        break;
    case registry::kDword: {
        // Two digits per byte, the most significant byte first.
        QString digits = QStringLiteral("&h");
        for (qsizetype i = tmpVal.size() - 1; i >= 0; --i)
            digits += QStringLiteral("%1").arg(static_cast<std::uint8_t>(tmpVal.at(i)), 2, 16, QLatin1Char('0')).toUpper();
        KeyVal = digits;
        break;
    }
    default:
        // Other types are not read as text: the caller's text stays.
        break;
    }
    return true;
}

FrmAbout2::ProgramStarter FrmAbout2::setProgramStarter(ProgramStarter starter)
{
    ProgramStarter previous = std::move(starter_);
    starter_ = std::move(starter);
    return previous;
}

bool FrmAbout2::startCommandLine(const QString& commandLine)
{
    // Never through a shell: the text is split into the program and its
    // arguments (double quotes group). An absolute path that names an
    // existing file is that program whole, so a folder with blanks in its
    // name still works. Only an absolute one: a bare name is looked up in
    // PATH, so a file of that name in the working folder must not decide.
    QString program = commandLine;
    QStringList arguments;
    const QFileInfo whole(commandLine);
    if (!(whole.isAbsolute() && whole.isFile())) {
        arguments = QProcess::splitCommand(commandLine);
        if (arguments.isEmpty())
            return false;
        program = arguments.takeFirst();
    }
    return startProgram(program, arguments);
}

bool FrmAbout2::startProgram(const QString& program, const QStringList& arguments)
{
    if (starter_)
        return starter_(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void FrmAbout2::buildWindow()
{
    QDialog* w = window_;
    w->setObjectName(QStringLiteral("frmAbout2"));
    w->setFixedSize(kClientWidth, kClientHeight);

    auto* logo = new QLabel(w);
    logo->setObjectName(QStringLiteral("picMorvithLogo"));
    logo->setPixmap(aboutLogo());
    logo->setGeometry(QRect(QPoint(16, 16), aboutLogo().size()));

    const int textLeft = 16 + aboutLogo().width() + 16;
    const int textWidth = kClientWidth - textLeft - 16;

    QLabel* title = label(w, "lblTitle", QRect(textLeft, 16, textWidth, 32), QStringLiteral("Application Title"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(15.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    setTextColour(title, Qt::black);

    QLabel* version = label(w, "lblVersion", QRect(textLeft, 54, textWidth, 20), QStringLiteral("Version"));
    setTextColour(version, w->palette().color(QPalette::ButtonText));

    QLabel* description =
        label(w, "lblDescription", QRect(textLeft, 80, textWidth, 68), QStringLiteral("App Description"));
    description->setWordWrap(true);
    setTextColour(description, Qt::black);

    // The etched separator: a grey line with a white one under it.
    line(w, 0, QRect(8, 160, kClientWidth - 16, 1), QColor(0x80, 0x80, 0x80));
    line(w, 1, QRect(8, 161, kClientWidth - 16, 2), Qt::white);

    const int buttonWidth = 96;
    const int buttonLeft = kClientWidth - 16 - buttonWidth;
    QLabel* heading = label(w, "lblDisclaimer", QRect(16, 176, buttonLeft - 32, 18),
                            QStringLiteral("ACCURACY OF INFORMATION"));
    heading->setProperty("index", 0);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    setTextColour(heading, Qt::black);

    QLabel* disclaimer =
        label(w, "lblDisclaimer", QRect(16, 198, buttonLeft - 32, kClientHeight - 198 - 12), QLatin1String(kDisclaimer));
    disclaimer->setProperty("index", 1);
    disclaimer->setWordWrap(true);
    setTextColour(disclaimer, Qt::black);

    auto* ok = new QPushButton(QStringLiteral("OK"), w);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(buttonLeft, 180, buttonWidth, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FrmAbout2::cmdOK_Click);

    auto* sysInfo = new QPushButton(QStringLiteral("&System Info..."), w);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setGeometry(buttonLeft, 218, buttonWidth, 28);
    connect(sysInfo, &QPushButton::clicked, this, &FrmAbout2::cmdSysInfo_Click);

    ok->setFocus();
}

}  // namespace brelgo
