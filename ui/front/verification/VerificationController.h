#pragma once

#include "ui/front/FeatureController.h"

class ActiveConvoController;
class FrontObjects;
class SecurityVideoHelper;
class TovraAppControl;
class UnverifiedUsersHelper;
namespace TovraCore {
class TovraConvo;
}

// Identity verification: the prompts of the open one-to-one conversation (record, send or watch a
// verification video, chosen by the conversation's key-verification state and the contact's
// verified value), the unverified members of the open room, and the verification video's helpers
// joined to the scenes. Lives on the GUI thread.
class VerificationController : public FeatureController
{
    Q_OBJECT

public:
    VerificationController(
        FrontScene *scene, const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // Asks the signed-in user to record an own video before a one-to-one contact's video is shown.
    void showRecordPopup(TovraCore::TovraConvo *convo);

public slots:
    void checkForUnverified();
    void checkConvoVerificationState();

private:
    void onCurrentConvoChanged();

    TovraAppControl *m_app; // not owned
    ActiveConvoController *m_convoActivator;
    SecurityVideoHelper *m_securityVideoHelper;
    UnverifiedUsersHelper *m_unverifiedUsersHelper;
};
