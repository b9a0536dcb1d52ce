// What a chip panel offers the link: its log and its controls by name.
#pragma once

#include <QString>

class QWidget;

namespace brelgo {

class LinkHost {
public:
    virtual void WriteLog(const QString& text, const QString& separator = QString()) = 0;
    virtual void LogError(const QString& text) = 0;
    // A control of the panel's window by its name; nullptr while the window
    // is not loaded or has no such control.
    virtual QWidget* control(const QString& name) const = 0;

protected:
    ~LinkHost() = default;
};

}  // namespace brelgo
