// `EditorConvos` (singleton of TovraTest 1.0): rooms and group conversations on the people
// fixture's store (support/people/PeopleFixture.h), made the way the services store them, for the
// editor's tests in edit mode. People.reset() takes them away with the rest of the store.
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QtQml>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

class EditorConvosType : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A room (room true) or group with these members (user names; the signed-in user is added by
    // the store's rules) and moderators; its id, or empty when a name is unknown or it cannot be
    // stored. The id is the seed repeated, as the conversation ids' length wants.
    Q_INVOKABLE QString make(bool room, const QString &seed, const QString &title,
        const QStringList &members, const QStringList &masters)
    {
        QList<TovraUser *> users;
        for (const QString &name : members) {
            TovraUser *user = TovraUser::findByName(name);
            if (!user)
                return QString();
            users << user;
        }
        const QString id = seed.repeated(40 / qMax(1, seed.size()) + 1).left(40);
        auto *convo = new TovraConvo(
            id, title, users, 3600, room ? TovraConvo::Room : TovraConvo::Group, true, 0);
        for (const QString &name : masters) {
            TovraUser *user = name == QLatin1String("@self") ? TovraUser::getSelfUser()
                                                             : TovraUser::findByName(name);
            if (!user || !convo->addRoomMaster(user, false))
                return QString();
        }
        return TovraConvo::findConvo(id) == convo ? id : QString();
    }
};

static void registerEditorConvos()
{
    qmlRegisterSingletonType<EditorConvosType>("TovraTest", 1, 0, "EditorConvos",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new EditorConvosType; });
}
Q_COREAPP_STARTUP_FUNCTION(registerEditorConvos)

#include "EditorConvosType.moc"
