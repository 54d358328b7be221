/*
 * Fills the const fields of one search hit; copying builds a fresh object through the main
 * constructor, since a QObject cannot be copied, and shares the localUser pointer.
 */
#include "core/api/DirSearchEntry.h"

namespace TovraCore {

DirSearchEntry::DirSearchEntry(int kind, int index, const QString &username, const QString &uname,
    const QString &fullName, bool inNetwork, TovraUser *localUser)
    : TovraSearchResult(nullptr)
    , kind(kind)
    , index(index)
    , username(username)
    , uname(uname)
    , fullName(fullName)
    , inNetwork(inNetwork)
    , localUser(localUser)
{ }

DirSearchEntry::DirSearchEntry(const DirSearchEntry &other)
    : DirSearchEntry(other.kind, other.index, other.username, other.uname, other.fullName,
        other.inNetwork, other.localUser)
{ }

DirSearchEntry::~DirSearchEntry() = default;

} // namespace TovraCore
