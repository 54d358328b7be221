/*
 * Shows the updater's outcomes as message boxes that do not block: a box is opened and the method
 * returns, and for an offer the answer comes later through done. The boxes delete themselves when
 * closed, and m_boxes tracks them by QPointer so that closeAll can shut those still open.
 */
#include "platform/updater/MessageBoxUpdatePresenter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Message boxes need a QApplication; under a plain QCoreApplication or QGuiApplication, or with no
// instance, the cast gives null.
bool canShowWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

MessageBoxUpdatePresenter::~MessageBoxUpdatePresenter()
{
    closeAll();
}

QMessageBox *MessageBoxUpdatePresenter::makeBox(const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text);
    // Feed texts are shown as they stand, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Pointers to deleted boxes have turned null; dropping them here keeps the list from growing
    // with every message.
    m_boxes.removeAll(QPointer<QMessageBox>());
    m_boxes.append(box);
    return box;
}

void MessageBoxUpdatePresenter::showUpdateFound(
    const UpdateOffer &offer, std::function<void(bool)> done)
{
    if (!canShowWidgets()) {
        done(false);
        return;
    }
    QMessageBox *box = makeBox(offer.appName,
        QCoreApplication::translate("MessageBoxUpdatePresenter",
            "A new version of %1 is available: %2.\n\nDownload it from %3")
            .arg(offer.appName, offer.version,
                offer.downloadPage.toDisplayString(QUrl::FullyEncoded)));
    QPushButton *open = box->addButton(
        QCoreApplication::translate("MessageBoxUpdatePresenter", "Open download page"),
        QMessageBox::AcceptRole);
    box->addButton(
        QCoreApplication::translate("MessageBoxUpdatePresenter", "Later"), QMessageBox::RejectRole);
    const QUrl page = offer.downloadPage;
    // Answered once, from the button the user chose; closeAll disconnects first.
    QObject::connect(box, &QMessageBox::finished, box, [box, open, page, done] {
        // Closing the box without pressing "Open download page" leaves another button or none
        // here, so it counts as declined.
        const bool accepted = box->clickedButton() == open;
        if (accepted)
            QDesktopServices::openUrl(page);
        done(accepted);
    });
    box->open();
}

void MessageBoxUpdatePresenter::showNoUpdate(const QString &appName, const QString &currentVersion)
{
    if (!canShowWidgets())
        return;
    makeBox(appName,
        QCoreApplication::translate(
            "MessageBoxUpdatePresenter", "%1 %2 is the newest version available.")
            .arg(appName, currentVersion))
        ->open();
}

void MessageBoxUpdatePresenter::showError(const QString &appName)
{
    if (!canShowWidgets())
        return;
    QMessageBox *box = makeBox(appName,
        QCoreApplication::translate("MessageBoxUpdatePresenter",
            "The update information could not be checked. Please try again later."));
    box->setIcon(QMessageBox::Warning);
    box->open();
}

void MessageBoxUpdatePresenter::closeAll()
{
    const auto boxes = m_boxes;
    m_boxes.clear();
    for (const QPointer<QMessageBox> &box : boxes) {
        if (box) {
            // close() would emit finished and so call done; with the connections cut first, an
            // offer closed by the program gets no answer.
            box->disconnect();
            box->close();
        }
    }
}
