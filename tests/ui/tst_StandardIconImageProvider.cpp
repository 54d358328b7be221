/*
 * Checks how an icon provider turns an id made of a name, a colour and an optional ratio, joined
 * by colons, into an image. Each test builds its own provider and calls requestImage directly,
 * with no engine in between. The _data slots fill tables, and QTest runs the slot of the matching
 * name once for each row. Expected sizes and alphas are tied to the pixels of the images named
 * glyph, baseonly and opaque, so the two must change together.
 */
#include "ui/StandardIconImageProvider.h"

#include <QColor>
#include <QImage>
#include <QTest>

class tst_StandardIconImageProvider : public QObject
{
    Q_OBJECT
private slots:
    void tintsEveryPixelKeepingAlpha_data();
    void tintsEveryPixelKeepingAlpha();
    void choosesResolutionVariant_data();
    void choosesResolutionVariant();
    void emptyOrMissingGivesEmptyImage_data();
    void emptyOrMissingGivesEmptyImage();
    void opaqueImageIsReturnedUntouched();
    void scalesToRequestedSizeKeepingAspect();
};

void tst_StandardIconImageProvider::tintsEveryPixelKeepingAlpha_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("hex") << QStringLiteral("#F39200") << QColor(0xF3, 0x92, 0x00);
    QTest::newRow("lower-case hex") << QStringLiteral("#ffffff") << QColor(Qt::white);
    QTest::newRow("colour word") << QStringLiteral("red") << QColor(Qt::red);
    // QColor reads eight hex digits as #AARRGGBB, so 80 is the alpha and FF0000 the red. The pixel
    // alpha must still come from the image.
    QTest::newRow("alpha of the colour ignored") << QStringLiteral("#80FF0000") << QColor(Qt::red);
    QTest::newRow("unparsable is black") << QStringLiteral("notacolour") << QColor(Qt::black);
    QTest::newRow("empty is black") << QString() << QColor(Qt::black);
}

void tst_StandardIconImageProvider::tintsEveryPixelKeepingAlpha()
{
    QFETCH(QString, colour);
    QFETCH(QColor, expected);
    StandardIconImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("glyph:") + colour, &size, QSize());
    QCOMPARE(image.size(), QSize(4, 2));
    QCOMPARE(size, QSize(4, 2));
    // One alpha per column, the same in both rows, from fully transparent at x = 0 to opaque at x
    // = 3.
    const int alphas[] = { 0, 64, 128, 255 };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QRgb px = image.pixel(x, y);
            QCOMPARE(qAlpha(px), alphas[x]);
            if (alphas[x] == 0)
                continue; // fully transparent pixels carry no colour once premultiplied
            QCOMPARE(qRed(px), expected.red());
            QCOMPARE(qGreen(px), expected.green());
            QCOMPARE(qBlue(px), expected.blue());
        }
    }
}

void tst_StandardIconImageProvider::choosesResolutionVariant_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("no ratio") << QStringLiteral("glyph:#000000") << QSize(4, 2);
    QTest::newRow("ratio 2") << QStringLiteral("glyph:#000000:2") << QSize(8, 4);
    QTest::newRow("ratio 3") << QStringLiteral("glyph:#000000:3") << QSize(12, 6);
    QTest::newRow("ratio 1 is base") << QStringLiteral("glyph:#000000:1") << QSize(4, 2);
    QTest::newRow("ratio without variant") << QStringLiteral("glyph:#000000:4") << QSize(4, 2);
    // The ratio text has to be a number as a whole: "2x" gives the base size and is not read as 2.
    QTest::newRow("not a number") << QStringLiteral("glyph:#000000:2x") << QSize(4, 2);
    QTest::newRow("empty ratio") << QStringLiteral("glyph:#000000:") << QSize(4, 2);
    // Ratio 2 is valid, but this name has only its 6x2 base image to fall back on.
    QTest::newRow("high-res missing") << QStringLiteral("baseonly:#000000:2") << QSize(6, 2);
}

void tst_StandardIconImageProvider::choosesResolutionVariant()
{
    QFETCH(QString, id);
    QFETCH(QSize, expected);
    StandardIconImageProvider provider;
    QSize size;
    QCOMPARE(provider.requestImage(id, &size, QSize()).size(), expected);
    // The reported size is that of the chosen variant, so ratio 2 must give 8x4 here too.
    QCOMPARE(size, expected);
}

void tst_StandardIconImageProvider::emptyOrMissingGivesEmptyImage_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty name") << QStringLiteral(":#FFFFFF");
    QTest::newRow("empty id") << QString();
    QTest::newRow("missing glyph") << QStringLiteral("nosuchglyph:#FFFFFF");
}

void tst_StandardIconImageProvider::emptyOrMissingGivesEmptyImage()
{
    QFETCH(QString, id);
    StandardIconImageProvider provider;
    QSize size;
    // A null image has no pixel data, so a blank or placeholder picture would fail this check.
    QVERIFY(provider.requestImage(id, &size, QSize()).isNull());
}

void tst_StandardIconImageProvider::opaqueImageIsReturnedUntouched()
{
    StandardIconImageProvider provider;
    QSize size;
    // Scaling would shrink the 3x3 image to 1x1 and tinting would turn it white, so the checks
    // below show that both are skipped.
    const QImage image
        = provider.requestImage(QStringLiteral("opaque:#FFFFFF"), &size, QSize(1, 1));
    QCOMPARE(image.size(), QSize(3, 3));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(10, 20, 30));
}

void tst_StandardIconImageProvider::scalesToRequestedSizeKeepingAspect()
{
    StandardIconImageProvider provider;
    QSize size;
    const QImage image
        = provider.requestImage(QStringLiteral("glyph:#FFFFFF"), &size, QSize(20, 20));
    QCOMPARE(size, QSize(4, 2)); // the original size, as the engine expects
    // Width is the tighter limit: 20 / 4 = 5 against 20 / 2 = 10, and 4x2 times 5 is 20x10.
    QCOMPARE(image.size(), QSize(20, 10));
}

QTEST_MAIN(tst_StandardIconImageProvider)
#include "tst_StandardIconImageProvider.moc"
