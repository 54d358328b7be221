// Adapter of the core library's legacy contact calls.

#include "core/api/TovraSessionLegacy.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "migrator/lumomigrator.h"
#include "platform/tovracore/TovraCore.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {

// Brings the contacts of an older client into the user list. tovraLoadLegacyContacts has to run
// first: the core library then holds the records, and tovraImportLegacyContacts walks them by
// index, finds or creates a user for each usable one and copies name and flags. The closing
// tovraRegLegacyInit ends that state, so a further import needs a new load. This helper copies a
// record's buffer, and a null buffer gives an empty array.
QByteArray bytesOf(const tovra_byte_buffer *buffer)
{
    return buffer ? QByteArray(reinterpret_cast<const char *>(buffer->bytes), int(buffer->length))
                  : QByteArray();
}

} // namespace

QString tovraLegacyDataFolder()
{
    QDir root(runtimeDataRootPath());
    // Goes from the data root to its parent: a root of /a/b gives /a/Tovra.
    root.cdUp();
    return root.filePath(QStringLiteral("Tovra"));
}

QString tovraLegacyLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("liblumomigrator.so"));
}

int tovraLoadLegacyContacts(
    const QString &libraryPath, const QString &legacyFolder, const QString &passphrase)
{
    const auto library = cfOwn(qStringToCFString(libraryPath));
    const auto folder = cfOwn(qStringToCFString(legacyFolder));
    const auto phrase = cfOwn(qStringToCFString(passphrase));
    return tovraRegLegacyLoad(library.get(), folder.get(), phrase.get());
}

bool tovraImportLegacyContacts()
{
    const int count = tovraRegLegacyContactCount();
    for (int i = 0; i < count; ++i) {
        const tovra_legacy_contact *contact = tovraRegLegacyContactAt(i);
        if (!contact)
            continue;
        const QByteArray nameHash = bytesOf(contact->id);
        const QString alias = QString::fromUtf8(bytesOf(contact->alias));
        const QString name = QString::fromUtf8(bytesOf(contact->name));
        // Contact names are the user's own data: the log says only what the record holds.
        qCDebug(lcApi).noquote() << QStringLiteral("Legacy Contact %1: name hash %2, alias %3, "
                                                   "name %4, hidden %5, starred %6")
                                        .arg(i)
                                        .arg(nameHash.isEmpty() ? "no" : "yes",
                                            alias.isEmpty() ? "no" : "yes",
                                            name.isEmpty() ? "no" : "yes")
                                        .arg(contact->hidden)
                                        .arg(contact->starred);
        // The name hash only has to be present and is not used further; the alias is what finds or
        // creates the user.
        if (nameHash.isEmpty() || alias.isEmpty())
            continue;
        auto *user
            = dynamic_cast<TovraCore::TovraUser *>(TovraDBAdapter::findUserByAliasHash(alias));
        // The cast gives null both for no match and for a match of another type, so either case
        // leads to creation. A failed creation skips this contact and the loop goes on.
        if (!user) {
            int status = 0;
            user = TovraCore::TovraUser::createUserWithUsername(alias, &status);
            if (!user || status != TOVRA_STATUS_OK)
                continue;
        }
        // An empty legacy name leaves a custom name that the user already has untouched.
        if (!name.isEmpty()) {
            user->userCustomName = name;
            user->saveAndNotify(true);
        }
        user->setHidden(contact->hidden != 0);
        user->setStarred(contact->starred != 0);
        user->setNetworkFlag(1, true);
        user->saveAndNotify(false);
    }
    // The count is of the contacts offered, so the backup is marked even if the loop skipped some
    // of them.
    if (count > 0) {
        TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
        if (session && session->contactMan())
            session->contactMan()->markBackupNeeded();
    }
    // Has to come after the loop, which reads records held by the library.
    tovraRegLegacyInit();
    return true;
}
