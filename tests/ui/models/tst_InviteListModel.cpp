// The invitation list: its roles, the sort key and section that group people alphabetically, the
// load status, and the rows announced as people come and go.

#include "ui/models/InviteListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using Roles = InviteListModel;

namespace {

// Builds a person whose phone number is fixed and whose display name is joined from the trimmed
// names. The first and last name and the address go in untrimmed, so keys() can see the model do
// the trimming.
InviteEntry entry(const QString &first, const QString &last, const QString &email)
{
    InviteEntry e;
    e.firstName = first;
    e.lastName = last;
    e.email = email;
    e.cellphone = QStringLiteral("+15550100");
    e.displayName = first.trimmed() + QLatin1Char(' ') + last.trimmed();
    return e;
}

// Reads first and last row, both inclusive, from a recorded signal. rowsInserted, rowsRemoved and
// rowsAboutToBeRemoved share this layout, with the parent index as argument 0.
QPair<int, int> rangeOf(const QList<QVariant> &args)
{
    return { args.at(1).toInt(), args.at(2).toInt() };
}

} // namespace

// Each test builds its own model and needs no outside service or file, so the tests can run in any
// order.
class tst_InviteListModel : public QObject
{
    Q_OBJECT
private slots:
    void roleTable();
    void keys_data();
    void keys();
    void rowsPassTheirFields();
    void outsideTheTableIsInvalid();
    void loadStatusNotifiesOnChange();
    void rowsAnnouncedAsTheyComeAndGo();
    void destructionAnnouncesTheRemoval();
};

// Role numbers are written out so that a shifted enum fails here; the first is Qt::UserRole + 1.
void tst_InviteListModel::roleTable()
{
    const QHash<int, QByteArray> expected = {
        { 257, "firstName" },
        { 258, "lastName" },
        { 259, "displayName" },
        { 260, "email" },
        { 261, "cellphone" },
        { 262, "sortKey" },
        { 263, "section" },
    };
    InviteListModel model;
    QCOMPARE(model.roleNames(), expected);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.rowCount(), 0);
}

// The key is the trimmed first name, last name and address run together in upper case, behind a
// "0" if the text starts with A to Z and a "1" if not. Compared as strings, the lettered people
// come first and "Other" follows as one block. The section is the first letter itself or "Other".
void tst_InviteListModel::keys_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("section");

    // " ab ", "Cd" and "ef" become "ABCDEF", and the "0" for a leading A goes in front.
    QTest::newRow("blanks around, joined without separator") << " ab "
                                                             << "Cd"
                                                             << "ef"
                                                             << "0ABCDEF"
                                                             << "A";
    QTest::newRow("blanks inside a name stay") << "Mary Ann"
                                               << "Lee"
                                               << ""
                                               << "0MARY ANNLEE"
                                               << "M";
    QTest::newRow("empty first name: last name leads") << ""
                                                       << "zed"
                                                       << "z@x.org"
                                                       << "0ZEDZ@X.ORG"
                                                       << "Z";
    QTest::newRow("only an e-mail address") << "  "
                                            << ""
                                            << " mail@x.org "
                                            << "0MAIL@X.ORG"
                                            << "M";
    // The first "1" is the group mark and the second belongs to the name: "1" + "1STROW".
    QTest::newRow("digit first") << "1st"
                                 << "Row"
                                 << ""
                                 << "11STROW"
                                 << "Other";
    // The test for A to Z is made on plain Latin letters only, so "É" falls under "Other" and is
    // not filed under E.
    QTest::newRow("accented lower case upper-cases outside A-Z")
        << QString::fromUtf8("élodie") << "Roy"
        << "" << QString::fromUtf8("1ÉLODIEROY") << "Other";
    QTest::newRow("other script") << QString::fromUtf8("Иван") << ""
                                  << "" << QString::fromUtf8("1ИВАН") << "Other";
    QTest::newRow("punctuation first") << "_x"
                                       << ""
                                       << ""
                                       << "1_X"
                                       << "Other";
    // Only the mark remains. entry() still fills in a phone number and a display name, so this
    // also shows that neither enters the key.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "1"
                               << "Other";
    QTest::newRow("all blank") << " "
                               << "\t"
                               << " "
                               << "1"
                               << "Other";
}

// Compares the roles of a row with the expected values and then the static functions, so the two
// ways to a key cannot drift apart.
void tst_InviteListModel::keys()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, email);
    QFETCH(QString, sortKey);
    QFETCH(QString, section);

    InviteListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Puts the person under test in row 1, so a model that answers from row 0 would return Zoe's
    // key.
    model.appendEntry(entry(QStringLiteral("Zoe"), QString(), QString()));
    model.appendEntry(entry(first, last, email));
    const QModelIndex at = model.index(1, 0);
    QCOMPARE(at.data(Roles::SortKeyRole).toString(), sortKey);
    QCOMPARE(at.data(Roles::SectionRole).toString(), section);
    QCOMPARE(InviteListModel::sortKeyOf(entry(first, last, email)), sortKey);
    QCOMPARE(InviteListModel::sectionOf(entry(first, last, email)), section);
}

// The blanks around the first name and the address must survive in their own roles while the sort
// key drops them. The display name is set to something not made from the names, to show that it is
// passed on and not rebuilt.
void tst_InviteListModel::rowsPassTheirFields()
{
    InviteListModel model;
    InviteEntry e;
    e.email = QStringLiteral(" ann@example.org ");
    e.firstName = QStringLiteral(" Ann ");
    e.lastName = QStringLiteral("Lee");
    e.cellphone = QStringLiteral("+1 555 0100");
    e.displayName = QStringLiteral("Annie");
    model.appendEntry(e);
    const QModelIndex at = model.index(0, 0);
    // The fields as stored; only the derived keys are trimmed.
    QCOMPARE(at.data(Roles::FirstNameRole).toString(), e.firstName);
    QCOMPARE(at.data(Roles::LastNameRole).toString(), e.lastName);
    QCOMPARE(at.data(Roles::DisplayNameRole).toString(), e.displayName);
    QCOMPARE(at.data(Roles::EmailRole).toString(), e.email);
    QCOMPARE(at.data(Roles::CellphoneRole).toString(), e.cellphone);
    QCOMPARE(at.data(Roles::SortKeyRole).toString(), QStringLiteral("0ANNLEEANN@EXAMPLE.ORG"));
}

// Roles just below and above the table and Qt's own display role give an invalid QVariant, as do a
// row one past the end and an invalid index.
void tst_InviteListModel::outsideTheTableIsInvalid()
{
    InviteListModel model;
    model.appendEntry(entry(QStringLiteral("Ann"), QStringLiteral("Lee"), QString()));
    QVERIFY(model.index(0, 0).data(Roles::FirstNameRole).isValid());
    for (int role : { 256, 264, int(Qt::DisplayRole) })
        QVERIFY2(!model.index(0, 0).data(role).isValid(), qPrintable(QString::number(role)));
    QVERIFY(!model.index(model.count(), 0).data(Roles::FirstNameRole).isValid());
    // Calls the model directly, because data() on an invalid index returns early without reaching
    // the model.
    QVERIFY(!model.data(QModelIndex(), Roles::FirstNameRole).isValid());
}

void tst_InviteListModel::loadStatusNotifiesOnChange()
{
    InviteListModel model;
    QSignalSpy changed(&model, &InviteListModel::loadStatusChanged);
    // setProperty() returns true only for a property declared in the class. For an unknown name it
    // would add a dynamic one and return false, so this also proves that QML can write the status.
    QVERIFY(model.setProperty("loadStatus", QStringLiteral("unavailable")));
    QCOMPARE(model.property("loadStatus").toString(), QStringLiteral("unavailable"));
    QCOMPARE(changed.count(), 1);
    // Setting the same value again must not notify, so the count stays at 1.
    model.setLoadStatus(QStringLiteral("unavailable"));
    QCOMPARE(changed.count(), 1);
    model.setLoadStatus(QStringLiteral("loaded"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.property("count").toInt(), 0);
}

// Each append is announced as an insertion of its own at the end, while removeAll() takes the rows
// out as one range.
void tst_InviteListModel::rowsAnnouncedAsTheyComeAndGo()
{
    InviteListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counted(&model, &InviteListModel::signalCountChanged);

    model.removeAll(); // nothing to remove: nothing said
    QCOMPARE(removed.count(), 0);
    QCOMPARE(counted.count(), 0);

    model.appendEntry(entry(QStringLiteral("Ann"), QString(), QString()));
    model.appendEntry(entry(QStringLiteral("Bob"), QString(), QString()));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(rangeOf(inserted.at(0)), qMakePair(0, 0));
    QCOMPARE(rangeOf(inserted.at(1)), qMakePair(1, 1));
    QCOMPARE(counted.count(), 2);
    QCOMPARE(model.property("count").toInt(), 2);

    model.removeAll();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(rangeOf(removed.at(0)), qMakePair(0, 1));
    // Two appends and one removal make three; the removal counts once, however many rows go.
    QCOMPARE(counted.count(), 3);
    QCOMPARE(model.count(), 0);
}

// A model destroyed with rows in it still announces their removal. The spies are created after the
// appends and so record only what the destructor sends; they hold copies of the arguments, which
// can be read once the model is gone.
void tst_InviteListModel::destructionAnnouncesTheRemoval()
{
    auto *model = new InviteListModel;
    model->appendEntry(entry(QStringLiteral("Ann"), QString(), QString()));
    model->appendEntry(entry(QStringLiteral("Bob"), QString(), QString()));
    model->appendEntry(entry(QStringLiteral("Cy"), QString(), QString()));
    QSignalSpy removed(model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy counted(model, &InviteListModel::signalCountChanged);
    delete model;
    QCOMPARE(removed.count(), 1);
    // One range for all three rows, 0 to 2.
    QCOMPARE(rangeOf(removed.at(0)), qMakePair(0, 2));
    QCOMPARE(counted.count(), 1);
}

// A core application is enough, since the model is tested without pictures, windows or a QML
// engine.
QTEST_GUILESS_MAIN(tst_InviteListModel)
#include "tst_InviteListModel.moc"
