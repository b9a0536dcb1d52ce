// Shows a chip panel for one test and unloads it again, whatever the test did.
#pragma once

#include <QString>
#include <QWidget>

#include "forms.h"
#include "panel_form.h"

namespace brelgo::test {

class ShownPanel {
public:
    explicit ShownPanel(const QString& formName) : form_(panelForm(formName))
    {
        if (form_)
            form_->Show();
    }
    ~ShownPanel()
    {
        if (form_)
            form_->Unload();
    }
    ShownPanel(const ShownPanel&) = delete;
    ShownPanel& operator=(const ShownPanel&) = delete;

    PanelForm* form() const { return form_; }
    QWidget* window() const { return form_ ? form_->window() : nullptr; }

private:
    PanelForm* form_;
};

}  // namespace brelgo::test
