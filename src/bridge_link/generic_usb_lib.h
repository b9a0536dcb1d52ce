// Link utilities that work on the panels' controls.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace brelgo {

// Appends text and then separator to box (emptying it first when clear is
// true) and moves the caret to the end, so the box shows its newest line.
// A box with a line limit drops its oldest lines beyond it.
void AppendText(QPlainTextEdit* box, const QString& text, const QString& separator, bool clear);

}  // namespace brelgo
