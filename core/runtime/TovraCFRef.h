#pragma once

// Owns one count of a core-library (CoreFoundation Lite) value and gives it back with CFRelease on
// scope exit. Move-only; a null reference is an empty holder. Any thread, like the values.

#include "platform/cflite/CFLite.h"

#include <utility>

template <typename T> class TovraCFRef
{
public:
    TovraCFRef() noexcept = default;
    // Takes over the caller's count (a value just created or returned by the library).
    explicit TovraCFRef(T value) noexcept
        : m_value(value)
    { }
    ~TovraCFRef() { reset(); }

    TovraCFRef(const TovraCFRef &) = delete;
    TovraCFRef &operator=(const TovraCFRef &) = delete;
    TovraCFRef(TovraCFRef &&other) noexcept
        : m_value(other.release())
    { }
    TovraCFRef &operator=(TovraCFRef &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != nullptr; }

    // Hands the count back to the caller; the holder is empty afterwards.
    T release() noexcept { return std::exchange(m_value, nullptr); }

    // Releases the value held, then takes over value's count.
    void reset(T value = nullptr) noexcept
    {
        T old = std::exchange(m_value, value);
        if (old)
            CFRelease(old);
    }

    // For calls that return a new value through an out-parameter: releases what is held and hands
    // out the slot, which then owns whatever the call writes into it.
    T *out() noexcept
    {
        reset();
        return &m_value;
    }

private:
    T m_value = nullptr;
};

// Holder of a new value from a creating call, with the type deduced: auto in =
// cfOwn(qByteArrayToCFData(b)).
template <typename T> TovraCFRef<T> cfOwn(T value) noexcept
{
    return TovraCFRef<T>(value);
}
