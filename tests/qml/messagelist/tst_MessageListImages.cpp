// Every picture the conversation's message list names must exist: each `branding.<name>` the QML
// files of its folder read (through the real catalogue, then the real icon provider or the
// resources), each literal icon name and each qrc image URL. Read from the sources, so that a row
// that starts reading another name is checked without an edit here.
#include "qml/QmlResources.h"
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QtTest>

namespace {

// Resolves one picture reference as its reader would: a qrc URL by the file, an icon name by the
// tinting provider (with the double-size variant the image buttons ask for on dense screens).
QString pictureProblem(const QString &reference)
{
    if (reference.isEmpty())
        return QStringLiteral("names no picture");
    if (reference.startsWith(QLatin1String("qrc:"))) {
        const QString path = QLatin1Char(':') + QUrl(reference).path();
        return QImage(path).isNull() ? QStringLiteral("%1 is not in the resources").arg(reference)
                                     : QString();
    }
    StandardIconImageProvider provider;
    QSize size;
    if (provider.requestImage(reference + QStringLiteral(":#000000"), &size, QSize()).isNull())
        return QStringLiteral("icon %1 does not resolve").arg(reference);
    if (!QFile::exists(QStringLiteral(":/images/%1@2x.png").arg(reference)))
        return QStringLiteral("icon %1 has no double-size variant").arg(reference);
    return QString();
}

// The problems of one QML source: `file` only labels them.
QStringList problemsIn(const QString &file, const QString &source, const Branding &branding)
{
    QStringList problems;
    QSet<QString> seen;
    static const QRegularExpression brandingRead(QStringLiteral("\\bbranding\\.([A-Za-z_]\\w*)"));
    for (auto it = brandingRead.globalMatch(source); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const int index = branding.metaObject()->indexOfProperty(name.toLatin1().constData());
        if (index < 0) {
            problems << QStringLiteral("%1: branding.%2 is not in the catalogue").arg(file, name);
            continue;
        }
        const QString value = branding.metaObject()->property(index).read(&branding).toString();
        if (name.endsWith(QLatin1String("Color"))) {
            if (!QColor::isValidColor(value))
                problems << QStringLiteral("%1: branding.%2 is no colour").arg(file, name);
            continue;
        }
        const QString problem = pictureProblem(value);
        if (!problem.isEmpty())
            problems << QStringLiteral("%1: branding.%2 %3").arg(file, name, problem);
    }
    static const QRegularExpression literalIcon(
        QStringLiteral("\\b(?:name|backgroundName)\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression qrcUrl(QStringLiteral("\"(qrc:/+images/[^\"]+)\""));
    for (const QRegularExpression *pattern : { &literalIcon, &qrcUrl }) {
        for (auto it = pattern->globalMatch(source); it.hasNext();) {
            const QString reference = it.next().captured(1);
            const QString problem = pictureProblem(reference);
            if (!reference.isEmpty() && !problem.isEmpty())
                problems << QStringLiteral("%1: %2").arg(file, problem);
        }
    }
    return problems;
}

} // namespace

class tst_MessageListImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    // The names the area and the list are built to read, whatever their files say today.
    void listNamesResolve()
    {
        const Branding branding;
        QString source;
        for (const char *name : { "chatMsgAreaBgColor", "chatMsgScrollBtnImgSrc",
                 "chatMsgScrollBtnBgImgSrc", "chatMsgScrollBtnColor", "chatMsgScrollBtnOnColor",
                 "chatMsgScrollBtnBgColor", "chatMsgScrollBtnOnBgColor" })
            source += QStringLiteral("branding.%1\n").arg(QLatin1String(name));
        const QStringList found = problemsIn(QStringLiteral("list"), source, branding);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The checker flags a missing picture (it is the composer's checker, run on a fixture).
    void flagsAMissingIcon()
    {
        const Branding branding;
        QCOMPARE(problemsIn(QStringLiteral("fixture"),
                     QStringLiteral("StandardIcon { name: \"no_such_glyph\" }"), branding)
                     .size(),
            1);
    }

    void sourcesResolve()
    {
        const QDir folder(QStringLiteral(TOVRA_QML_SOURCE_DIR "/messagelist"));
        const QStringList files
            = folder.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("MessageList.qml")));
        const Branding branding;
        QStringList found;
        for (const QString &file : files) {
            QFile in(folder.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            found << problemsIn(file, QString::fromUtf8(in.readAll()), branding);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_MessageListImages)

#include "tst_MessageListImages.moc"
