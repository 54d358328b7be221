#include "core/runtime/TovraSecretText.h"

#include <QtTest>

#include <utility>

class tst_TovraSecretText : public QObject
{
    Q_OBJECT
private slots:
    void holdsItsOwnCopy();
    void clearZeroesInPlace();
    void reassignmentZeroesTheOldText_data();
    void reassignmentZeroesTheOldText();
    void moveLeavesNothingBehind();
    void wipeOfPlainString();
};

static bool allZero(const QChar *chars, int count)
{
    for (int i = 0; i < count; ++i) {
        if (chars[i].unicode() != 0)
            return false;
    }
    return true;
}

void tst_TovraSecretText::holdsItsOwnCopy()
{
    const QString source = QStringLiteral("correct horse");
    TovraSecretText secret(source);
    QCOMPARE(secret.text(), source);
    QVERIFY(secret.constData() != source.constData());
    // The copy handed out shares nothing with the held buffer.
    const QString out = secret.text();
    QVERIFY(out.constData() != secret.constData());
    TovraSecretText copy(secret);
    QVERIFY(copy.constData() != secret.constData());
    QCOMPARE(copy.text(), source);
    QVERIFY(TovraSecretText().text().isNull());
}

void tst_TovraSecretText::clearZeroesInPlace()
{
    TovraSecretText secret(QStringLiteral("0123456789abcdef"));
    const QChar *held = secret.constData();
    const int size = secret.size();
    secret.clear();
    QVERIFY(secret.isEmpty());
    QVERIFY(secret.text().isEmpty());
    // clear() keeps the allocation, so the bytes it held can be read here.
    QVERIFY(allZero(held, size));
}

void tst_TovraSecretText::reassignmentZeroesTheOldText_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("shorter") << QStringLiteral("a long secret value") << QStringLiteral("short");
    QTest::newRow("same length") << QStringLiteral("aaaaaaaa") << QStringLiteral("bbbbbbbb");
    QTest::newRow("to empty") << QStringLiteral("secret") << QString();
}

void tst_TovraSecretText::reassignmentZeroesTheOldText()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    TovraSecretText secret(first);
    const QChar *held = secret.constData();
    secret = second;
    QCOMPARE(secret.text(), second);
    // Within the old capacity the buffer is reused: the old text is gone from it, beyond the new
    // one too.
    QCOMPARE(secret.constData() == held || second.isEmpty(), true);
    QVERIFY(allZero(held + second.size(), first.size() - second.size()));
    for (int i = 0; i < second.size(); ++i)
        QCOMPARE(held[i], second.at(i));
}

void tst_TovraSecretText::moveLeavesNothingBehind()
{
    TovraSecretText from(QStringLiteral("key material"));
    const QChar *held = from.constData();
    TovraSecretText to(std::move(from));
    QCOMPARE(to.constData(), held);
    QVERIFY(from.isEmpty()); // NOLINT: checked on purpose after the move
    TovraSecretText other(QStringLiteral("old"));
    const QChar *otherHeld = other.constData();
    other = std::move(to);
    QCOMPARE(other.text(), QStringLiteral("key material"));
    QVERIFY(to.isEmpty());
    // The buffer that had "old" went to the moved-from holder wiped.
    QVERIFY(allZero(otherHeld, 3));
}

void tst_TovraSecretText::wipeOfPlainString()
{
    QString alone = QStringLiteral("password");
    alone.detach();
    const QChar *chars = alone.constData();
    QString keepBuffer = alone; // shares: wipe leaves the shared buffer to its other holder
    TovraSecretText::wipe(alone);
    QVERIFY(alone.isEmpty());
    QCOMPARE(keepBuffer, QStringLiteral("password"));
    QCOMPARE(keepBuffer.constData(), chars);

    TovraSecretText::wipe(keepBuffer); // now the only holder: zeroed before it is released
    QVERIFY(keepBuffer.isEmpty());
}
QTEST_GUILESS_MAIN(tst_TovraSecretText)
#include "tst_TovraSecretText.moc"
