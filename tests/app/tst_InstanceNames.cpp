/*
 * Pins the exact text of the instance socket name and of the lock file path. Expected socket names
 * are put together from their parts with a separate, bitwise checksum. That checksum is itself
 * compared with a published value, and one complete name is written out by hand, so a mistake
 * shared by the test and the program would still show.
 */
#include "app/InstanceNames.h"

#include <QTest>

namespace {

// CRC-16/X-25 written out bit by bit: reflected polynomial 0x8408, start 0xFFFF, final XOR 0xFFFF.
quint16 crc16x25(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char ch : bytes) {
        // The cast matters for bytes above 0x7f: where char is signed, 0xc3 would widen to 0xffc3
        // and disturb the upper half of the checksum as well.
        crc ^= quint8(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(crc ^ 0xFFFF);
}

} // namespace

class tst_InstanceNames : public QObject
{
    Q_OBJECT
private slots:
    void oracleMatchesPublishedCheckValue();
    void programSocketName();
    void socketName_data();
    void socketName();
    void lockFileName();
};

void tst_InstanceNames::oracleMatchesPublishedCheckValue()
{
    // The catalogued check value of CRC-16/X-25 for "123456789".
    QCOMPARE(crc16x25("123456789"), quint16(0x906E));
}

void tst_InstanceNames::programSocketName()
{
    // Worked out by hand once: CRC-16/X-25("TovraLumo") = 0xad5d.
    QCOMPARE(instanceSocketName(QStringLiteral("TovraLumo"), QString(), 1u),
        QStringLiteral("qtsingleapp-TovraL-ad5d-1"));
    // Without a logon number the last part goes entirely, its dash included.
    QCOMPARE(instanceSocketName(QStringLiteral("TovraLumo"), QString(), std::nullopt),
        QStringLiteral("qtsingleapp-TovraL-ad5d"));
}

void tst_InstanceNames::socketName_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<bool>("hasLogon");
    QTest::addColumn<quint32>("logon");
    QTest::addColumn<QString>("prefix");
    // The bytes that enter the checksum: the whole id, not just the letters kept in the prefix.
    QTest::addColumn<QByteArray>("checksummed");

    QTest::newRow("program id, logon 1")
        << QStringLiteral("TovraLumo") << QStringLiteral("/opt/x/TovraLumo") << true << quint32(1)
        << QStringLiteral("TovraL") << QByteArray("TovraLumo");
    // The number is written in hexadecimal, so this name ends in "-2a", not "-42".
    QTest::newRow("program id, logon 0x2a")
        << QStringLiteral("TovraLumo") << QString() << true << quint32(0x2a)
        << QStringLiteral("TovraL") << QByteArray("TovraLumo");
    QTest::newRow("no logon number")
        << QStringLiteral("TovraLumo") << QString() << false << quint32(0)
        << QStringLiteral("TovraL") << QByteArray("TovraLumo");
    // Only letters count towards the prefix, and only the first six: a, B, c, d, E, f. The dropped
    // digits and signs still enter the checksum.
    QTest::newRow("non-letters dropped")
        << QStringLiteral("1a-B_c9dEfGh") << QString() << false << quint32(0)
        << QStringLiteral("aBcdEf") << QByteArray("1a-B_c9dEfGh");
    QTest::newRow("short id") << QStringLiteral("Ab") << QString() << true << quint32(0xffffffff)
                              << QStringLiteral("Ab") << QByteArray("Ab");
    // The ö is not kept in the prefix but adds its two UTF-8 bytes to the checksum.
    QTest::newRow("non-ASCII id checksummed as UTF-8")
        << QStringLiteral("Tövra") << QString() << false << quint32(0) << QStringLiteral("Tvra")
        << QByteArray("T\xc3\xb6vra");
    // The path is lowered first; the checksum covers all of it, while the prefix comes from its
    // last component, "tovralumo".
    QTest::newRow("empty id uses program path")
        << QString() << QStringLiteral("/Opt/Tovra/Bin/TovraLumo") << true << quint32(3)
        << QStringLiteral("tovral") << QByteArray("/opt/tovra/bin/tovralumo");
}

void tst_InstanceNames::socketName()
{
    QFETCH(QString, appId);
    QFETCH(QString, programPath);
    QFETCH(bool, hasLogon);
    QFETCH(quint32, logon);
    QFETCH(QString, prefix);
    QFETCH(QByteArray, checksummed);

    // Base 16 without padding: a checksum below 0x1000 would give fewer than four digits.
    QString expected = QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-')
        + QString::number(crc16x25(checksummed), 16);
    if (hasLogon)
        expected += QLatin1Char('-') + QString::number(logon, 16);

    const std::optional<quint32> logonNumber
        = hasLogon ? std::optional<quint32>(logon) : std::nullopt;
    QCOMPARE(instanceSocketName(appId, programPath, logonNumber), expected);
}

void tst_InstanceNames::lockFileName()
{
    QCOMPARE(instanceLockFileName(QStringLiteral("/run/user/1000"), QStringLiteral("TovraLumo")),
        QStringLiteral("/run/user/1000/TovraLumo.lock"));
    // Without a private folder there is no lock file at all, never one in a shared folder.
    QCOMPARE(instanceLockFileName(QString(), QStringLiteral("TovraLumo")), QString());
}

QTEST_GUILESS_MAIN(tst_InstanceNames)
#include "tst_InstanceNames.moc"
