#pragma once
// Holds a Kalo lock for a scope; unlock() leaves it early.

#include "platform/kalo/Kalo.h"

class KaloLockHolder
{
public:
    explicit KaloLockHolder(KaloLock *lock)
        : m_lock(lock)
    {
        KaloLockEnter(m_lock);
    }
    ~KaloLockHolder() { unlock(); }
    KaloLockHolder(const KaloLockHolder &) = delete;
    KaloLockHolder &operator=(const KaloLockHolder &) = delete;

    void unlock()
    {
        if (m_lock)
            KaloLockLeave(m_lock);
        m_lock = nullptr;
    }

private:
    KaloLock *m_lock;
};
