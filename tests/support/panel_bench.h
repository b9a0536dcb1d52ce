// A chip panel shown on a fresh simulated bench for one test; closed and
// unloaded after, whatever the test did.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "event_waits.h"
#include "forms.h"
#include "lnbapps.h"
#include "log_box.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "shape_indicator.h"
#include "sim_bench.h"

namespace brelgo::test {

class PanelBench {
public:
    // modalBoxes: boxes wait as real ones do (see RecordedMessages).
    PanelBench(const char* formName, const char* chip, bool modalBoxes = false)
        : sim(chip), boxes(modalBoxes), form(*panelForm(QLatin1String(formName)))
    {
        form.Show();
    }

    ~PanelBench()
    {
        if (UsbOpen)
            form.cmdClose_Click();
        form.Unload();
    }

    PanelBench(const PanelBench&) = delete;
    PanelBench& operator=(const PanelBench&) = delete;

    template <typename W = QWidget>
    W* get(const QString& name) const
    {
        W* w = form.window()->findChild<W*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString text(const QString& name) const { return get<QWidget>(name)->property("text").toString(); }
    bool enabled(const QString& name) const { return get(name)->isEnabled(); }
    QColor fill(const QString& name) const { return get<ShapeIndicator>(name)->fillColor(); }
    // A fault box marked light red once its bit read 1.
    bool marked(const QString& name) const
    {
        return get<QLineEdit>(name)->palette().color(QPalette::Base) == QColor(255, 128, 128);
    }
    QString log() const { return get<LogBox>(QStringLiteral("txtLog"))->toPlainText(); }
    void click(const QString& name) const { get<QPushButton>(name)->click(); }
    QTimer* timer(const char* name) const { return get<QTimer>(QLatin1String(name)); }

    // The bit buttons of every register row that can be pressed.
    int enabledBitButtons() const
    {
        int count = 0;
        for (const RegisterDesign& reg : form.design().registers) {
            for (int bit = 0; bit < 8; ++bit)
                count += enabled(QLatin1String(reg.button(bit)));
        }
        return count;
    }

    SimBench sim;
    RecordedMessages boxes;
    PanelForm& form;
};

}  // namespace brelgo::test
