#pragma once

#include "core/store/TovraDBObject.h"

#include <QByteArray>
#include <QString>

namespace TovraCore {

// A send or receive failure of a message, optionally for one recipient, stored in Tovra_Error with
// its text encrypted by the active session. The user and message objects are not owned; until the
// user and message record types exist they are held as their base, and the user's id hash comes
// with it.
class TovraError : public TovraDBObject
{
public:
    TovraError() = default;
    // Loads the row; with rowId -1 or no such row the error stays empty (id -1).
    TovraError(int rowId, TovraDBObject *message);
    ~TovraError() override;

    bool Save() override; // true when a new row was inserted
    void emptyHook() override { }

    // Replaces code, text, message and user, then saves.
    void set(int code, const QString &text, TovraDBObject *message, TovraDBObject *user,
        const QString &userIdHash);
    void setText(const QString &text);
    // The plain text, decrypted on first read; "An unknown error has occured" when that fails.
    QString errorText();

    int code() const { return m_code; }
    QByteArray stringSec() const { return m_stringSec; }
    int msgRef() const { return m_msgRef; }
    QString userRef() const { return m_userRef; }
    TovraDBObject *user() const { return m_user; }
    TovraDBObject *message() const { return m_message; }

    static bool deleteForMessage(int messageRowId);
    // An empty hash removes only the rows without a user.
    static bool deleteForMessageAndUser(int messageRowId, const QString &userIdHash);

private:
    QByteArray m_stringSec;
    QString m_text;
    int m_code = 0;
    TovraDBObject *m_user = nullptr;
    TovraDBObject *m_message = nullptr;
    int m_msgRef = -1;
    QString m_userRef; // the user's id hash
};

} // namespace TovraCore
