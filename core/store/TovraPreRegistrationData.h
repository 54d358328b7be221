#pragma once

#include <QByteArray>

#include <functional>

// The core library's pre-registration calls, set once at start-up by the layer that speaks to the
// core library. The record is opaque to the program.
struct TovraPreRegistrationApi
{
    std::function<void(void **record)> init;                // tovraPreRegistrationDataInit
    std::function<void(void **record)> free;                // tovraPreRegistrationDataFree
    std::function<bool(void *record)> hasUserSigningKey;    // the record's first field is set
    std::function<void(void **record)> newUserSigningKey;   // tovraPreRegistrationDataNewUserSigningKey
    std::function<QByteArray(void *record)> userSigningKeyHash; // tovraPreRegistrationGetUserSigningKeyHash
};

void setPreRegistrationApi(const TovraPreRegistrationApi &api);
TovraPreRegistrationApi preRegistrationApi();

// Holder of the core library's pre-registration record, from which registration takes the user
// signing key. Used on the GUI thread only.
class TovraPreRegistrationData
{
public:
    TovraPreRegistrationData();
    ~TovraPreRegistrationData();
    TovraPreRegistrationData(const TovraPreRegistrationData &) = delete;
    TovraPreRegistrationData &operator=(const TovraPreRegistrationData &) = delete;

    void free();
    void reinitialize();
    // The hash of the record's user signing key, created on first request; empty without a record.
    QByteArray getUserSigningKey();
    bool hasRecord() const { return m_record != nullptr; }

private:
    void *m_record = nullptr;
};
