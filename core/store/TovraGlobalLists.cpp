/*
 * Each list is built on first use; C++ runs that construction once, even between threads.
 */
#include "core/store/TovraGlobalLists.h"

TovraUserList *tovraUserList()
{
    static TovraUserList list;
    return &list;
}

TovraConvoList *getConvoList()
{
    static TovraConvoList list;
    return &list;
}

TovraNotifyList *tovraDeviceList()
{
    static TovraNotifyList list;
    return &list;
}
