/*
 * Keeps the state of a ringing call and passes the answer on to the call host. showCallAlert fills
 * the texts and then raises the ringing flag; callAccepted and callDeclined act only while that
 * flag is set and clear it afterwards.
 */
#include "calls/IncomingCallHelper.h"

#include "calls/CallHost.h"
#include "calls/CallsLog.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"

IncomingCallHelper::IncomingCallHelper(QObject *parent)
    : QObject(parent)
{ }

void IncomingCallHelper::setCallStatusMsg(const QString &value)
{
    if (m_callStatusMsg == value)
        return;
    m_callStatusMsg = value;
    emit callStatusMsgChanged();
}

void IncomingCallHelper::setCallSubStatusMsg(const QString &value)
{
    if (m_callSubStatusMsg == value)
        return;
    m_callSubStatusMsg = value;
    emit callSubStatusMsgChanged();
}

void IncomingCallHelper::setCallRinging(bool value)
{
    if (m_callRinging == value)
        return;
    m_callRinging = value;
    emit callRingingChanged();
}

void IncomingCallHelper::setUserId(const QString &value)
{
    if (m_userId == value)
        return;
    m_userId = value;
    emit userIdChanged();
}

void IncomingCallHelper::showCallAlert(const QString &statusMsg, const QString &subStatusMsg,
    TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo)
{
    if (!caller) {
        qCWarning(lcCalls) << "Caller is NULL in IncomingCallHelper::showCallAlert()";
        return;
    }
    setUserId(caller->getUserName());
    setCallStatusMsg(statusMsg);
    // In a room the group tag is appended: "Calling" with the tag "Ops" reads "Calling – Ops".
    if (convo && convo->convoType == TovraCore::TovraConvo::Room)
        setCallSubStatusMsg(subStatusMsg + QStringLiteral(" \u2013 ") + convo->getVGroupTag());
    else
        setCallSubStatusMsg(subStatusMsg);
    qCDebug(lcCalls) << "VV_UI_RINGING";
    // Set last, so that a slot on callRingingChanged already finds this call's texts and user
    // name.
    setCallRinging(true);
}

void IncomingCallHelper::callAccepted()
{
    // An answer that comes after the ringing ended is dropped.
    if (!m_callRinging)
        return;
    qCDebug(lcCalls) << "call accepted";
    if (CallHost *host = callHost())
        host->acceptIncomingCall();
    // Clears the flag even without a host, so the ringing ends either way.
    setCallRinging(false);
}

void IncomingCallHelper::callDeclined()
{
    if (!m_callRinging)
        return;
    qCDebug(lcCalls) << "call declined";
    if (CallHost *host = callHost())
        host->declineIncomingCall();
    setCallRinging(false);
}
