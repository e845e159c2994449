#pragma once

#include <cstdint>
#include <vector>

#include "framework/DialogTemplate.h"

// Lays out a dialog template as the in-memory DLGTEMPLATE that
// CreateDialogIndirectParam reads: the header, no menu (the host attaches
// the menu bar built from the template), the caption, the font, then one
// DLGITEMTEMPLATE per control in template order, each aligned to four bytes.
// The window is created hidden; the host shows it in its modal run.
std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& tpl);
