// Every picture the file, image and voice-memo messages name must exist: each `branding.<name>`
// the QML files of their folder read (through the real catalogue, then the real icon provider or
// the resources), each literal icon name and each qrc image URL. Read from the sources, so that a
// file that starts reading another name is checked without an edit here.
#include "qml/QmlResources.h"
#include "tests/qml/support/PictureReferences.h"
#include "ui/Branding.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using tovratest::problemsIn;

class tst_FileMessageImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initQmlResources(); }

    // The lightbox draws its buttons and loading ring over any picture: ours, at every density.
    void lightboxPicturesResolve()
    {
        for (const char *name : { "lightbox_close", "lightbox_download", "lightbox_loading" }) {
            for (const char *suffix : { ".png", "@2x.png", "@3x.png" }) {
                const QString path = QStringLiteral(":/images/%1%2")
                                         .arg(QLatin1String(name), QLatin1String(suffix));
                QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            }
        }
    }

    void sourcesResolve()
    {
        const QDir folder(QStringLiteral(TOVRA_QML_SOURCE_DIR "/filemessages"));
        const QStringList files
            = folder.entryList({ QStringLiteral("*.qml") }, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("ImageLightbox.qml")));
        const QStringList found = tovratest::problemsInFiles(folder, files);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_FileMessageImages)

#include "tst_FileMessageImages.moc"
