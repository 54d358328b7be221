// The test build's edition option: which command lines pick which flags, and that a bad value is
// refused with the product's flags left as they were.

#include "app/testcontrol/EditionOption.h"

#include <QTest>

#include <vector>

namespace {

// "mpen": messenger, professional, enterprise, nextgen; "-" for an off flag.
QString flagsOf(const SettingsEdition &e)
{
    // Each flag has a fixed position, so one comparison covers all four and a failure is readable:
    // professional with enterprise gives "-pe-".
    QString flags;
    flags += QLatin1Char(e.isMessenger ? 'm' : '-');
    flags += QLatin1Char(e.isProfessional ? 'p' : '-');
    flags += QLatin1Char(e.isEnterprise ? 'e' : '-');
    flags += QLatin1Char(e.nextGenUI ? 'n' : '-');
    return flags;
}

} // namespace

class tst_EditionOption : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
};

void tst_EditionOption::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("flags");
    // The untouched defaults have only messenger on; the refused rows below expect this same
    // "m---".
    QTest::newRow("no option: the product") << QStringList() << true << "m---";
    QTest::newRow("other options only")
        << QStringList { "-platform", "offscreen" } << true << "m---";
    // The word none switches messenger off too, which is otherwise on by default.
    QTest::newRow("company") << QStringList { "--edition", "none" } << true << "----";
    QTest::newRow("company, newer screens")
        << QStringList { "--edition=nextgen" } << true << "---n";
    QTest::newRow("consumer, newer screens")
        << QStringList { "--edition", "messenger,nextgen" } << true << "m--n";
    // The list replaces the defaults and does not add to them: enterprise alone gives "--e-", not
    // "m-e-".
    QTest::newRow("enterprise") << QStringList { "--edition=enterprise" } << true << "--e-";
    QTest::newRow("professional and enterprise")
        << QStringList { "--edition", "professional,enterprise" } << true << "-pe-";
    // The later option starts afresh, so enterprise from the first one is gone from the result.
    QTest::newRow("last one counts")
        << QStringList { "--edition", "enterprise", "--edition=messenger" } << true << "m---";
    QTest::newRow("unknown flag") << QStringList { "--edition", "company" } << false << "m---";
    // The word none is valid only by itself, not as one entry of a list.
    QTest::newRow("none among others")
        << QStringList { "--edition=none,nextgen" } << false << "m---";
    QTest::newRow("empty value") << QStringList { "--edition=" } << false << "m---";
    // Entries are not trimmed: the second one is " nextgen" with its blank, which is no known
    // flag.
    QTest::newRow("blank in the list")
        << QStringList { "--edition", "messenger, nextgen" } << false << "m---";
    QTest::newRow("capitals") << QStringList { "--edition", "Messenger" } << false << "m---";
    QTest::newRow("missing value") << QStringList { "--edition" } << false << "m---";
    // Accepted because it is ignored. Had it been taken for the option, none would have given
    // "----".
    QTest::newRow("a longer name is not the option")
        << QStringList { "--editions=none" } << true << "m---";
}

void tst_EditionOption::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QFETCH(QString, flags);

    // The first entry takes the place of the program name, as in main's argv.
    std::vector<QByteArray> bytes { QByteArrayLiteral("TovraLumo") };
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    // These pointers lead into the arrays held by bytes, so bytes is filled completely first and
    // outlives the call.
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // The closing null follows the convention for argv and is not counted: the count passed is
    // bytes.size().
    argv.push_back(nullptr);

    SettingsEdition edition;
    QString error;
    QCOMPARE(editionFromArguments(int(bytes.size()), argv.data(), &edition, &error), accepted);
    QCOMPARE(flagsOf(edition), flags);
    // An error text must come with every refusal and must stay empty on success.
    QCOMPARE(error.isEmpty(), accepted);
}

QTEST_GUILESS_MAIN(tst_EditionOption)
#include "tst_EditionOption.moc"
