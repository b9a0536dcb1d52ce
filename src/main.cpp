#include <QApplication>

#include "forms.h"
#include "frm_startup.h"
#include "message_box.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(brelgo::kProgramTitle));
    QApplication::setApplicationVersion(QStringLiteral(BRELGO_VERSION));
    // The program ends when its last window is unloaded.
    QApplication::setQuitOnLastWindowClosed(true);
    brelgo::frmStartup().Show();
    return QApplication::exec();
}
