// What a chip panel offers the link: its log, its controls by name, and the
// few things in which the panels' link procedures differ.
#pragma once

#include <cstdint>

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
    // The 32-bit value of the panel's window that the kit's initialise takes.
    virtual std::uint32_t windowValue() const { return 0; }
    // Whether closing the connection also paints both indicators light red.
    virtual bool disconnectPaintsIndicators() const { return false; }

protected:
    ~LinkHost() = default;
};

}  // namespace brelgo
