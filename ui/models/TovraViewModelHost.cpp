#include "ui/models/TovraViewModelHost.h"

// Out of line so the interface's vtable lives in this library only.
TovraViewModelHost::~TovraViewModelHost() = default;
