#pragma once

// Why opening the local database, or loading its key, did or did not work. Sign-in screens tell a
// wrong password (ask again) from damaged local data (offer a reset) by it.
enum class TovraDatabaseStatus {
    Ok,
    KeyFileMissing, // no key file: nothing was ever stored on this device
    KeyFileEmpty, // a key file without content
    KeyFileUnreadable,
    KeyFileDamaged, // the key file holds no sealed key: damaged local data, not a wrong password
    WrongPassword, // the key file did not give a key for this password
    NotADatabase, // the key opens nothing: the database file is damaged or not ours
    Locked, // another process holds the database
    AlreadyOpen,
    MigrationFailed, // the file could not be brought to the current layout
    Failed, // anything else (no key derivation, a malformed key, the file cannot be created)
};

// The store's status of a key derivation from the password: Ok when it gave a key, otherwise what
// the core library's status says (a wrong password, a damaged key file, or any other failure).
TovraDatabaseStatus tovraDatabaseStatusOfKeyDerivation(bool gotKey, int coreStatus);
