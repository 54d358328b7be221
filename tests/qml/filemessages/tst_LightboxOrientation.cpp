// A camera JPEG whose EXIF tag says "turn 90°", encrypted into the attachments folder, decoded by
// the real picture item into the real "imageserver" and opened in the real lightbox: the lightbox
// shows it upright (portrait card, red half on top, in what the window draws too), as a bubble's
// press would open it.
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "qml/QmlResources.h"
#include "support/TovraTestHosts.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "ui/front/files/FileIdForm.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/TovraImageProvider.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// The JPEG with the orientation tag a camera writes (QImageWriter would turn the pixels instead).
QByteArray withExifOrientation(const QByteArray &jpeg, int exifValue)
{
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff.append("\x00\x01", 2);
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff.append(char(0));
    tiff.append(char(exifValue));
    tiff.append(QByteArray(2 + 4, '\0'));
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// 480 x 240 as stored: red on the left, blue on the right. Turned 90° clockwise it stands
// 240 x 480 with red on top.
QByteArray sidewaysJpeg()
{
    QImage image(480, 240, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(240, 0, 240, 240, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(95);
    return writer.write(image) ? withExifOrientation(bytes, 6) : QByteArray();
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 40 && qAbs(a.green() - b.green()) <= 40
        && qAbs(a.blue() - b.blue()) <= 40;
}

// The main window as the lightbox reaches it: size, fonts, the drop area's blockers.
const char kWindow[] = R"(
import QtQuick 2.9
Item {
    width: 1020; height: 675
    property QtObject fonts: QtObject {
        property QtObject osReg: QtObject { property string name: "" }
        property QtObject osSemiBold: QtObject { property string name: "" }
    }
    property QtObject dragDropArea: QtObject {
        property var blockers: []
        function setBlocker(name) { blockers = blockers.concat([name]); }
        function clearBlocker(name) { blockers = blockers.filter(function (b) { return b !== name; }); }
    }
    signal openFile(string guid, string key, string defaultName)
    signal downloadFile(string guid, string key, string defaultName)
}
)";

} // namespace

class tst_LightboxOrientation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void exifTurnedPictureStandsUpright();

private:
    QTemporaryDir m_root;
    TovraImageProvider *m_store = nullptr; // owned by the engine
    std::unique_ptr<QQmlEngine> m_engine;
};

void tst_LightboxOrientation::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_setProductType = [](int) {};
    static char name[] = "tst_LightboxOrientation";
    static char *argv[] = { name, nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1:1/api"), QString(), true, 0, m_root.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeAttachmentFilesDir().exists());

    initQmlResources();
    FileIdForm::registerQmlType();
    m_engine = std::make_unique<QQmlEngine>();
    addQmlImportPaths(m_engine.get());
    m_store = new TovraImageProvider;
    m_engine->addImageProvider(QStringLiteral("imageserver"), m_store);
    AsyncImageLoader::instance()->setPictureStore(m_store);
}

void tst_LightboxOrientation::cleanupTestCase()
{
    AsyncImageLoader::instance()->setPictureStore(nullptr);
    m_engine.reset();
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_LightboxOrientation::exifTurnedPictureStandsUpright()
{
    const QByteArray jpeg = sidewaysJpeg();
    QVERIFY(!jpeg.isEmpty());
    {
        QBuffer check;
        check.setData(jpeg);
        check.open(QIODevice::ReadOnly);
        QCOMPARE(
            QImageReader(&check, "JPG").transformation(), QImageIOHandler::TransformationRotate90);
    }
    QByteArray key(32, '\0');
    for (char &c : key)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QVERIFY(!encryptBytesToFileGCM(key, jpeg, runtimeAttachmentFilesDir().absoluteFilePath(guid))
                 .isEmpty());

    // The bubble's preview item decodes it and stores the full picture under the file id.
    AsyncImage preview;
    preview.setSource(guid);
    preview.setKey(QString::fromLatin1(key.toHex()));
    QTRY_VERIFY(preview.loaded());
    QVERIFY(m_store->hasImage(guid));

    QQmlComponent windowComponent(m_engine.get());
    windowComponent.setData(kWindow, QUrl());
    std::unique_ptr<QObject> window(windowComponent.create());
    QVERIFY2(window, qPrintable(windowComponent.errorString()));
    m_engine->rootContext()->setContextProperty(QStringLiteral("tovraWindow"), window.get());

    QQmlComponent lightboxComponent(
        m_engine.get(), QUrl(QStringLiteral("qrc:/filemessages/ImageLightbox.qml")));
    std::unique_ptr<QObject> lightbox(lightboxComponent.create());
    QVERIFY2(lightbox, qPrintable(lightboxComponent.errorString()));
    QQuickWindow view;
    view.resize(1020, 675);
    auto *box = qobject_cast<QQuickItem *>(lightbox.get());
    QVERIFY(box);
    box->setParentItem(view.contentItem());
    box->setSize(QSizeF(1020, 675));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QVERIFY(QMetaObject::invokeMethod(lightbox.get(), "showImage",
        Q_ARG(QVariant, QStringLiteral("IMG_0001.jpg")), Q_ARG(QVariant, QStringLiteral("k")),
        Q_ARG(QVariant, QStringLiteral("60.1 KB")), Q_ARG(QVariant, guid), Q_ARG(QVariant, guid)));
    auto *image = box->findChild<QQuickItem *>(QStringLiteral("previewImage"));
    auto *card = box->findChild<QQuickItem *>(QStringLiteral("outerRect"));
    QVERIFY(image && card);
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready

    // Upright: portrait at its natural size on a portrait card.
    QCOMPARE(image->property("sourceSize").toSize(), QSize(240, 480));
    QCOMPARE(image->size(), QSizeF(240, 480));
    QCOMPARE(card->size(), QSizeF(300, 480));
    // What the lightbox's source serves has the red half on top.
    const QString source = image->property("source").toUrl().toString();
    QCOMPARE(source, QStringLiteral("image://imageserver/") + guid);
    QSize size;
    const QImage shown = m_store->requestImage(guid, &size, QSize());
    QVERIFY(near(shown.pixelColor(120, 60), Qt::red));
    QVERIFY(near(shown.pixelColor(120, 420), Qt::blue));

    // And the lightbox draws it so, also with the software scene graph (this test's), which runs
    // no shader effect. Offscreen, only an item's grab draws.
    const QSharedPointer<QQuickItemGrabResult> grab = box->grabToImage();
    QVERIFY(grab);
    QSignalSpy grabbed(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(grabbed.wait());
    const QImage drawn = grab->image();
    const QRectF picture = image->mapRectToItem(box, QRectF(QPointF(0, 0), image->size()));
    const QPoint above
        = QPointF(picture.center().x(), picture.top() + picture.height() / 4).toPoint();
    const QPoint below
        = QPointF(picture.center().x(), picture.bottom() - picture.height() / 4).toPoint();
    QVERIFY2(near(drawn.pixelColor(above), Qt::red) && near(drawn.pixelColor(below), Qt::blue),
        qPrintable(QStringLiteral("above %1, below %2")
                       .arg(drawn.pixelColor(above).name(), drawn.pixelColor(below).name())));
}

QTEST_MAIN(tst_LightboxOrientation)
#include "tst_LightboxOrientation.moc"
