#include "qt/AppIcon.h"

#include "platform/DialogTemplate.h"

// The icons are compiled into this static library; the linker would drop
// their registration unless something refers to it.
static void InitIconResources() {
    Q_INIT_RESOURCE(zerant);
}

QIcon AppIcon::Load(const IconTemplate* icon) {
    if (!icon)
        return QIcon();
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    QIcon result;
    for (const IconImage& image : icon->images) {
        result.addFile(QStringLiteral(":/icons/") + QString::fromStdString(image.file),
                       QSize(image.size, image.size));
    }
    return result;
}
