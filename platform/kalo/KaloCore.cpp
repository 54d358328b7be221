// Start and shutdown, threads, recursive locks and conditions, the per-thread last error.

#include "platform/kalo/KaloInternal.h"

#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <thread>

namespace kalo {

namespace {
// Keeps the start state behind one mutex and wraps C++ threads, recursive mutexes and conditions
// in heap objects for a C-style interface. fail stores a code for the calling thread and returns
// it; success does not clear it, so the last error means something only after a failure.
// KaloInitialize must succeed before KaloHubInitialize, and KaloShutdown makes a new start
// possible. A thread object ends with one successful join or detach, which deletes it.
thread_local int tLastError = KALO_OK;
std::mutex gStartLock;
bool gInitialized = false;
bool gHubInitialized = false;
} // namespace

int fail(int code)
{
    tLastError = code;
    return code;
}

bool initialized()
{
    std::lock_guard<std::mutex> guard(gStartLock);
    return gInitialized;
}

} // namespace kalo

using namespace kalo;

struct KaloThread
{
    std::thread thread;
};

struct KaloLock
{
    std::recursive_mutex mutex;
};

struct KaloCondition
{
    std::condition_variable_any condition;
};

int KaloGetLastError(void)
{
    return tLastError;
}

int KaloInitialize(const KaloInitRecord *record)
{
    if (!record)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::mutex> guard(gStartLock);
    if (gInitialized)
        return fail(KALO_ERROR_STATE);
    gInitialized = true;
    return KALO_OK;
}

void KaloLogDisable(void)
{ }

int KaloHubInitialize(int, int, int)
{
    std::lock_guard<std::mutex> guard(gStartLock);
    if (!gInitialized)
        return fail(KALO_ERROR_STATE);
    // Runs with gStartLock held. That mutex is not recursive, so nothing called on this thread may
    // ask initialized.
    const int result = startHub();
    if (result == KALO_OK)
        gHubInitialized = true;
    return result;
}

void KaloShutdown(void)
{
    // The hub and network stop before gStartLock is taken, so threads that are finishing can still
    // call initialized.
    stopHub();
    shutdownNetwork();
    std::lock_guard<std::mutex> guard(gStartLock);
    gInitialized = false;
    gHubInitialized = false;
}

const char *KaloGetVersionString(void)
{
    return "Kalo 1.0 (Tovra)";
}

KaloThread *KaloThreadCreate(
    KaloThreadFunction function, void *argument, int flags, const char *name)
{
    if (!function || flags != 0) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    auto *thread = new (std::nothrow) KaloThread;
    if (!thread) {
        fail(KALO_ERROR_NO_MEMORY);
        return nullptr;
    }
    // Linux allows 15 characters and the terminator; a longer name would be refused whole. The
    // copy also frees the caller from keeping name alive.
    const std::string label = name ? std::string(name).substr(0, 15) : std::string();
    try {
        thread->thread = std::thread([function, argument, label] {
            if (!label.empty())
                pthread_setname_np(pthread_self(), label.c_str());
            function(argument);
        });
    } catch (...) {
        delete thread;
        fail(KALO_ERROR_NO_MEMORY);
        return nullptr;
    }
    return thread;
}

int KaloThreadJoin(KaloThread *thread)
{
    if (!thread)
        return fail(KALO_ERROR_ARGUMENT);
    // A thread waiting for itself would never end. The object is kept in this case.
    if (thread->thread.get_id() == std::this_thread::get_id())
        return fail(KALO_ERROR_STATE);
    if (thread->thread.joinable())
        thread->thread.join();
    delete thread;
    return KALO_OK;
}

int KaloThreadDetach(KaloThread *thread)
{
    if (!thread)
        return fail(KALO_ERROR_ARGUMENT);
    if (thread->thread.joinable())
        thread->thread.detach();
    delete thread;
    return KALO_OK;
}

KaloLock *KaloLockCreate(void)
{
    return new (std::nothrow) KaloLock;
}

void KaloLockDestroy(KaloLock *lock)
{
    delete lock;
}

void KaloLockEnter(KaloLock *lock)
{
    if (lock)
        lock->mutex.lock();
}

void KaloLockLeave(KaloLock *lock)
{
    if (lock)
        lock->mutex.unlock();
}

KaloCondition *KaloConditionCreate(void)
{
    return new (std::nothrow) KaloCondition;
}

void KaloConditionDestroy(KaloCondition *condition)
{
    delete condition;
}

// The caller must hold the lock exactly once: waiting unlocks one level, so a nested hold would
// shut out the waker. Negative waits without limit, and a timeout returns KALO_ERROR_STATE. Wakes
// can be spurious, so check the awaited state again.
int KaloConditionWait(KaloCondition *condition, KaloLock *lock, int timeoutMs)
{
    if (!condition || !lock)
        return fail(KALO_ERROR_ARGUMENT);
    if (timeoutMs < 0) {
        condition->condition.wait(lock->mutex);
        return KALO_OK;
    }
    const auto status
        = condition->condition.wait_for(lock->mutex, std::chrono::milliseconds(timeoutMs));
    return status == std::cv_status::timeout ? fail(KALO_ERROR_STATE) : KALO_OK;
}

void KaloConditionWakeOne(KaloCondition *condition)
{
    if (condition)
        condition->condition.notify_one();
}
