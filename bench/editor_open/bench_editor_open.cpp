// The New Room drawer (the real conversation editor and its contact picker) in a 1020x675 window
// over the real directory models of the people fixture's temporary store, grown to 500, 2,000 and
// 5,000 contacts, with the QML test environment's fakes for the controllers. For each size it
// prints two times: from the drawer's openDrawer() to the first frame drawn after it, and from
// three letters typed into the search field to the first frame that shows the filtered list; each
// with its ratio to 200 ms, the budget at 2,000 users. Each size is measured several times on a
// fresh engine (the median is printed, with the range); one unprinted run comes first, so the
// first size does not pay for loading the QML types, which the program does at start. Asserts
// nothing. Run it under xvfb-run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_editor_open [--users 500,2000,5000] [--runs 3]

#include "qml/support/QmlTestEnvironment.h"
#include "support/people/PeopleFixture.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr double kBudgetMs = 200.0;
constexpr int kWaitMs = 120000;
const char kTyped[] = "mar"; // three letters that match a few percent of the names below

// Given names of the contacts, a tenth of them each; "mar" matches two of them.
const char *const kPrefixes[]
    = { "maria", "jonas", "amira", "lukas", "marta", "noah", "elena", "mateo", "hannah", "omar" };
// The first item below root that its QML file names id.
QQuickItem *byId(QQuickItem *root, const QString &id)
{
    const QQmlContext *context = qmlContext(root);
    if (context && context->contextProperty(id).value<QObject *>() == root)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = byId(child, id))
            return found;
    }
    return nullptr;
}

// The fixture's dozen and count more contacts; false when fewer were made.
bool makeUsers(PeopleFixture *people, int count)
{
    if (!people->reset())
        return false;
    const int groups = int(sizeof kPrefixes / sizeof *kPrefixes);
    int made = 0;
    for (int g = 0; g < groups; ++g) {
        const int share = count / groups + (g < count % groups ? 1 : 0);
        made += people->addContacts(share, QLatin1String(kPrefixes[g]));
    }
    return made == count;
}

struct Times
{
    double openMs = -1;
    double typedMs = -1;
    int rowsBefore = 0;
    int rowsAfter = 0;
};

// Runs the event loop until the window has drawn a frame after now; the time it took.
double untilNextFrame(QQuickWindow *window, const QElapsedTimer &clock, qint64 startNs)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!swapped.wait(kWaitMs))
        return -1;
    return (clock.nsecsElapsed() - startNs) / 1e6;
}

bool measure(PeopleFixture *people, int users, Times *times, QString *error)
{
    TovraUserDirectoryModel *directory = people->directory();
    // The dozen, the signed-in user's row and the contacts made.
    if (!QTest::qWaitFor([&] { return directory->rowCount() >= users + 13; }, kWaitMs)) {
        *error = QStringLiteral("the directory lists %1 users").arg(directory->rowCount());
        return false;
    }

    QQmlEngine engine;
    installQmlTestEnvironment(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("directoryModel"), directory);
    if (QObject *dashboard = engine.rootContext()
                                 ->contextProperty(QStringLiteral("tovraDashboardData"))
                                 .value<QObject *>())
        dashboard->setProperty("myUserId", people->myUserId());
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TOVRA_BENCH_QML)));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        *error = component.errorString();
        return false;
    }
    if (!QTest::qWaitForWindowExposed(window, kWaitMs)
        || untilNextFrame(window, QElapsedTimer(), 0) == -1) {
        *error = QStringLiteral("the window was never drawn");
        return false;
    }
    QQuickItem *drawer = root->property("drawer").value<QQuickItem *>();
    QQuickItem *filter = drawer ? byId(drawer, QStringLiteral("filterQuery")) : nullptr;
    QQuickItem *list = drawer ? byId(drawer, QStringLiteral("directoryListView")) : nullptr;
    QObject *rows = list ? list->property("lvMembers").value<QObject *>() : nullptr;
    if (!filter || !rows) {
        *error = QStringLiteral("the drawer has no search field or directory list");
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(drawer, "openDrawer");
    times->openMs = untilNextFrame(window, clock, 0);
    // The slide-in ends before the typing starts.
    if (times->openMs < 0
        || !QTest::qWaitFor([&] { return drawer->x() == 0 && drawer->opacity() == 1; }, kWaitMs)) {
        *error = QStringLiteral("the drawer did not open");
        return false;
    }
    times->rowsBefore = rows->property("count").toInt();
    filter->forceActiveFocus();
    const qint64 typedAt = clock.nsecsElapsed();
    for (const char letter : QByteArray(kTyped))
        QTest::keyClick(window, letter);
    times->typedMs = untilNextFrame(window, clock, typedAt);
    times->rowsAfter = rows->property("count").toInt();
    if (filter->property("text").toString() != QLatin1String(kTyped)) {
        *error = QStringLiteral("the field reads \"%1\"").arg(filter->property("text").toString());
        return false;
    }
    return times->typedMs >= 0;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "12.3 ms (0.06x; 10.1-15.0)": the median, its ratio to the budget and the range.
QString summary(const QVector<double> &values)
{
    const auto range = std::minmax_element(values.begin(), values.end());
    const double mid = median(values);
    return QStringLiteral("%1 ms (%2x; %3-%4)")
        .arg(QString::number(mid, 'f', 1), QString::number(mid / kBudgetMs, 'f', 2),
            QString::number(*range.first, 'f', 1), QString::number(*range.second, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<int> sizes { 500, 2000, 5000 };
    const int usersAt = args.indexOf(QStringLiteral("--users"));
    if (usersAt > 0) {
        sizes.clear();
        for (const QString &part : args.value(usersAt + 1).split(QLatin1Char(','))) {
            const int n = part.toInt();
            if (n <= 0) {
                QTextStream(stderr) << "--users takes positive numbers separated by commas\n";
                return 2;
            }
            sizes << n;
        }
    }
    QTextStream out(stdout);
    PeopleFixture *people = PeopleFixture::shared();
    if (!people->isReady()) {
        QTextStream(stderr) << "no people fixture: " << people->errorText() << '\n';
        return 1;
    }
    out << "New Room drawer, 1020x675; budget " << kBudgetMs << " ms at 2,000 users; typed \""
        << kTyped << "\"\n";
    int runs = 3;
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0) {
        runs = args.value(runsAt + 1).toInt();
        if (runs <= 0) {
            QTextStream(stderr) << "--runs takes a positive number\n";
            return 2;
        }
    }
    int status = 0;
    bool warmedUp = false;
    for (const int users : qAsConst(sizes)) {
        QString error;
        if (!makeUsers(people, users)) {
            QTextStream(stderr) << users << " users: the store was not filled\n";
            status = 1;
            continue;
        }
        Times times;
        if (!warmedUp && !measure(people, users, &times, &error)) {
            QTextStream(stderr) << users << " users: " << error << '\n';
            status = 1;
            continue;
        }
        warmedUp = true;
        QVector<double> open;
        QVector<double> typed;
        for (int run = 0; run < runs && error.isEmpty(); ++run) {
            if (measure(people, users, &times, &error)) {
                open << times.openMs;
                typed << times.typedMs;
            } else if (error.isEmpty()) {
                error = QStringLiteral("no frame came after the typing");
            }
        }
        if (!error.isEmpty()) {
            QTextStream(stderr) << users << " users: " << error << '\n';
            status = 1;
            continue;
        }
        out << qSetFieldWidth(6) << users << qSetFieldWidth(0)
            << " users: openDrawer() to first frame " << summary(open)
            << ", three letters to the filtered list " << summary(typed) << "; rows "
            << times.rowsBefore << " -> " << times.rowsAfter << '\n';
        out.flush();
    }
    return status;
}
