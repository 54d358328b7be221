#pragma once

#include "ui/models/UserListModel.h"

#include <QString>

// The members of one conversation as people rows: mode 0 lists them for the participants panel,
// mode 1 for the mention candidates, headed by an "All Users" row. The signed-in user is always
// the last row. GUI thread.
class ConvoMembersModel : public UserListModel
{
    Q_OBJECT
public:
    static constexpr int kMemberList = 0;
    static constexpr int kMentionList = 1;

    explicit ConvoMembersModel(QObject *parent = nullptr, int mode = kMemberList);

    int mode() const { return m_mode; }

public slots:
    // Replaces the rows by the members of the conversation with that id; no rows for an empty or
    // unknown id.
    virtual void setConvo(QString vgroupID);

protected:
    // A participant row for the user, flagged moderator when the room lists the user's name as
    // one; true when it was added.
    bool addMemberRow(TovraCore::TovraUser *user, bool master);

private:
    int m_mode = kMemberList;
};
