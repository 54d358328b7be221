// QZXing's QML types (its own version and "QZXing 2.3"), the QR encoder singleton and the
// synthetic camera, registered as the program registers its own; and `QrReader` (singleton of
// TovraTest 1.0), which reads a grabbed picture back: its QR code with QZXing's decoder, its
// pixels (offscreen, a Quick Test's grabImage() gets nothing; grabToImage works).
#include "support/SyntheticCamera.h"
#include "ui/front/devices/QrEncoder.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QVariantMap>
#include <QZXing.h>
#include <QtQml>

class QrReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // { found, text }: found tells an empty code apart from none.
    Q_INVOKABLE QVariantMap decode(const QVariant &image) const
    {
        QZXing decoder;
        decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
        bool found = false;
        QObject::connect(&decoder, &QZXing::decodingFinished, &decoder,
            [&found](bool succeeded) { found = succeeded; });
        const QString text = decoder.decodeImage(image.value<QImage>());
        return { { QStringLiteral("found"), found }, { QStringLiteral("text"), text } };
    }

    // A pixel of a grabbed picture (grabToImage's result.image), alpha included; invalid outside.
    Q_INVOKABLE QColor pixel(const QVariant &image, int x, int y) const
    {
        const QImage picture = image.value<QImage>();
        if (!picture.valid(x, y))
            return {};
        return picture.pixelColor(x, y);
    }

    Q_INVOKABLE QSize size(const QVariant &image) const { return image.value<QImage>().size(); }
};

static void registerQrTypes()
{
    QZXing::registerQMLTypes();
    QrEncoder::registerQmlTypes();
    SyntheticCamera::registerQmlType();
    qmlRegisterSingletonType<QrReader>("TovraTest", 1, 0, "QrReader",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new QrReader; });
}
Q_COREAPP_STARTUP_FUNCTION(registerQrTypes)

#include "QrTypes.moc"
