// `CaptureProviderStandIn` (TovraTest 1.0): the root of the fakes of the screen chooser's two
// capture providers (fakes/FakeScreenCaptureImageProvider.qml, FakeAppCaptureImageProvider.qml).
// It serves drawn pictures under its image provider id as the real providers serve their
// thumbnails: a test stages the desktops or windows, and the next refresh() empties the list,
// announces it, takes the staged entries as the new snapshot and announces it again.
#include "calls/CaptureThumbnails.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQmlParserStatus>
#include <QQuickImageProvider>
#include <QStringList>
#include <QVariantMap>
#include <QtQml>

#include <memory>

namespace {

// The thumbnails, shared with the image provider the engine owns.
struct Thumbnails
{
    QMutex mutex;
    QList<QImage> images;
};

class StandInImages : public QQuickImageProvider
{
public:
    explicit StandInImages(std::shared_ptr<Thumbnails> thumbnails)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_thumbnails(std::move(thumbnails))
    { }

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        QMutexLocker lock(&m_thumbnails->mutex);
        return capturethumbnails::request(m_thumbnails->images, id, size, requestedSize);
    }

private:
    std::shared_ptr<Thumbnails> m_thumbnails;
};

// A desktop or window of the given size, drawn small enough to fit the chooser as the real
// providers scale their captures: a backdrop in the entry's colour, a window, a task bar and the
// entry's number.
QImage drawThumbnail(const QSize &captured, const QColor &colour, int number)
{
    const QSize fitted = captured.scaled(
        capturethumbnails::kMaxWidth, capturethumbnails::kMaxHeight, Qt::KeepAspectRatio);
    QImage image(fitted.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const int w = image.width();
    const int h = image.height();
    QLinearGradient backdrop(0, 0, w, h);
    backdrop.setColorAt(0, colour.lighter(130));
    backdrop.setColorAt(1, colour.darker(140));
    painter.fillRect(image.rect(), backdrop);
    painter.fillRect(QRect(w / 6, h / 6, w / 2, h / 2), QColor("#F4F4F4"));
    painter.fillRect(QRect(w / 6, h / 6, w / 2, qMax(3, h / 14)), QColor("#3B3B3B"));
    painter.fillRect(QRect(0, h - qMax(4, h / 12), w, qMax(4, h / 12)), QColor(0, 0, 0, 150));
    QFont font;
    font.setPixelSize(qMax(8, h / 4));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(w / 2, h / 3, w / 2, h / 2), Qt::AlignCenter, QString::number(number));
    return image;
}

} // namespace

class CaptureProviderStandIn : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // The image provider id it serves under ("screencapture" or "appcapture"); read once, when
    // the object is complete.
    Q_PROPERTY(QString providerId MEMBER m_providerId NOTIFY providerIdChanged)
    Q_PROPERTY(int numImages READ numImages NOTIFY numImagesChanged)
    // How often refresh() ran.
    Q_PROPERTY(int refreshCount READ refreshCount NOTIFY refreshCountChanged)

public:
    using QObject::QObject;

    int numImages() const { return m_names.size(); }
    int refreshCount() const { return m_refreshCount; }

    void classBegin() override { }
    void componentComplete() override
    {
        QQmlEngine *engine = qmlEngine(this);
        if (engine && !m_providerId.isEmpty())
            engine->addImageProvider(m_providerId, new StandInImages(m_thumbnails));
    }

    // What the next refresh() lists: maps with `width` and `height` (the captured size),
    // optional `name`, `id` (the native handle) and `color`.
    Q_INVOKABLE void stage(const QVariantList &entries) { m_staged = entries; }

    Q_INVOKABLE void refresh()
    {
        ++m_refreshCount;
        emit refreshCountChanged();
        {
            QMutexLocker lock(&m_thumbnails->mutex);
            m_thumbnails->images.clear();
        }
        m_names.clear();
        m_ids.clear();
        emit numImagesChanged();

        static const QStringList palette = { QStringLiteral("#2E6DA4"), QStringLiteral("#3C8D5A"),
            QStringLiteral("#8C4A9E"), QStringLiteral("#B5652B") };
        QList<QImage> images;
        for (int i = 0; i < m_staged.size(); ++i) {
            const QVariantMap entry = m_staged.at(i).toMap();
            const QSize captured(entry.value(QStringLiteral("width"), 1920).toInt(),
                entry.value(QStringLiteral("height"), 1080).toInt());
            const QColor colour(
                entry.value(QStringLiteral("color"), palette.at(i % palette.size())).toString());
            images.append(drawThumbnail(captured, colour, i + 1));
            m_names.append(entry.value(QStringLiteral("name")).toString());
            m_ids.append(entry.value(QStringLiteral("id"), 0).toULongLong());
        }
        {
            QMutexLocker lock(&m_thumbnails->mutex);
            m_thumbnails->images = images;
        }
        emit numImagesChanged();
    }

    // As the application provider answers: 0 and empty beyond the list.
    Q_INVOKABLE qulonglong id(int i) const { return i >= 0 && i < m_ids.size() ? m_ids.at(i) : 0; }
    Q_INVOKABLE QString name(int i) const
    {
        return i >= 0 && i < m_names.size() ? m_names.at(i) : QString();
    }

signals:
    void providerIdChanged();
    void numImagesChanged();
    void refreshCountChanged();

private:
    QString m_providerId;
    std::shared_ptr<Thumbnails> m_thumbnails = std::make_shared<Thumbnails>();
    QVariantList m_staged;
    QStringList m_names;
    QList<quint64> m_ids;
    int m_refreshCount = 0;
};

static void registerCaptureProviderStandIn()
{
    qmlRegisterType<CaptureProviderStandIn>("TovraTest", 1, 0, "CaptureProviderStandIn");
}
Q_COREAPP_STARTUP_FUNCTION(registerCaptureProviderStandIn)

#include "CaptureProviderStandIn.moc"
