/*
 * Judges each new text as it is set. check picks the rule: the e-mail test when the environment or
 * forceEmailCheck asks for it, otherwise a minimum length and the environment's pattern. Without
 * an environment nothing is valid.
 */
#include "ui/front/EmailValidator.h"

#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraUtil.h"
#include "ui/TovraUiLog.h"

EmailValidator::EmailValidator(QQuickItem *parent)
    : QQuickItem(parent)
{ }

EmailValidator::~EmailValidator() = default;

void EmailValidator::setEnvironment(EnvironmentMgr *environment)
{
    m_environment = environment;
}

void EmailValidator::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    // Settled before emailChanged is sent, so a handler of that signal reads the verdict for the
    // new text.
    const bool result = check(email);
    if (result != m_valid) {
        m_valid = result;
        emit validChanged();
    }
    emit emailChanged();
}

void EmailValidator::setForceEmailCheck(bool force)
{
    m_forceEmailCheck = force;
    emit forceEmailCheckChanged();
}

bool EmailValidator::check(const QString &value)
{
    EnvironmentMgr *environment = m_environment ? m_environment.data() : runtimeEnvironmentMgr();
    if (!environment)
        return false;
    if (environment->emailAsUserIdMode() || m_forceEmailCheck)
        return TovraUtil::isValidEmail(value);
    if (value.size() < 3)
        return false;
    return matchesUserNameRules(environment->userNameRules(), value);
}

bool EmailValidator::matchesUserNameRules(const QString &rules, const QString &value)
{
    if (value.size() > kMaxValueLength)
        return false;
    // The flag covers the first call, when empty rules would equal the initial m_rulesText and
    // never be compiled. A refused pattern is remembered too, so it is logged once, not at every
    // keystroke.
    if (!m_rulesCompiled || rules != m_rulesText) {
        m_rulesText = rules;
        m_rulesCompiled = true;
        m_rulesUsable = false;
        if (rules.size() > kMaxRulesLength) {
            qCWarning(lcUi) << "user name rules too long:" << rules.size();
        } else {
            m_rules.setPattern(rules);
            m_rulesUsable = m_rules.isValid();
            if (m_rulesUsable)
                m_rules.optimize();
            else
                qCWarning(lcUi) << "user name rules do not compile:" << m_rules.errorString();
        }
    }
    return m_rulesUsable && m_rules.match(value).hasMatch();
}
