// The start window: the program's home, from whose "Device Select" menu a
// chip panel is chosen.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>

namespace brelgo {

class PanelForm;

class FrmStartup final : public QObject {
    Q_OBJECT

public:
    FrmStartup();

    bool isLoaded() const { return window_ != nullptr; }
    QMainWindow* window() const { return window_; }

    // Loads the window if it is not loaded (its load shows it), else shows it.
    void Show();
    // Closes the window, as its close button does; it never refuses.
    void Unload();

    void Form_Load();
    void Form_Unload();

    // The five device items share one procedure; they differ only in the panel.
    void mnuPanel_Click(PanelForm& panel);
    void mnuExit_Click();
    void mnuAbout_Click();

private:
    class Window;

    void buildWindow();

    QPointer<QMainWindow> window_;
};

}  // namespace brelgo
