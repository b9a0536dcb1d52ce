// Link utilities: the log append, the pipe records, the event table and the
// kit's attach and detach callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "lnbapps.h"
#include "log_box.h"


namespace brelgo {

// Appends text and then separator to box (emptying it first when clear is
// true) and moves the caret to the end, so the box shows its newest line.
// The box's text reads as the old text, text and separator joined: a CR
// that ends one append and an LF that starts the next are one line break.
void AppendText(LogBox* box, const QString& text, const QString& separator, bool clear);

// Copies the pipe records of an alternate setting; false, leaving pipes as
// they were, when the setting has no endpoints.
bool SetPipesInfo(AltSetting& alt, std::vector<PipeInfo>& pipes);

void FillEventTable(EventTable& table, KxAttachCallback attach, KxDetachCallback detach);

// Diagnostic hooks; they show and keep nothing.
void LibLog(const QString& text, const QString& separator);
void LibTrace(const QString& text);
void AttachDone(bool done);

// The kit's callbacks; userData is the address of AttachCtx. The attach
// answers True (-1) to take the device, False (0) to refuse it.
std::int32_t DeviceAttach(std::uint32_t hDevice, const DeviceRecord* record, void* userData);
void DeviceDetach(std::uint32_t hDevice, void* userData);

// Paints a filled shape of ActivePanel, found by name, with colour index
// colour of the classic palette; nothing when no panel window is loaded.
void PaintActivePanel(const char* shape, double colour);

}  // namespace brelgo
