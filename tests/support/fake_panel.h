// A stand-in for a chip panel as the link sees it: a log and a window with
// the controls the link reaches by name.
#pragma once

#include <QColor>
#include <QLineEdit>
#include "log_box.h"
#include <QPushButton>
#include <QWidget>

#include "generic_usb_lib.h"
#include "link_host.h"
#include "lnbapps.h"
#include "vb_types.h"

namespace brelgo::test {

// Test host for the link: a shown window whose children carry the names the link looks up through
// control(), and a log box that receives the link's text.
class FakePanel final : public LinkHost {
public:
    FakePanel()
    {
        // Plain widgets stand in for the two shapes; fill() reads their FillColor property, which
        // stays unset until someone writes it.
        for (const char* name : {"ShpAttach", "ShpHandleStatus"}) {
            auto* shape = new QWidget(&window);
            shape->setObjectName(QLatin1String(name));
        }
        log = new LogBox(&window);
        log->setObjectName(QStringLiteral("txtLog"));
        handle = new QLineEdit(QStringLiteral("Not Initialized"), &window);
        handle->setObjectName(QStringLiteral("txthDriver"));
        status = new QPushButton(QStringLiteral("USB Initialized"), &window);
        status->setObjectName(QStringLiteral("cbNoc"));
        window.show();
        // Loaded last, so the kit's callbacks paint this one.
        ActivePanel = this;
    }

    ~FakePanel()
    {
        // Clears ActivePanel only while it still points here, so a panel constructed later stays
        // active.
        if (ActivePanel == this)
            ActivePanel = nullptr;
    }

    // ActivePanel keeps this object's address, so copies are not allowed.
    FakePanel(const FakePanel&) = delete;
    FakePanel& operator=(const FakePanel&) = delete;

    void WriteLog(const QString& text, const QString& separator) override
    {
        AppendText(log, text, separator, false);
    }
    void LogError(const QString& text) override { WriteLog(text, QString::fromLatin1(kCrLf)); }
    QWidget* control(const QString& name) const override { return window.findChild<QWidget*>(name); }
    bool disconnectPaintsIndicators() const override { return paintsOnDisconnect; }

    // The name must be one the constructor created; any other makes control() return null.
    QColor fill(const char* shape) const
    {
        return control(QLatin1String(shape))->property("FillColor").value<QColor>();
    }
    QString logText() const { return log->toPlainText(); }

    QWidget window;
    LogBox* log;
    QLineEdit* handle;
    QPushButton* status;
    // Returned by disconnectPaintsIndicators(); tests set it before disconnecting.
    bool paintsOnDisconnect = false;
};

}  // namespace brelgo::test
