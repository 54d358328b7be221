#pragma once

#include "app/TovraMainFeature.h"
#include "ui/front/TovraLoginMode.h"

// The sign-out: the conversations' backup first, then the end of the session and the screen the
// mode names.
class SignOutController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotLogout(bool isclosing, TovraLoginMode::Mode mode);
    void slotOnExit();
    void signOut(bool isclosing, TovraLoginMode::Mode mode);

private:
    void finishLogout(bool isclosing, TovraLoginMode::Mode mode);

    // A sign-out waiting for its conversation backup: a second request joins it.
    bool m_logoutInFlight = false;
    bool m_quitAfterLogout = false;
    bool m_inSignOut = false;
};
