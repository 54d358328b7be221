#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Server API codes the program acts on by number (a request context's apiStatus).
namespace TovraApiCode {
constexpr int kWrongPassword = 13; // the user name or the password was refused
constexpr int kOneTimeCodeRequired = 52; // two-factor authentication: the sign-in needs a code
constexpr int kNoAnswer = -100; // set locally: the request was aborted or got no answer
} // namespace TovraApiCode

// Texts of the server API result codes (a request context's apiStatus). One instance per process,
// made and translated on the first lookup; the language in force then stays for the run. Any
// thread.
class TovraAPICodeStrings : public QObject
{
    Q_OBJECT
public:
    // The text of the code (the default text for a code without entry). A non-empty argument
    // replaces the first %1; an empty one leaves any %1 in place.
    static QString codeText(int code, const QString &argument = QString());

private:
    TovraAPICodeStrings();
    QHash<int, QString> m_texts;
    QString m_defaultText;
};
