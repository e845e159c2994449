#include "qt/AppIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <map>

#include "framework/DialogTemplate.h"

// The icons are compiled into this static library; the linker would drop
// their registration unless something refers to it.
static void InitIconResources() {
    Q_INIT_RESOURCE(zerant);
}

namespace {

// An icon of one picture file per size that keeps no picture: each is read
// when drawn, so that the large sizes sent once to the window system cost no
// memory afterwards.
class PictureFilesEngine : public QIconEngine {
public:
    void Add(int size, const QString& path) { m_files.emplace(size, path); }
    bool IsEmpty() const { return m_files.empty(); }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (m_files.empty())
            return QPixmap();
        // The smallest picture at least as large, else the largest; scaled
        // down or up to the size asked for.
        const int want = std::max(size.width(), size.height());
        auto at = m_files.lower_bound(want);
        if (at == m_files.end())
            --at;
        QPixmap picture(at->second);
        if (!picture.isNull() && picture.size() != size)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto& [size, path] : m_files)
            sizes.append(QSize(size, size));
        return sizes;
    }
    QString key() const override { return QStringLiteral("ZerantPictureFiles"); }
    QIconEngine* clone() const override { return new PictureFilesEngine(*this); }

private:
    std::map<int, QString> m_files;
};

QString ResourcePath(const std::string& file) {
    return QStringLiteral(":/icons/") + QString::fromStdString(file);
}

// The icon's pictures up to maxSize pixels: the template's, then the
// embedded "<name>-<size>.png" of the sizes it lacks.
QIcon Pictures(const IconTemplate* icon, int maxSize) {
    if (!icon)
        return QIcon();
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    auto* engine = new PictureFilesEngine;
    QIcon result(engine);
    for (const IconImage& image : icon->images) {
        if (image.size <= maxSize)
            engine->Add(image.size, ResourcePath(image.file));
    }
    const std::string first = icon->images.empty() ? std::string() : icon->images.front().file;
    const std::size_t dash = first.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        const std::string stem = first.substr(0, dash + 1);
        for (int size : AppIcon::kScaledSizes) {
            const bool own =
                std::any_of(icon->images.begin(), icon->images.end(),
                            [size](const IconImage& image) { return image.size == size; });
            const QString path = ResourcePath(stem + std::to_string(size) + ".png");
            if (size <= maxSize && !own && QFile::exists(path))
                engine->Add(size, path);
        }
    }
    return engine->IsEmpty() ? QIcon() : result;
}

}  // namespace

QIcon AppIcon::Load(const IconTemplate* icon) {
    return Pictures(icon, kScaledSizes[std::size(kScaledSizes) - 1]);
}

QIcon AppIcon::LoadUpTo(const IconTemplate* icon, qreal ratio) {
    int largest = 0;
    if (icon) {
        for (const IconImage& image : icon->images)
            largest = std::max(largest, image.size);
    }
    return Pictures(icon, static_cast<int>(std::ceil(largest * std::max<qreal>(ratio, 1))));
}
