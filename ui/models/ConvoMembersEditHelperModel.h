#pragma once

#include "ui/models/ConvoMembersModel.h"

#include <QSet>
#include <QString>
#include <QVariant>

class TovraContactCreateContext;

// The member list of the conversation editor: the loaded members plus the people added and less
// the people removed during the edit, with the net additions and removals kept apart for the
// room edit. Ids are the users' clear-text ids (the rows' hashKey). GUI thread.
class ConvoMembersEditHelperModel : public ConvoMembersModel
{
    Q_OBJECT
public:
    explicit ConvoMembersEditHelperModel(QObject *parent = nullptr);

    // The lists skip the signed-in user; they have no separator at the end and are empty when
    // nothing is left. The two set lists have no defined order.
    Q_INVOKABLE QVariant getUserNames() const;
    Q_INVOKABLE QVariant getUserHashs() const;
    Q_INVOKABLE QVariant getMasterHashs() const;
    Q_INVOKABLE QVariant getAddedUserHashs() const;
    Q_INVOKABLE QVariant getRemovedUserHashs() const;
    Q_INVOKABLE bool contains(QString hash) const;

public slots:
    // Loads the conversation's members; the edit's added and removed sets stay.
    void setConvo(QString vgroupID) override;
    void reset();
    // A server contact (a directory hit not yet known here) is created first and added once that
    // succeeded; anything else is added at once, with a row when the id is a known user.
    void addMember(QString username, QString hash, bool isServerContact);
    void removeMember(QString hash);
    void toggleMasterOfRoom(QString hash);

signals:
    void memberAdded(QString hash);
    void memberRemoved(QString hash);
    void masterToggled(QString hash);
    void invalidated();

private:
    void recordAndAdd(const QString &hash);
    void onContactCreated(TovraContactCreateContext *context, const QString &hash);
    // The signed-in user's clear-text id; empty when nobody is signed in.
    static QString selfId();
    QString joinedSet(const QSet<QString> &set) const;

    QSet<QString> m_added;
    QSet<QString> m_removed;
};
