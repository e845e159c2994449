#pragma once

#include <QIcon>

struct IconTemplate;

// Icons of the program. Their pictures (data/icons) are embedded in the
// executable under :/icons/, by their file names. An icon whose pictures are
// "<name>-<size>.png" also has the pictures "<name>-<size>.png" of every
// size in kScaledSizes that is embedded, drawn ahead of the build from the
// scalable picture, so that it is sharp at any pixel ratio. Pictures are read
// only when a size is drawn, and not kept.
class AppIcon {
public:
    static constexpr int kScaledSizes[] = {16, 32, 48, 64, 128, 256};

    // The icon with the template's pictures and the larger sizes; a null
    // icon for no template.
    static QIcon Load(const IconTemplate* icon);
    // The sizes of that icon up to the template's largest picture at the
    // pixel ratio: what a window shows at first, before the larger ones.
    static QIcon LoadUpTo(const IconTemplate* icon, qreal ratio);
};
