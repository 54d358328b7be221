#pragma once

#include "platform/updater/UpdatePresenter.h"

#include <QList>
#include <QPointer>

class QMessageBox;

// The program's presenter: small non-modal message boxes; "Open download page" hands the https
// address to the desktop's browser. Without a widget application (headless) it shows nothing and
// counts an offer as dismissed. Lives on the GUI thread.
class MessageBoxUpdatePresenter : public UpdatePresenter
{
public:
    ~MessageBoxUpdatePresenter() override;
    void showUpdateFound(const UpdateOffer &offer, std::function<void(bool)> done) override;
    void showNoUpdate(const QString &appName, const QString &currentVersion) override;
    void showError(const QString &appName) override;
    void closeAll() override;

private:
    QMessageBox *makeBox(const QString &title, const QString &text);
    QList<QPointer<QMessageBox>> m_boxes;
};
