#include "qt/AppIcon.h"

#include "ui/Resources.h"

// The icons are compiled into this static library; the linker would drop
// their registration unless something refers to it.
static void InitIconResources() {
    Q_INIT_RESOURCE(zerant);
}

QIcon AppIcon::Load(int iconId) {
    if (iconId != IDR_MAINFRAME)
        return QIcon();
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/zerant-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/zerant-32.png"), QSize(32, 32));
    return icon;
}
