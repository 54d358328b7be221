// The image messages' QML types under test: the real file-id check, a stand-in for the encrypted
// picture item under its real module name (support/AsyncImageStandIn.qml), and `PictureStore`
// (TovraTest 1.0), which puts made pictures into the engine's real "imageserver" as a decoding
// bubble would.
#include "ui/front/files/FileIdForm.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QtQml>

class PictureStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A width x height picture under id (and a copy fitted within 360 px under id + "_360"): a
    // small landscape, so that the gallery shows what a photo looks like in the bubbles.
    Q_INVOKABLE bool store(const QString &id, int width, int height)
    {
        auto *server = provider();
        if (!server || width <= 0 || height <= 0)
            return false;
        const QImage picture = scene(width, height);
        server->addImage(id, picture);
        server->addImage(id + QStringLiteral("_360"),
            picture.width() > 360 || picture.height() > 360
                ? picture.scaled(360, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : picture);
        return true;
    }

    Q_INVOKABLE bool has(const QString &id) const
    {
        auto *server = provider();
        return server && server->hasImage(id);
    }

private:
    TovraImageProvider *provider() const
    {
        QQmlEngine *engine = qmlEngine(this);
        return engine ? dynamic_cast<TovraImageProvider *>(
                   engine->imageProvider(QStringLiteral("imageserver")))
                      : nullptr;
    }

    static QImage scene(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, QColor(QStringLiteral("#5aa9e6")));
        sky.setColorAt(1, QColor(QStringLiteral("#d8ecf8")));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QStringLiteral("#ffd166")));
        const int sun = qMax(4, qMin(width, height) / 5);
        painter.drawEllipse(QPoint(width * 7 / 10, height / 3), sun / 2, sun / 2);
        painter.setBrush(QColor(QStringLiteral("#3a7d44")));
        painter.drawEllipse(QPointF(width * 0.25, height * 1.05), width * 0.6, height * 0.35);
        painter.setBrush(QColor(QStringLiteral("#2d6a4f")));
        painter.drawEllipse(QPointF(width * 0.85, height * 1.1), width * 0.55, height * 0.4);
        return image;
    }
};

static void registerFileMessageTypes()
{
    FileIdForm::registerQmlType();
    qmlRegisterType(QUrl::fromLocalFile(
                        QStringLiteral(TOVRA_QML_SUPPORT_DIR "/AsyncImageStandIn.qml")),
        "AsyncImage", 1, 0, "AsyncImage");
    qmlRegisterType<PictureStore>("TovraTest", 1, 0, "PictureStore");
}
Q_COREAPP_STARTUP_FUNCTION(registerFileMessageTypes)

#include "FileMessageTypes.moc"
