// Every picture the settings screens and the network invitation tile name must exist, and each
// has its double-size variant for dense screens. Read from the sources, so that a file that starts
// naming another picture is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

class tst_SettingsImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QDir qml(QStringLiteral(TOVRA_QML_SOURCE_DIR));
        QStringList files;
        const QStringList settings = QDir(qml.filePath(QStringLiteral("settings")))
                                         .entryList({ QStringLiteral("*.qml") }, QDir::Files);
        for (const QString &file : settings)
            files << QStringLiteral("settings/") + file;
        files << QStringLiteral("account/NetworkTile.qml");
        QVERIFY(files.contains(QStringLiteral("settings/UserSettings.qml")));
        const Branding branding;
        QStringList problems;
        for (const QString &file : qAsConst(files)) {
            QFile in(qml.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            QString source = QString::fromUtf8(in.readAll());
            // Reads of the catalogue that are no pictures: a text, the theme switch and its calls.
            for (const char *notPicture : { "branding.productName", "branding.testDarkThemeOn",
                     "branding.loadDefaultDarkTheme", "branding.loadDefaultLightTheme" })
                source.replace(QLatin1String(notPicture), QStringLiteral("\"\""));
            // State names read like icon names to the scan.
            source.replace(QRegularExpression(QStringLiteral("State \\{ name: \"\\w+\"")),
                QStringLiteral("State {"));
            problems << tovratest::problemsIn(file, source, branding);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The pictures drawn for these screens come in double size too.
    void doubleSizeVariants()
    {
        const QDir qml(QStringLiteral(TOVRA_QML_SOURCE_DIR));
        static const QRegularExpression qrcUrl(QStringLiteral("\"qrc:/+images/([^\"]+)\\.png\""));
        for (const QString &file : { QStringLiteral("settings/UserSettings.qml"),
                 QStringLiteral("account/NetworkTile.qml") }) {
            QFile in(qml.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            const QString source = QString::fromUtf8(in.readAll());
            int found = 0;
            for (auto it = qrcUrl.globalMatch(source); it.hasNext(); ++found) {
                const QString name = it.next().captured(1);
                QVERIFY2(!QImage(QStringLiteral(":/images/%1@2x.png").arg(name)).isNull(),
                    qPrintable(name));
            }
            QVERIFY2(found > 2, qPrintable(file));
        }
    }
};

QTEST_MAIN(tst_SettingsImages)

#include "tst_SettingsImages.moc"
