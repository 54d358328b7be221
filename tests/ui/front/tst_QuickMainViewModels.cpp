// The view models as the running program hands them to the screens: after sign-in the front end
// gives the conversation and people lists their account; QML reads them through the published
// names, people's pictures and decrypted attachment pictures come from the one picture store
// "imageserver". Real data model on a temporary encrypted store; stand-in windows.

#include "FrontTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraGlobalLists.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/ConvoTestSupport.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickImageProvider>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>

using namespace ConvoTest;
using FrontTest::Front;

namespace {

// Encodes in memory: the buffer writes into the local array, so the returned bytes are the
// complete PNG file content without touching the disk.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a QML file made in the front end's engine reads; null with the errors logged.
std::unique_ptr<QObject> fromQml(QQmlEngine *engine, const QByteArray &text)
{
    // The component may go at the end of this function while the created object lives on under the
    // caller's ownership. The object still needs its engine, so callers keep it in a local that
    // dies before cleanup() drops the front end.
    QQmlComponent component(engine);
    component.setData(text, QUrl());
    // Without a context argument the object is created in the engine's root context, which is how
    // the test QML sees the same names as the screens.
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning("%s", qUtf8Printable(component.errorString()));
    return object;
}

} // namespace

// One store folder serves the whole run, while the database and the front end are opened anew for
// each test function, so no test starts with another's contacts or rows.
class tst_QuickMainViewModels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void signedInListsSeenFromQml();
    void peoplePicturesResolveThroughTheStore();
    void attachmentPictureReachesTheStore();

private:
    ModelTest::Fixture m_fixture;
    std::unique_ptr<Front> m_front;
};

void tst_QuickMainViewModels::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    qRegisterMetaType<ConvoItem *>();
}

void tst_QuickMainViewModels::init()
{
    // The database comes first because the self user and the front end built next both rely on it.
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    m_front = std::make_unique<Front>();
    QVERIFY(m_front->ready());
}

void tst_QuickMainViewModels::cleanup()
{
    ModelThreads::deliver();
    // The lists are emptied while the front end and the database still exist. One test has already
    // done this itself by now, so a second reset in a row must stay harmless.
    m_front->main->resetModels();
    m_front.reset();
    ModelThreads::deliver();
    // Objects given to deleteLater() are not removed by ordinary event processing outside an event
    // loop, so they are flushed here, before the database closes under their destructors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

void tst_QuickMainViewModels::signedInListsSeenFromQml()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    QVERIFY(bob && carol);
    TovraConvo *withBob = oneToOne(bob);
    TovraConvo *room = groupOrRoom(
        QStringLiteral("R-lobby"), TovraConvo::Room, QStringLiteral("Lobby"), { bob, carol });
    QVERIFY(synchronize(room));

    // Sign-in has to precede the QML below: each delegate records its row once, on completion, and
    // does not follow later changes to it.
    m_front->main->onSessionActivated();
    QCOMPARE(m_front->app.named(QStringLiteral("slotDevInfoStart")).size(), 1);

    auto view = fromQml(m_front->main->engine(),
        "import QtQuick 2.15\n"
        "Item {\n"
        "  id: root\n"
        "  property var rooms: []\n"
        "  property var convos: []\n"
        "  property var people: []\n"
        "  Repeater { model: sortedSecureRoomModel\n"
        "    Item { Component.onCompleted: root.rooms = root.rooms.concat("
        "      [model.vgroupID + '|' + model.convoName + '|' + model.isRoom]) } }\n"
        "  Repeater { model: sortedOneToOneModel\n"
        "    Item { Component.onCompleted: root.convos = root.convos.concat("
        "      [model.vgroupID + '|' + model.isRoom]) } }\n"
        "  Repeater { model: directoryModel\n"
        "    Item { Component.onCompleted: root.people = root.people.concat([model.userName]) } }\n"
        "}\n");
    QVERIFY(view);
    // The exact lists also prove the separation: the room does not turn up among the one-to-one
    // conversations, nor bob's conversation among the rooms.
    QCOMPARE(view->property("rooms").toStringList(), QStringList { "R-lobby|Lobby|true" });
    QCOMPARE(view->property("convos").toStringList(),
        QStringList { withBob->vGroupId() + QStringLiteral("|false") });
    // Only membership is checked, so neither the order nor further entries of the directory
    // matter.
    const QStringList people = view->property("people").toStringList();
    QVERIFY2(people.contains(QStringLiteral("bob")) && people.contains(QStringLiteral("carol")),
        qPrintable(people.join(QLatin1Char(','))));

    // Signed out: the screens' lists empty.
    m_front->main->resetModels();
    // The counts come from the models because the QML arrays only ever grow and would still hold
    // the old strings. The view is still alive, so the reset also runs with delegates attached.
    QCOMPARE(m_front->main->secureRoomModel()->rowCount(), 0);
    QCOMPARE(m_front->main->oneToOneModel()->rowCount(), 0);
    QCOMPARE(m_front->main->directoryModel()->rowCount(), 0);
}

void tst_QuickMainViewModels::peoplePicturesResolveThroughTheStore()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    QVERIFY(bob);
    // A single flat colour lets one pixel stand for the whole picture; the exact comparison below
    // would expose a lossy conversion on the way.
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(QColor(200, 30, 40));
    // Set before sign-in, so the picture is already there when the delegate reads the row's
    // address.
    bob->setUserImage(&face);
    m_front->main->onSessionActivated();

    auto view = fromQml(m_front->main->engine(),
        "import QtQuick 2.15\n"
        "Item {\n"
        "  id: root\n"
        "  property string picture\n"
        "  Repeater { model: directoryModel\n"
        "    Item { Component.onCompleted: if (model.userName === 'bob') root.picture = "
        "model.profilePic } }\n"
        "}\n");
    QVERIFY(view);
    const QString picture = view->property("picture").toString();
    const QString prefix = QStringLiteral("image://imageserver/");
    QVERIFY2(picture.startsWith(prefix), qPrintable(picture));

    // The address the row gives is served by the engine's "imageserver" ...
    auto *store = dynamic_cast<QQuickImageProvider *>(
        m_front->main->engine()->imageProvider(QStringLiteral("imageserver")));
    QVERIFY(store);
    // Both sides are cast to the same base class so that the pointers compare as one object: the
    // engine must serve the very store the program fills, not a second one under the same name.
    QCOMPARE(store, static_cast<QQuickImageProvider *>(tovraQuickMain::imageServer()));
    QSize size;
    // The provider gets only the part after the 20-character prefix, as the engine would pass it;
    // the empty requested size asks for no scaling.
    const QImage served = store->requestImage(picture.mid(prefix.size()), &size, QSize());
    QCOMPARE(served.size(), QSize(8, 8));
    QCOMPARE(served.pixelColor(3, 3), QColor(200, 30, 40));

    // ... and an Image of the screens shows it.
    auto image = fromQml(m_front->main->engine(),
        "import QtQuick 2.15\nImage { source: \"" + picture.toUtf8() + "\" }\n");
    QVERIFY(image);
    // Loading may finish after creation, so the check keeps the event loop running until the
    // status changes or the wait times out.
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    QCOMPARE(image->property("implicitWidth").toInt(), 8);
}

void tst_QuickMainViewModels::attachmentPictureReachesTheStore()
{
    QVERIFY(runtimeAttachmentFilesDir().exists());
    QByteArray key(32, '\0');
    // Each of the 32 bytes is replaced by a random value from 0 to 255; the QML below takes the
    // key as 64 hex digits.
    for (char &c : key)
        c = char(QRandomGenerator::global()->bounded(256));
    // Unequal sides make swapped dimensions show up in the size checks.
    QImage plain(40, 20, QImage::Format_RGB32);
    plain.fill(QColor(20, 160, 60));
    // The same id names the encrypted file, the item's source and the entry in the store. Being
    // new on each run, it cannot match a picture stored earlier, which keeps the hasImage() check
    // below meaningful.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Only the encrypted form is written to the folder, so a picture that later appears in the
    // store must have been decrypted with the key.
    QVERIFY(
        !encryptBytesToFileGCM(key, png(plain), runtimeAttachmentFilesDir().absoluteFilePath(guid))
             .isEmpty());
    TovraImageProvider *store = tovraQuickMain::imageServer();
    QVERIFY(!store->hasImage(guid));

    // A picture item the engine makes decrypts into the screens' store ...
    auto item = fromQml(m_front->main->engine(),
        "import QtQuick 2.15\nimport AsyncImage 1.0\nAsyncImage { source: \"" + guid.toUtf8()
            + "\"; key: \"" + key.toHex() + "\" }\n");
    QVERIFY(item);
    // The store is queried only once the item reports that it has loaded, since the work may still
    // be running when creation returns.
    QTRY_VERIFY(item->property("loaded").toBool());
    QVERIFY(store->hasImage(guid));
    QCOMPARE(store->image(guid).size(), QSize(40, 20));

    // ... where an Image of the screens finds it.
    auto image = fromQml(m_front->main->engine(),
        "import QtQuick 2.15\nImage { source: \"image://imageserver/" + guid.toUtf8() + "\" }\n");
    QVERIFY(image);
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    QCOMPARE(image->property("implicitWidth").toInt(), 40);
    QCOMPARE(image->property("implicitHeight").toInt(), 20);
}

QTEST_MAIN(tst_QuickMainViewModels)
#include "tst_QuickMainViewModels.moc"
