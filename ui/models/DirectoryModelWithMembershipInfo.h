#pragma once

#include "ui/models/ConvoMembersEditHelperModel.h"

#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>

// The user directory as the conversation editor's contact picker reads it: every row as in the
// directory, with isRoomParticipant telling whether the editor's member model holds that user.
// GUI thread.
class DirectoryModelWithMembershipInfo : public QIdentityProxyModel
{
    Q_OBJECT
    Q_PROPERTY(ConvoMembersEditHelperModel *associatedModel READ associatedModel WRITE
            setAssociatedModel NOTIFY associatedModelChanged)

public:
    // The directory is handed over by the front end; QML may set another sourceModel.
    explicit DirectoryModelWithMembershipInfo(
        QObject *parent = nullptr, QAbstractItemModel *directory = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

    ConvoMembersEditHelperModel *associatedModel() const { return m_associated.data(); }
    void setAssociatedModel(ConvoMembersEditHelperModel *model);

signals:
    void associatedModelChanged();

private slots:
    void handleMembershipChanged(QString hash);
    void handleMembershipInvalidated();

private:
    // Announces the membership roles of rows first to last; nothing for an empty range.
    void announceMembership(int first, int last);

    QPointer<ConvoMembersEditHelperModel> m_associated; // not owned
};
