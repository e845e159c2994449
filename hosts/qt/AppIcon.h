#pragma once

#include <QIcon>

struct IconTemplate;

// Icons of the program. Their pictures (data/icons) are embedded in the
// executable under :/icons/, by their file names.
class AppIcon {
public:
    // The icon with the template's pictures; a null icon for no template.
    static QIcon Load(const IconTemplate* icon);
};
