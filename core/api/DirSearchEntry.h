#pragma once

#include "core/store/TovraSearchResult.h"

#include <QString>

namespace TovraCore {

class TovraUser;

// One user found by a directory search. The server's answers carry kind 1; the local matches
// that the search mixes in carry their own kinds. A search result, so that the merged results can
// travel through the user list's searchItems. Holds no connections, so a copy can be handed
// to any thread.
class DirSearchEntry : public TovraSearchResult
{
    Q_OBJECT
public:
    static constexpr int kServerResult = 1;

    DirSearchEntry(int kind, int index, const QString &username, const QString &uname,
        const QString &fullName, bool inNetwork, TovraUser *localUser);
    // A new object with the same values, without parent.
    DirSearchEntry(const DirSearchEntry &other);
    DirSearchEntry &operator=(const DirSearchEntry &) = delete;
    ~DirSearchEntry() override;

    const int kind;
    const int index; // position among the results of its search
    const QString username; // shown in the results
    const QString uname; // the user's id; its secure alias finds the local record
    const QString fullName;
    const bool inNetwork; // member of the signed-in user's network
    TovraUser *const localUser; // the user list's record, null when unknown; not owned
};

} // namespace TovraCore
