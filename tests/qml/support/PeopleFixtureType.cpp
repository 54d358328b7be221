// `People` (module TovraTest 1.0): the process's people fixture (support/people/PeopleFixture.h)
// for the Quick Tests and the gallery, with the program's user list models registered as the
// front-end controller registers them. Every test file starts with People.reset().
#include "support/people/PeopleFixture.h"
#include "ui/models/BlockedUsersViewModel.h"
#include "ui/models/ConvoMembersEditHelperModel.h"
#include "ui/models/DirectoryModelWithMembershipInfo.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQml>

static void registerPeopleFixture()
{
    qmlRegisterSingletonType<PeopleFixture>(
        "TovraTest", 1, 0, "People", [](QQmlEngine *, QJSEngine *) -> QObject * {
            PeopleFixture *people = PeopleFixture::shared();
            // Shared by the engines of every test file; the application owns it.
            QQmlEngine::setObjectOwnership(people, QQmlEngine::CppOwnership);
            return people;
        });
    qmlRegisterType<ConvoMembersEditHelperModel>(
        "com.tovra.models", 1, 0, "ConvoMembersEditHelperModel");
    qmlRegisterType<DirectoryModelWithMembershipInfo>(
        "com.tovra.models", 1, 0, "DirectoryModelWithMembershipInfo");
    qmlRegisterType<BlockedUsersViewModel>("com.tovra.models", 1, 0, "BlockedUsersViewModel");
}
Q_COREAPP_STARTUP_FUNCTION(registerPeopleFixture)
