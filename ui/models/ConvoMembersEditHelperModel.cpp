#include "ui/models/ConvoMembersEditHelperModel.h"

#include "core/api/TovraContactContexts.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/models/UserItem.h"

#include <QPointer>
#include <QStringList>

using TovraCore::TovraUser;

ConvoMembersEditHelperModel::ConvoMembersEditHelperModel(QObject *parent)
    : ConvoMembersModel(parent, kMemberList)
{ }

QString ConvoMembersEditHelperModel::selfId()
{
    TovraUser *self = TovraUser::getSelfUser();
    return self ? self->userId() : QString();
}

void ConvoMembersEditHelperModel::setConvo(QString vgroupID)
{
    ConvoMembersModel::setConvo(vgroupID);
    emit invalidated();
}

void ConvoMembersEditHelperModel::reset()
{
    m_added.clear();
    m_removed.clear();
    removeAll();
    emit invalidated();
}

bool ConvoMembersEditHelperModel::contains(QString hash) const
{
    for (int row = 0; row < count(); ++row) {
        if (itemAt(row)->hashKey() == hash)
            return true;
    }
    return false;
}

void ConvoMembersEditHelperModel::addMember(QString username, QString hash, bool isServerContact)
{
    if (!isServerContact) {
        if (contains(hash))
            return;
        recordAndAdd(hash);
        return;
    }
    auto *context = new TovraContactCreateContext(username, 0);
    // Handled on this thread, where the request lives; the request is released there even when
    // the model is gone by then.
    QPointer<ConvoMembersEditHelperModel> self(this);
    connect(
        context, &TovraContactCreateContext::signalRequestCompleted, context,
        [self, hash](TovraContactCreateContext *done) {
            if (self)
                self->onContactCreated(done, hash);
            done->deleteLater();
        },
        Qt::QueuedConnection);
    if (!runtimePostRequest(context, false, 0))
        delete context;
}

void ConvoMembersEditHelperModel::onContactCreated(
    TovraContactCreateContext *context, const QString &hash)
{
    // A failed creation knows no user to add; a second completion for the same hit must not give
    // a second row.
    if (!context || !context->succeeded() || contains(hash))
        return;
    recordAndAdd(hash);
}

void ConvoMembersEditHelperModel::recordAndAdd(const QString &hash)
{
    if (!m_removed.remove(hash))
        m_added.insert(hash);
    if (TovraUser *user = TovraUser::findByUserID(hash))
        addMemberRow(user, false);
    emit memberAdded(hash);
}

void ConvoMembersEditHelperModel::removeMember(QString hash)
{
    if (!contains(hash))
        return;
    if (!m_added.remove(hash))
        m_removed.insert(hash);
    for (int row = count() - 1; row >= 0; --row) {
        if (itemAt(row)->hashKey() == hash)
            removeItemAt(row);
    }
    emit memberRemoved(hash);
}

void ConvoMembersEditHelperModel::toggleMasterOfRoom(QString hash)
{
    for (int row = 0; row < count(); ++row) {
        UserItem *item = itemAt(row);
        if (item->hashKey() != hash)
            continue;
        item->setMasterOfCurrentRoom(!item->masterOfCurrentRoom());
        announceRow(row, {});
        emit masterToggled(hash);
        return;
    }
}

QVariant ConvoMembersEditHelperModel::getUserNames() const
{
    const QString self = selfId();
    QStringList names;
    for (int row = 0; row < count(); ++row) {
        const UserItem *item = itemAt(row);
        if (self.isEmpty() || item->hashKey() != self)
            names.append(item->userName());
    }
    return names.join(QStringLiteral(", "));
}

QVariant ConvoMembersEditHelperModel::getUserHashs() const
{
    const QString self = selfId();
    QStringList ids;
    for (int row = 0; row < count(); ++row) {
        const QString id = itemAt(row)->hashKey();
        if (self.isEmpty() || id != self)
            ids.append(id);
    }
    return ids.join(QLatin1Char(','));
}

QVariant ConvoMembersEditHelperModel::getMasterHashs() const
{
    const QString self = selfId();
    QStringList ids;
    for (int row = 0; row < count(); ++row) {
        const UserItem *item = itemAt(row);
        if (item->masterOfCurrentRoom() && (self.isEmpty() || item->hashKey() != self))
            ids.append(item->hashKey());
    }
    return ids.join(QLatin1Char(','));
}

QString ConvoMembersEditHelperModel::joinedSet(const QSet<QString> &set) const
{
    const QString self = selfId();
    QStringList ids;
    for (const QString &id : set) {
        if (self.isEmpty() || id != self)
            ids.append(id);
    }
    return ids.join(QLatin1Char(','));
}

QVariant ConvoMembersEditHelperModel::getAddedUserHashs() const
{
    return joinedSet(m_added);
}

QVariant ConvoMembersEditHelperModel::getRemovedUserHashs() const
{
    return joinedSet(m_removed);
}
