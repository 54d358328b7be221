#include "ui/models/TovraImageServer.h"

#include <atomic>

namespace {
// Read by the picture jobs off the GUI thread as well.
std::atomic<TovraImageProvider *> s_imageServer { nullptr };
} // namespace

TovraImageProvider *tovraImageServer()
{
    return s_imageServer.load();
}

void setTovraImageServer(TovraImageProvider *provider)
{
    s_imageServer.store(provider);
}
