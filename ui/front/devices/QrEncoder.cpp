/*
 * Turns a text into the modules of a QR symbol with libqrencode and hands them to QML. encode()
 * maps the level first, then passes the UTF-8 bytes to the library and copies the symbol into a
 * value that owns its data; matrix() only reshapes that value for scripts. No state is kept
 * between calls, and both library objects are freed by their smart pointers on every return.
 */
#include "ui/front/devices/QrEncoder.h"

#include <QZXing.h>
#include <QZXingFilter.h>
#include <QtQml>
#include <qrencode.h>

#include <memory>

namespace {

// Trims and upper-cases first, so " m " gives level M. An unknown text returns false and leaves
// *level as it was; encode() then returns its empty matrix.
bool levelFromText(const QString &text, QRecLevel *level)
{
    const QString upper = text.trimmed().toUpper();
    if (upper.isEmpty() || upper == QLatin1String("L"))
        *level = QR_ECLEVEL_L;
    else if (upper == QLatin1String("M"))
        *level = QR_ECLEVEL_M;
    else if (upper == QLatin1String("Q"))
        *level = QR_ECLEVEL_Q;
    else if (upper == QLatin1String("H"))
        *level = QR_ECLEVEL_H;
    else
        return false;
    return true;
}

using CodePtr = std::unique_ptr<QRcode, decltype(&QRcode_free)>;
using InputPtr = std::unique_ptr<QRinput, decltype(&QRinput_free)>;

} // namespace

QrEncoder::QrEncoder(QObject *parent)
    : QObject(parent)
{ }

QrEncoder::Matrix QrEncoder::encode(const QString &text, const QString &level)
{
    Matrix result;
    QRecLevel ecLevel = QR_ECLEVEL_L;
    if (!levelFromText(level, &ecLevel))
        return result;

    const QByteArray bytes = text.toUtf8();
    CodePtr code(nullptr, &QRcode_free);
    if (bytes.isEmpty()) {
        // The string calls refuse an empty text; an input without data still gives a version-1
        // symbol that decodes to the empty text.
        InputPtr input(QRinput_new2(0, ecLevel), &QRinput_free);
        if (input)
            code.reset(QRcode_encodeInput(input.get()));
    } else {
        // Byte mode with an explicit length, so a NUL inside the text does not cut it short.
        code.reset(QRcode_encodeData(
            bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, ecLevel));
    }
    // A null code is the library's refusal. The width must fit the version, 25 for version 2,
    // because the copy below reads width × width bytes.
    if (!code || code->version < 1 || code->width != 17 + 4 * code->version)
        return result;

    result.version = code->version;
    result.size = code->width;
    const int count = code->width * code->width;
    result.modules.resize(count);
    for (int i = 0; i < count; ++i)
        result.modules[i] = char(code->data[i] & 1); // the other bits say which pattern it is
    return result;
}

QVariantMap QrEncoder::matrix(const QString &text, const QString &level) const
{
    const Matrix m = encode(text, level);
    QVariantMap out;
    out.insert(QStringLiteral("version"), m.version);
    out.insert(QStringLiteral("size"), m.size);
    // Starts all light, so only dark modules need writing.
    QString modules(m.modules.size(), QLatin1Char('0'));
    for (int i = 0; i < m.modules.size(); ++i) {
        if (m.modules.at(i))
            modules[i] = QLatin1Char('1');
    }
    out.insert(QStringLiteral("modules"), modules);
    return out;
}

void QrEncoder::registerQmlTypes()
{
    qmlRegisterSingletonType<QrEncoder>("com.tovra.qr", 1, 0, "QrEncoder",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new QrEncoder; });
    qmlRegisterType<QZXing>("QZXing", 2, 3, "QZXing");
    qmlRegisterType<QZXingFilter>("QZXing", 2, 3, "QZXingFilter");
}
