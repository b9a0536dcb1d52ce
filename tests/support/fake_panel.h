// A stand-in for a chip panel as the link sees it: a log and a window with
// the two indicator shapes, reached by name.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QWidget>

#include "generic_usb_lib.h"
#include "link_host.h"
#include "vb_types.h"

namespace brelgo::test {

class FakePanel final : public LinkHost {
public:
    FakePanel()
    {
        for (const char* name : {"ShpAttach", "ShpHandleStatus"}) {
            auto* shape = new QWidget(&window);
            shape->setObjectName(QLatin1String(name));
        }
        log = new QPlainTextEdit(&window);
        log->setObjectName(QStringLiteral("txtLog"));
    }

    void WriteLog(const QString& text, const QString& separator) override
    {
        AppendText(log, text, separator, false);
    }
    void LogError(const QString& text) override { WriteLog(text, QString::fromLatin1(kCrLf)); }
    QWidget* control(const QString& name) const override { return window.findChild<QWidget*>(name); }

    QColor fill(const char* shape) const
    {
        return control(QLatin1String(shape))->property("FillColor").value<QColor>();
    }
    QString logText() const { return log->toPlainText(); }

    QWidget window;
    QPlainTextEdit* log;
};

}  // namespace brelgo::test
