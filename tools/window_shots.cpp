// Saves a PNG of the start window, the about box and every chip panel into
// a folder, so the layout can be looked at without a display.
#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "forms.h"
#include "frm_about2.h"
#include "frm_startup.h"
#include "panel_design.h"
#include "panel_form.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(out.path());
    QTextStream say(stdout);

    auto save = [&](QWidget* window, const QString& name) {
        QApplication::processEvents();
        const QString file = out.filePath(name + QStringLiteral(".png"));
        if (!window->grab().save(file))
            return false;
        say << file << '\n';
        return true;
    };

    brelgo::frmStartup().Show();
    bool ok = save(brelgo::frmStartup().window(), QStringLiteral("frmStartup"));
    brelgo::frmAbout2().Show();
    ok = save(brelgo::frmAbout2().window(), QStringLiteral("frmAbout2")) && ok;
    for (const brelgo::PanelDesign* design : brelgo::chipPanels()) {
        brelgo::PanelForm* panel = brelgo::panelForm(QString::fromLatin1(design->formName));
        panel->Show();
        ok = save(panel->window(), QString::fromLatin1(design->formName)) && ok;
        panel->Unload();
    }
    return ok ? 0 : 1;
}
