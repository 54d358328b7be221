/*
 * Opens real message boxes through the presenter, finds them among the application's top-level
 * widgets and presses their buttons as a user would. An https handler installed before each test
 * diverts opened pages into m_opened, so that the page can be compared and no browser starts. The
 * QTRY checks run the event loop while they wait, because a box may appear or go away only after
 * the call that caused it has returned.
 */
#include "platform/updater/MessageBoxUpdatePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// The program's dialogs for the update checker, offscreen.
class tst_MessageBoxUpdatePresenter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void offerAnsweredByItsButtons_data();
    void offerAnsweredByItsButtons();
    void feedTextIsNotMarkup();
    void outcomesAndCloseAll();

public slots:
    // Must stay an invokable slot with this name, since QDesktopServices calls it by the name
    // given in init().
    void openedUrl(const QUrl &url) { m_opened.append(url); }

private:
    static QList<QMessageBox *> boxes();
    QList<QUrl> m_opened;
};

QList<QMessageBox *> tst_MessageBoxUpdatePresenter::boxes()
{
    QList<QMessageBox *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // A closed box can stay among the top-level widgets until it is deleted, so only visible
        // ones count as open.
        if (box && box->isVisible())
            found.append(box);
    }
    return found;
}

void tst_MessageBoxUpdatePresenter::init()
{
    // The same test object serves all tests and data rows, so pages opened by an earlier one must
    // be forgotten.
    m_opened.clear();
    // Stands in for the desktop's browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
}

void tst_MessageBoxUpdatePresenter::cleanup()
{
    // The handler is global to the application and would otherwise keep pointing at this object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_MessageBoxUpdatePresenter::offerAnsweredByItsButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("open the page") << "Open download page" << true;
    QTest::newRow("later") << "Later" << false;
}

void tst_MessageBoxUpdatePresenter::offerAnsweredByItsButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    MessageBoxUpdatePresenter presenter;
    // A list instead of a flag, so that a callback called twice would show as two entries.
    QList<bool> answers;
    const QUrl page(QStringLiteral("https://www.tovra.invalid/downloads"));
    presenter.showUpdateFound(
        { QStringLiteral("TovraLumo"), QStringLiteral("v4.40.0 build 1"), page },
        [&answers](bool value) { answers.append(value); });
    QTRY_COMPARE(boxes().size(), 1);
    QMessageBox *box = boxes().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("TovraLumo"));
    QVERIFY(box->text().contains(QStringLiteral("v4.40.0 build 1")));
    QVERIFY(box->text().contains(page.toString()));
    QPushButton *chosen = nullptr;
    for (QAbstractButton *candidate : box->buttons()) {
        // Buttons are told apart by their visible text, so a changed label leaves chosen null and
        // fails the check below.
        if (candidate->text() == button)
            chosen = qobject_cast<QPushButton *>(candidate);
    }
    QVERIFY(chosen);
    chosen->click();
    QTRY_COMPARE(answers, QList<bool> { accepted });
    // Accepting opens exactly the offered page; with "Later" the list must stay empty.
    QCOMPARE(m_opened, accepted ? QList<QUrl> { page } : QList<QUrl> {});
    QTRY_VERIFY(boxes().isEmpty());
}

void tst_MessageBoxUpdatePresenter::feedTextIsNotMarkup()
{
    MessageBoxUpdatePresenter presenter;
    presenter.showUpdateFound(
        { QStringLiteral("TovraLumo"), QStringLiteral("<a href=\"https://evil.invalid\">4.40</a>"),
            QUrl(QStringLiteral("https://www.tovra.invalid/d")) },
        [](bool) {});
    QTRY_COMPARE(boxes().size(), 1);
    // As plain text the anchor is displayed literally, so a version text from the feed cannot put
    // a link of its own into the dialog.
    QCOMPARE(boxes().first()->textFormat(), Qt::PlainText);
    presenter.closeAll();
}

void tst_MessageBoxUpdatePresenter::outcomesAndCloseAll()
{
    // Declared outside the inner block because the callback refers to it and the presenter may
    // hold that callback until its end.
    int answers = 0;
    {
        MessageBoxUpdatePresenter presenter;
        presenter.showNoUpdate(QStringLiteral("TovraLumo"), QStringLiteral("v4.39.5 build 1"));
        presenter.showError(QStringLiteral("TovraLumo"));
        presenter.showUpdateFound({ QStringLiteral("TovraLumo"), QStringLiteral("4.40.0 001"),
                                      QUrl(QStringLiteral("https://www.tovra.invalid/d")) },
            [&answers](bool) { ++answers; });
        // All three are open together: showing one neither blocks the caller nor replaces another.
        QTRY_COMPARE(boxes().size(), 3);
        QStringList texts;
        for (QMessageBox *box : boxes())
            texts.append(box->text());
        QVERIFY(texts.contains(
            QStringLiteral("TovraLumo v4.39.5 build 1 is the newest version available.")));
        presenter.closeAll();
        QTRY_VERIFY(boxes().isEmpty());
        // Showing again after a close works, and the presenter's end closes what is left.
        presenter.showError(QStringLiteral("TovraLumo"));
        QTRY_COMPARE(boxes().size(), 1);
    }
    QTRY_VERIFY(boxes().isEmpty());
    QCOMPARE(answers, 0); // closed, not answered
    QVERIFY(m_opened.isEmpty());
}

// Message boxes are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(tst_MessageBoxUpdatePresenter)
#include "tst_MessageBoxUpdatePresenter.moc"
