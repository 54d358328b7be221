// Every picture the message entry bars and the emoji picker name must exist: each `branding.<name>`
// the QML files read (through the real catalogue, then the real icon provider or the resources),
// each literal icon name and each qrc image URL. Read from the sources, so that a bar that starts
// reading another name is checked without an edit here.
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

class tst_ComposerImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    // The checker itself: what it must flag and what it must let pass.
    void flagsWhatIsMissing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("problems");
        QTest::newRow("drawn icon") << "LayeredImage { name: branding.vmEntryMicBtnImgSrc }" << 0;
        QTest::newRow("colour") << "color: branding.vmEntryMicBtnOnColor" << 0;
        QTest::newRow("image URL") << "source: branding.recDots1ImageSource" << 0;
        QTest::newRow("name not in the catalogue") << "name: branding.vmEntryNoSuchImgSrc" << 1;
        QTest::newRow("empty name") << "source: branding.chatMsgAreaBgImgSrc" << 1;
        QTest::newRow("literal icon") << "StandardIcon { name: \"smiley\" }" << 0;
        QTest::newRow("literal icon never drawn") << "StandardIcon { name: \"frowny\" }" << 1;
        QTest::newRow("literal URL") << "source: \"qrc:/images/nothing_here.png\"" << 1;
        QTest::newRow("read twice, reported once") << "branding.vmEntryNoSuchImgSrc; "
                                                      "branding.vmEntryNoSuchImgSrc"
                                                   << 1;
    }
    void flagsWhatIsMissing()
    {
        QFETCH(QString, source);
        QFETCH(int, problems);
        const Branding branding;
        const QStringList found = problemsIn(QStringLiteral("fixture"), source, branding);
        QVERIFY2(found.size() == problems, qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The names the two bars are built to read, before any of their files exists.
    void barNamesResolve()
    {
        const Branding branding;
        QString source;
        for (const char *name : { "vmEntryMicBtnImgSrc", "vmEntryStopRecordBtnImgSrc",
                 "vmEntryStopRecordBtnBgImgSrc", "vmEntryPlayBtnImgSrc", "vmEntryPlayBtnBgImgSrc",
                 "vmEntryPauseBtnImgSrc", "vmEntryPauseBtnBgImgSrc", "vmEntryDelRecBtnImgSrc",
                 "vmEntryDelRecBtnBgImgSrc", "vmEntrySendBtnImgSrc", "msgEntryPaperclipBtnImgSrc",
                 "msgEntryEmojiBtnImgSrc", "recDots1ImageSource", "recDots2ImageSource",
                 "recDots3ImageSource", "recDots4ImageSource", "recDots5ImageSource",
                 "recDots6ImageSource", "recDots7ImageSource", "recDots8ImageSource" })
            source += QStringLiteral("branding.%1\n").arg(QLatin1String(name));
        source += QStringLiteral("name: \"paperclip\"\nname: \"smiley\"\n");
        const QStringList found = problemsIn(QStringLiteral("bars"), source, branding);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void sourcesResolve()
    {
        const QDir qml(QStringLiteral(TOVRA_QML_SOURCE_DIR));
        QStringList files;
        for (const QString &name :
            QDir(qml.filePath(QStringLiteral("composer")))
                .entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name))
            files << QStringLiteral("composer/") + name;
        files << QStringLiteral("widgets/StandardEmojiPicker.qml");

        const Branding branding;
        QStringList found;
        for (const QString &file : files) {
            QFile in(qml.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            found << problemsIn(file, QString::fromUtf8(in.readAll()), branding);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ComposerImages)

#include "tst_ComposerImages.moc"
