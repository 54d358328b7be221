// The shredder in a process whose runtime folders are not set up: they read as the working
// directory, and nothing in it may be written or deleted.

#include "core/transport/TovraShredderService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class tst_TovraShredderWithoutFolders : public QObject
{
    Q_OBJECT
private slots:
    void workingDirectoryIsLeftAlone();
};

void tst_TovraShredderWithoutFolders::workingDirectoryIsLeftAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile keep(QStringLiteral("keep.txt"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();

    auto service = std::make_unique<TovraShredderService>(6);
    TovraShredderThread *worker = service->worker();
    qint64 written = 0;
    QMetaObject::invokeMethod(
        worker,
        [&] {
            written = worker->writeFillerFile();
            worker->removeShredderFiles(true);
        },
        Qt::BlockingQueuedConnection);
    service.reset();

    QCOMPARE(written, qint64(-1));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("keep.txt") });
    QVERIFY(QFileInfo(dir.path()).isDir());
    QDir::setCurrent(before);
}

QTEST_GUILESS_MAIN(tst_TovraShredderWithoutFolders)
#include "tst_TovraShredderWithoutFolders.moc"
