#pragma once

// The program's hosts: what the lower libraries need from above. Each method may be called from
// any thread. A test fixture derives from them to replace single answers.
#include "app/wiring/TovraProgramApiHost.h"
#include "app/wiring/TovraProgramModelHost.h"
#include "app/wiring/TovraProgramRuntimeHost.h"
#include "app/wiring/TovraProgramStoreHost.h"
