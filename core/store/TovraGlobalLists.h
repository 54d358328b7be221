#pragma once

#include "core/store/TovraConvoList.h"
#include "core/store/TovraNotifyList.h"
#include "core/store/TovraUserList.h"

// The three process-wide lists; one of each per process, alive until exit.
TovraUserList *tovraUserList();
TovraConvoList *getConvoList();
TovraNotifyList *tovraDeviceList(); // keyed by appIDHash
