#include "ui/models/ConvoMembersModel.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "ui/models/UserItem.h"

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

ConvoMembersModel::ConvoMembersModel(QObject *parent, int mode)
    : UserListModel(parent)
    , m_mode(mode)
{ }

void ConvoMembersModel::setConvo(QString vgroupID)
{
    removeAll();
    if (vgroupID.isEmpty())
        return;
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo)
        return;
    const QList<TovraUser *> members = convo->users();
    if (!members.isEmpty()) {
        if (m_mode == kMentionList)
            addItem(new UserItem(tr("all"), tr("All Users")));
        for (TovraUser *member : members) {
            if (member)
                addMemberRow(member, convo->isRoomMasterName(member->getUserName()));
        }
    }
    if (TovraUser *self = TovraUser::getSelfUser())
        addMemberRow(self, convo->isRoomMasterName(self->getUserName()));
}

bool ConvoMembersModel::addMemberRow(TovraUser *user, bool master)
{
    auto *item = new UserItem(user);
    item->setMasterOfCurrentRoom(master);
    item->setParticipantOfCurrentRoom(true);
    return addItem(item);
}
