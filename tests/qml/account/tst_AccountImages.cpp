// Every picture the account drawers and their frame name must exist: each literal qrc image URL
// and each `branding.<name>` they read. Read from the sources, so that a file that starts naming
// another picture is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class tst_AccountImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QStringList files { QStringLiteral("account/ChangePassword.qml"),
            QStringLiteral("account/IDConnections.qml"),
            QStringLiteral("account/PasswordConfirmDrawer.qml"),
            QStringLiteral("account/TerminateAccount.qml"),
            QStringLiteral("account/LeaveNetwork.qml"),
            QStringLiteral("settings/SlideInDrawerPanel.qml") };
        const QDir qml(QStringLiteral(TOVRA_QML_SOURCE_DIR));
        const Branding branding;
        QStringList found;
        for (const QString &file : files) {
            QFile in(qml.filePath(file));
            QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
            QString source = QString::fromUtf8(in.readAll());
            // A text of the catalogue, not a picture.
            source.replace(QLatin1String("branding.productName"), QStringLiteral("\"\""));
            source.replace(QRegularExpression(QStringLiteral("State \\{ name: \"\\w+\"")),
                QStringLiteral("State {"));
            found << tovratest::problemsIn(file, source, branding);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_AccountImages)

#include "tst_AccountImages.moc"
