// The program's window classes: one instance each for the whole run,
// created on first use and reached by class name.
#pragma once

#include <QString>

namespace brelgo {

class FrmAbout2;
class FrmStartup;
class PanelForm;

FrmStartup& frmStartup();
FrmAbout2& frmAbout2();

// The chip panel of that window class ("frmqv430"); nullptr for an unknown name.
PanelForm* panelForm(const QString& formName);

}  // namespace brelgo
