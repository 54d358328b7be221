#pragma once

#include <QByteArray>

struct TovraPreRegistrationRecord;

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
    // The record itself, for a registration that is to take its signing key; still owned here.
    TovraPreRegistrationRecord *record() const { return m_record; }

private:
    TovraPreRegistrationRecord *m_record = nullptr;
};
