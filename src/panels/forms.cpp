#include "forms.h"

#include <map>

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
    static std::map<QString, PanelForm*> instances;
    if (auto found = instances.find(formName); found != instances.end())
        return found->second;
    for (const PanelDesign* design : chipPanels()) {
        if (formName == QLatin1String(design->formName))
            return instances[formName] = new PanelForm(*design);
    }
    return nullptr;
}

}  // namespace brelgo
