#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QString>

class EnvironmentMgr;

// Tells a screen whether the typed text is an acceptable e-mail address or user name under the
// network's rules (e-mail as user id, or the server's user-name pattern). Lives on the GUI thread.
class EmailValidator : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool forceEmailCheck READ forceEmailCheck WRITE setForceEmailCheck NOTIFY
            forceEmailCheckChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    // Server patterns longer than this are refused (not valid) rather than compiled.
    static constexpr int kMaxRulesLength = 1024;
    // Longer values are not valid: they bound the work a server pattern can cause.
    static constexpr int kMaxValueLength = 254;

    explicit EmailValidator(QQuickItem *parent = nullptr);
    ~EmailValidator() override;

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool forceEmailCheck() const { return m_forceEmailCheck; }
    void setForceEmailCheck(bool force);
    bool valid() const { return m_valid; }

    // The environment whose rules apply (not owned); null: the runtime's.
    void setEnvironment(EnvironmentMgr *environment);

signals:
    void emailChanged();
    void forceEmailCheckChanged();
    void validChanged();
    void userIdModeChanged();

private:
    bool check(const QString &value);
    bool matchesUserNameRules(const QString &rules, const QString &value);

    QString m_email;
    bool m_forceEmailCheck = false;
    bool m_valid = false;
    QPointer<EnvironmentMgr> m_environment;
    // The server's pattern as last compiled: compiled again only when its text changes.
    QString m_rulesText;
    QRegularExpression m_rules;
    bool m_rulesCompiled = false;
    bool m_rulesUsable = false;
};
