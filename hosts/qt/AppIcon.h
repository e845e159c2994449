#pragma once

#include <QIcon>

struct IconTemplate;

// Icons of the program. Their pictures (data/icons) are embedded in the
// executable under :/icons/, by their file names. An icon whose pictures are
// "<name>-<size>.png" gets the sizes it lacks among kScaledSizes drawn from
// "<name>.svg", so that it is sharp at any pixel ratio.
class AppIcon {
public:
    static constexpr int kScaledSizes[] = {16, 32, 48, 64, 128, 256};

    // The icon with the template's pictures; a null icon for no template.
    static QIcon Load(const IconTemplate* icon);
};
