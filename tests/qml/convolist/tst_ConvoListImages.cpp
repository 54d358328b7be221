// Every picture the left column names must exist: each `branding.<name>` the QML files of its
// folder read (through the real catalogue, then the real icon provider or the resources), each
// literal icon name and each qrc image URL, and the pictures a conversation row picks by its
// verification state. Read from the sources, so that a row that starts reading another name is
// checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using tovratest::pictureProblem;
using tovratest::problemsIn;

class tst_ConvoListImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    void sourcesResolve()
    {
        const QDir folder(QStringLiteral(TOVRA_QML_SOURCE_DIR "/convolist"));
        const QStringList files
            = folder.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("OneToOneConvoListItem.qml")));
        QVERIFY(files.contains(QStringLiteral("SearchResults.qml")));
        const QStringList found = tovratest::problemsInFiles(folder, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Drawn at the sizes the rows lay out around.
    void picturesHaveTheirSizes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QSize>("size");
        QTest::newRow("room call") << "qrc:/images/icon_active_call.png" << QSize(16, 16);
        QTest::newRow("conversation call")
            << "qrc:/images/icon_leftnav_av_notification.png" << QSize(16, 12);
        QTest::newRow("pending, grey")
            << "qrc:/images/icon_verify_pending_grey_small.png" << QSize(22, 15);
        QTest::newRow("pending, orange")
            << "qrc:/images/icon_verify_pending_orange_small.png" << QSize(22, 15);
        QTest::newRow("declined") << "qrc:/images/icon_verify_declined_small.png" << QSize(17, 17);
        QTest::newRow("no picture") << "qrc:/images/transparentpixel.png" << QSize(1, 1);
        QTest::newRow("document hit") << "qrc:/images/ic_search_doc.svg" << QSize(40, 40);
        QTest::newRow("voice-memo hit") << "qrc:/images/ic_search_voice_memo.svg" << QSize(40, 40);
    }

    void picturesHaveTheirSizes()
    {
        QFETCH(QString, url);
        QFETCH(QSize, size);
        QCOMPARE(pictureProblem(url), QString());
        QCOMPARE(QImage(QLatin1Char(':') + QUrl(url).path()).size(), size);
    }
};

QTEST_MAIN(tst_ConvoListImages)

#include "tst_ConvoListImages.moc"
