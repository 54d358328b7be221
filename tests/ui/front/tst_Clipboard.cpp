// The clipboard helper beside other clipboard contents: only the clipboard mode's plain text.

#include "ui/front/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest>

// Puts HTML or an image on the system clipboard through Qt, then checks what the helper reads or
// writes there. The clipboard is state shared by both tests, so each sets its own contents first.
class tst_Clipboard : public QObject
{
    Q_OBJECT
private slots:
    void noTextGivesEmpty();
    void replacesOtherContents();
};

void tst_Clipboard::noTextGivesEmpty()
{
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // The clipboard takes ownership of data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    Clipboard clipboard;
    QCOMPARE(clipboard.text(), QString());
}

void tst_Clipboard::replacesOtherContents()
{
    auto *data = new QMimeData;
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    Clipboard clipboard;
    clipboard.setText(QStringLiteral("copied"));
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("copied"));
    QCOMPARE(clipboard.text(), QStringLiteral("copied"));
    // setText has to replace the whole mime data; text added beside the image would fail here.
    QVERIFY(!QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)->hasImage());
}

QTEST_MAIN(tst_Clipboard)
#include "tst_Clipboard.moc"
