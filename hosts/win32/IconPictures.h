#pragma once

#include "framework/DialogTemplate.h"

struct HICON__;

// The icon pictures of the templates are PNG files of data/icons, built into
// the executable as RCDATA resources named after the files. Loads the
// picture of `icon` of the given size (else its largest) as an icon handle,
// null when the executable does not hold it. The caller destroys it.
HICON__* LoadIconPicture(const IconTemplate& icon, int size);
