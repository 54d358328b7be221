/*
 * Pins the product's names, version texts and numbers to literal values, so a changed release
 * needs matching changes here. The table stores functions, not results, and texts() calls each
 * one. numbers() also ties the client version to the constant used by the session code.
 */
#include "app/ProductIdentity.h"
#include "core/api/TovraSession.h"

#include <QTest>

#include <functional>

// Lets the test table store the functions and QFETCH get them back by type.
Q_DECLARE_METATYPE(std::function<QString()>)

class tst_ProductIdentity : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void numbers();
};

void tst_ProductIdentity::texts_data()
{
    using namespace ProductIdentity;
    QTest::addColumn<std::function<QString()>>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("application name") << std::function<QString()>(&applicationName) << "TovraLumo";
    QTest::newRow("organisation name")
        << std::function<QString()>(&organisationName) << "Tovra, LLC";
    QTest::newRow("platform name") << std::function<QString()>(&platformName) << "Linux";
    // A lambda is needed because a function pointer does not carry default arguments. This row
    // checks that the default is the form without prefix.
    QTest::newRow("version") << std::function<QString()>([] { return applicationVersion(); })
                             << "4.39.5";
    QTest::newRow("version without prefix")
        << std::function<QString()>([] { return applicationVersion(false); }) << "4.39.5";
    QTest::newRow("version with prefix")
        << std::function<QString()>([] { return applicationVersion(true); }) << "v4.39.5";
    QTest::newRow("long build text")
        << std::function<QString()>([] { return buildText(true); }) << "build 1";
    QTest::newRow("short build text")
        << std::function<QString()>([] { return buildText(false); }) << "001";
}

void tst_ProductIdentity::texts()
{
    QFETCH(std::function<QString()>, value);
    QFETCH(QString, expected);
    QCOMPARE(value(), expected);
}

void tst_ProductIdentity::numbers()
{
    QCOMPARE(ProductIdentity::productType(), 0);
    // A release has to change this literal together with the version and build texts in the table
    // above.
    QCOMPARE(ProductIdentity::clientVersionNumber(), 4390501);
    // The sign-in's default client version is the same number.
    QCOMPARE(ProductIdentity::clientVersionNumber(), TovraCore::TovraSession::kBuildNumber);
    // The prefix is the only difference between the two version forms.
    QCOMPARE(ProductIdentity::applicationVersion(true).mid(1),
        ProductIdentity::applicationVersion(false));
}

QTEST_GUILESS_MAIN(tst_ProductIdentity)
#include "tst_ProductIdentity.moc"
