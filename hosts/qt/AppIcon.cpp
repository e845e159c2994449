#include "qt/AppIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "framework/DialogTemplate.h"

// The icons are compiled into this static library; the linker would drop
// their registration unless something refers to it.
static void InitIconResources() {
    Q_INIT_RESOURCE(zerant);
}

namespace {

// The scalable picture of an icon whose pictures are "<name>-<size>.png":
// "<name>.svg", when there is one.
QString ScalableFor(const IconTemplate& icon) {
    if (icon.images.empty())
        return QString();
    const QString file = QString::fromStdString(icon.images.front().file);
    const qsizetype dash = file.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return QString();
    const QString svg = QStringLiteral(":/icons/") + file.left(dash) + QStringLiteral(".svg");
    return QFile::exists(svg) ? svg : QString();
}

}  // namespace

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
    // The larger sizes that high-density screens and desktops ask for are
    // drawn from the scalable picture; the small ones stay the template's.
    const QString scalable = ScalableFor(*icon);
    QSvgRenderer renderer(scalable);
    if (!scalable.isEmpty() && renderer.isValid()) {
        for (int size : kScaledSizes) {
            if (!result.availableSizes().contains(QSize(size, size))) {
                QPixmap picture(size, size);
                picture.fill(Qt::transparent);
                QPainter painter(&picture);
                renderer.render(&painter);
                painter.end();
                result.addPixmap(picture);
            }
        }
    }
    return result;
}
