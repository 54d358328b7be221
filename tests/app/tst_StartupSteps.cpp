/*
 * Covers separate steps of application startup: the version text, the style sheet, translations,
 * QML type registration and the database driver's lifetime. Each step is called directly, without
 * running the whole startup. File cases use a temporary folder, while the bundled cases read what
 * is compiled into the program. The driver test depends on scopes, because the registration lasts
 * as long as its object.
 */
#include "app/StartupSteps.h"
#include "core/runtime/StartupConfig.h"
#include "core/store/TovraSqlCipherDriver.h"

#include <QFile>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

class tst_StartupSteps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void versionString();
    void styleSheetText_data();
    void styleSheetText();
    void styleSheetMissing();
    void bundledStyleSheet();
    void translationForLocale_data();
    void translationForLocale();
    void abstractItemModelIsUncreatable();
    void sqlDriverFreedOnLeavingScope();
};

void tst_StartupSteps::initTestCase()
{
    // Registers the compiled-in resources before the first test; when they are linked from a
    // static library they may otherwise be missing.
    Q_INIT_RESOURCE(tovra);
}

void tst_StartupSteps::versionString()
{
    QCOMPARE(ProductIdentity::applicationVersion(), QStringLiteral("4.39.5"));
    // Combines the platform name, the prefixed version and the long build text, with a carriage
    // return and line feed between the two lines.
    QCOMPARE(appVersionString(), QStringLiteral("Linux v4.39.5\r\nbuild 1"));
}

void tst_StartupSteps::styleSheetText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("QMenu { color: red; }")
                           << QStringLiteral("QMenu { color: red; }");
    // The length is given because the constructor would otherwise stop at the zero byte: 8
    // characters, the zero and 11 more make 20.
    QTest::newRow("stops at NUL") << QByteArray("QMenu {}\0QToolTip {}", 20)
                                  << QStringLiteral("QMenu {}");
    QTest::newRow("NUL first") << QByteArray("\0QMenu {}", 9) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // A lone e9 byte is not valid UTF-8, so this row fails if the file is decoded as anything but
    // Latin-1.
    QTest::newRow("Latin-1 bytes") << QByteArray("/* \xe9 */") << QStringLiteral("/* \u00e9 */");
}

void tst_StartupSteps::styleSheetText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("style.qss"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out buffered data before the file is read back by path.
    file.close();

    // The preset text shows that an empty file, or one starting with a zero byte, really clears
    // the output.
    QString read = QStringLiteral("unchanged");
    QVERIFY(readStyleSheet(path, &read));
    QCOMPARE(read, text);
}

void tst_StartupSteps::styleSheetMissing()
{
    QString read = QStringLiteral("unchanged");
    QVERIFY(!readStyleSheet(QStringLiteral(":/qss/noSuchStyle"), &read));
    // On failure the output must keep its old value, so callers may preset a default.
    QCOMPARE(read, QStringLiteral("unchanged"));
}

void tst_StartupSteps::bundledStyleSheet()
{
    QString read;
    QVERIFY(readStyleSheet(QLatin1String(kStyleSheet), &read));
    QVERIFY(read.contains(QStringLiteral("QToolTip")));
}

void tst_StartupSteps::translationForLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("found");
    QTest::newRow("German (Austria) falls back to German")
        << QLocale(QLocale::German, QLocale::Austria) << true;
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << true;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
    QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain) << true;
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << true;
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << true;
    // A language without a translation must be reported as not found, not answered with another
    // language.
    QTest::newRow("French (Canada) has none") << QLocale(QLocale::French, QLocale::Canada) << false;
}

void tst_StartupSteps::translationForLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, found);
    // Only loaded and never installed, so one row cannot affect the texts of the next.
    QTranslator translator;
    QCOMPARE(loadTranslation(&translator, locale, QLatin1String(kTranslationsFolder)), found);
}

void tst_StartupSteps::abstractItemModelIsUncreatable()
{
    // Must come before the component is compiled, otherwise the import cannot be resolved.
    registerStartupQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import test 1.0\nAbstractItemModel {}\n", QUrl());
    QVERIFY(component.isError());
    // An unknown type would be an error too. The wording proves that the type is registered and
    // that only creating it is refused.
    QVERIFY2(
        component.errorString().contains(QStringLiteral("Attempted to create AbstractItemModel")),
        qPrintable(component.errorString()));
}

void tst_StartupSteps::sqlDriverFreedOnLeavingScope()
{
    const QString name = QLatin1String(TovraSqlCipherDriver::kDriverName);
    {
        // The object itself is the registration: the driver is available from here to the closing
        // brace.
        const SqlDriverRegistration registration;
        QVERIFY(QSqlDatabase::isDriverAvailable(name));
    }
    // The creator registered before main is gone with the scope, not left to the application
    // object.
    QVERIFY(!QSqlDatabase::isDriverAvailable(name));
    {
        const SqlDriverRegistration again;
        QVERIFY(QSqlDatabase::isDriverAvailable(name));
        // Declared after the registration, so this handle is destroyed first when the block ends.
        QSqlDatabase db = QSqlDatabase::addDatabase(name, QStringLiteral("startup-steps"));
        QVERIFY(db.isValid());
    }
    // Done outside the block, because Qt expects no QSqlDatabase handle to be using a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("startup-steps"));
    QVERIFY(!QSqlDatabase::isDriverAvailable(name));
}

QTEST_MAIN(tst_StartupSteps)
#include "tst_StartupSteps.moc"
