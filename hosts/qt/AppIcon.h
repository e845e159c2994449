#pragma once

#include <QIcon>

// Icon resources of the program, by resource number. The application icon
// (128) holds a 16 x 16 and a 32 x 32 image, embedded in the executable.
class AppIcon {
public:
    // The icon for a resource number; a null icon for an unknown number.
    static QIcon Load(int iconId);
};
