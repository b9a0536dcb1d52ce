/*
 * Runs the start window, a QMainWindow the form holds through a QPointer. Show creates it on first
 * use, buildWindow fills it with a fixed client area, a picture, a hint and the menu bar, and
 * Form_Load shows it; later calls only bring it forward. Each Device Select item closes this
 * window and shows its chip panel, unless a USB connection is open. Any close runs
 * Window::closeEvent, which clears the pointer and calls Form_Unload.
 */
#include "frm_startup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "artwork.h"
#include "forms.h"
#include "frm_about2.h"
#include "kdxsys.h"
#include "message_box.h"
#include "panel_design.h"
#include "panel_form.h"

namespace brelgo {
namespace {

constexpr int kTwipsPerPixel = 15;
// At 15 twips per pixel this is 9885 / 15 = 659 pixels wide, and the height is 3630 / 15 = 242
// pixels.
constexpr int kClientWidth = 9885 / kTwipsPerPixel;
constexpr int kClientHeight = 3630 / kTwipsPerPixel;

}  // namespace

class FrmStartup::Window final : public QMainWindow {
public:
    explicit Window(FrmStartup& form) : form_(form) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        // Cleared before Form_Unload so the form already counts as not loaded; the widget itself
        // is deleted after the close by WA_DeleteOnClose.
        form_.window_ = nullptr;
        form_.Form_Unload();
    }

private:
    FrmStartup& form_;
};

FrmStartup::FrmStartup()
{
    setObjectName(QStringLiteral("frmStartup"));
}

void FrmStartup::Show()
{
    // On first use Form_Load does the showing, hence the early return before the raise and
    // activate below.
    if (!window_) {
        window_ = new Window(*this);
        buildWindow();
        Form_Load();
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FrmStartup::Unload()
{
    if (window_)
        window_->close();
}

void FrmStartup::Form_Load()
{
    window_->show();
}

void FrmStartup::Form_Unload() {}

void FrmStartup::mnuPanel_Click(PanelForm& panel)
{
    if (UsbOpen) {
        MsgBox(QStringLiteral("Exit and ReStart App to change devices"));
        return;
    }
    // The panel's Form_Unload shows this window again when the panel closes.
    Unload();
    panel.Show();
}

void FrmStartup::mnuExit_Click()
{
    Unload();
}

void FrmStartup::mnuAbout_Click()
{
    frmAbout2().Show();
}

void FrmStartup::buildWindow()
{
    QMainWindow* w = window_;
    w->setObjectName(QStringLiteral("frmStartup"));
    w->setWindowTitle(QStringLiteral("Kestrane LNB Control Software"));
    w->setWindowIcon(appIcon());

    // The client area has a fixed size; the window grows around it by the menu bar.
    auto* client = new QWidget(w);
    client->setFixedSize(kClientWidth, kClientHeight);
    w->setCentralWidget(client);
    // The window takes its size from the layout, 659 by 242 plus the menu bar's height, and cannot
    // be resized.
    w->layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto* picture = new QLabel(client);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(startupPicture());
    picture->setGeometry(QRect(QPoint(8, 8), startupPicture().size()));

    auto* hint = new QLabel(client);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setText(QStringLiteral("Select the Required Controller from the drop down menu under Device Select"));
    QFont hintFont(QStringLiteral("Arial"));
    hintFont.setPointSizeF(9.75);
    hint->setFont(hintFont);
    hint->setGeometry(8, 8 + startupPicture().height() + 10, kClientWidth - 16, 22);

    QMenu* devices = w->menuBar()->addMenu(QStringLiteral("Device Select"));
    devices->setObjectName(QStringLiteral("MnuDevSel1"));
    for (const PanelDesign* design : chipPanels()) {
        QAction* item = devices->addAction(QString::fromLatin1(design->menuCaption));
        item->setObjectName(QString::fromLatin1(design->menuItem));
        const QString formName = QString::fromLatin1(design->formName);
        // The panel is looked up by its form name at each click; the frmqv410 design, for example,
        // gives the item "QV410/12" for the panel frmqv410.
        connect(item, &QAction::triggered, this, [this, formName] { mnuPanel_Click(*panelForm(formName)); });
    }
    QAction* exitItem = devices->addAction(QStringLiteral("Exit"));
    exitItem->setObjectName(QStringLiteral("mnuExit"));
    connect(exitItem, &QAction::triggered, this, &FrmStartup::mnuExit_Click);

    QAction* about = w->menuBar()->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, &FrmStartup::mnuAbout_Click);
}

}  // namespace brelgo
