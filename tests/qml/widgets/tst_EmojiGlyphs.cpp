// The emoji picker's glyphs draw in colour: each of its symbols, painted with a black pen in the
// font its glyph text uses, comes out with light pixels of its own. A fallback to a monochrome face
// (outline emoji) or a symbol the font lacks fails here. Painted with the raster engine, since the
// offscreen Quick backend cannot grab a window.
#include "qml/support/QmlTestEnvironment.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// The cells belong to the grid as items, not as QObject children.
QList<QQuickItem *> glyphItems(QQuickItem *item)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == QLatin1String("emojiGlyph"))
            found << child;
        found << glyphItems(child);
    }
    return found;
}

} // namespace

class tst_EmojiGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void glyphsDrawInColour()
    {
        QQmlEngine engine;
        installQmlTestEnvironment(&engine);
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/widgets/StandardEmojiPicker.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *picker = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(picker);

        // The grid makes its cells once it is laid out in a window; make it tall enough for all.
        QQuickWindow window;
        picker->setParentItem(window.contentItem());
        picker->setHeight(400);
        window.resize(300, 450);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QQuickItem *> glyphs;
        QTRY_COMPARE((glyphs = glyphItems(picker)).size(), 54);

        for (QQuickItem *glyph : qAsConst(glyphs)) {
            const QString symbol = glyph->property("text").toString();
            const QFont font = glyph->property("font").value<QFont>();
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(image.rect(), Qt::AlignCenter, symbol);
            }
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = QColor::fromRgba(image.pixel(x, y));
                    if (c.alpha() > 128 && c.value() > 100) // not the black pen
                        ++coloured;
                }
            }
            QVERIFY2(coloured >= 20,
                qPrintable(
                    QStringLiteral("U+%1 in %2: %3 light pixels")
                        .arg(QString::number(symbol.toUcs4().value(0), 16).toUpper(), font.family())
                        .arg(coloured)));
        }
    }
};

QTEST_MAIN(tst_EmojiGlyphs)

#include "tst_EmojiGlyphs.moc"
