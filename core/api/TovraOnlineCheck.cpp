#include "core/api/TovraOnlineCheck.h"

#include <QMutex>
#include <QNetworkConfigurationManager>

namespace {

QMutex s_mutex;
std::function<bool()> s_override;

} // namespace

// The bearer classes are deprecated in 5.15 but are the only source of the answer in Qt 5.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool tovraNetworkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent)
{
    {
        QMutexLocker lock(&s_mutex);
        if (s_override)
            return s_override();
    }
    if (!manager)
        manager = new QNetworkConfigurationManager(parent);
    if (manager->allConfigurations().isEmpty())
        return true;
    return manager->isOnline();
}
QT_WARNING_POP

void setTovraNetworkOnlineCheck(std::function<bool()> check)
{
    QMutexLocker lock(&s_mutex);
    s_override = std::move(check);
}
