#include "forms.h"

#include <map>
#include <memory>

#include "frm_about2.h"
#include "frm_startup.h"
#include "panel_design.h"
#include "panel_form.h"

namespace brelgo {

// The instances live to the end of the run: unloading a window keeps its
// instance and member data, so nothing here is ever deleted.
FrmStartup& frmStartup()
{
    static FrmStartup* instance = new FrmStartup;
    return *instance;
}

FrmAbout2& frmAbout2()
{
    static FrmAbout2* instance = new FrmAbout2;
    return *instance;
}

PanelForm* panelForm(const QString& formName)
{
    // Lives as long as the panels it owns: a map destroyed at exit would
    // leave them unreachable, which leak checkers rightly report.
    static auto& instances = *new std::map<QString, std::unique_ptr<PanelForm>>;
    if (auto found = instances.find(formName); found != instances.end())
        return found->second.get();
    for (const PanelDesign* design : chipPanels()) {
        if (formName == QLatin1String(design->formName))
            return (instances[formName] = std::make_unique<PanelForm>(*design)).get();
    }
    return nullptr;
}

}  // namespace brelgo
