/*
 * Holds the process's single component registry, built on first use.
 */
#include "core/runtime/TovraRuntimeComponents.h"

TovraRuntimeRegistry &runtimeRegistry()
{
    static TovraRuntimeRegistry registry;
    return registry;
}
