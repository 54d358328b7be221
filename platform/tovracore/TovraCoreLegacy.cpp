// Contacts of an older client generation, read through the legacy migrator library, which is
// loaded only when asked (it is not needed otherwise).

#include "migrator/lumomigrator.h"
#include "platform/tovracore/TovraCoreInternal.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

using namespace tvc;

namespace {

const char kContactFile[] = "contacts.tvl";

// The library's entry points, looked up by name at run time. The casts are unchecked, so each
// alias must match the signature the library really exports.
struct Migrator
{
    using Create = tovra_legacy_migrator *(*)(tovra_byte_buffer *);
    using Destroy = void (*)(tovra_legacy_migrator **);
    using Decode = tovra_typed_array *(*)(tovra_legacy_migrator *, const tovra_byte_buffer *);
    using CopyContact = tovra_legacy_contact *(*)(const tovra_legacy_contact *);
    using DestroyContact = void (*)(tovra_legacy_contact **);

    void *handle = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
    Decode decodeContacts = nullptr;
    CopyContact copyContact = nullptr;
    DestroyContact destroyContact = nullptr;
};

struct LegacyState
{
    // Guards both the library and the contacts. Each entry point below takes it, and the helpers
    // expect it to be held already.
    std::mutex mutex;
    Migrator library;
    std::vector<tovra_legacy_contact *> contacts; // owned, made by the library
};

LegacyState &state()
{
    static LegacyState s;
    return s;
}

// Under the state's mutex.
void releaseContacts(LegacyState &s)
{
    for (tovra_legacy_contact *&contact : s.contacts) {
        if (s.library.destroyContact)
            s.library.destroyContact(&contact);
    }
    s.contacts.clear();
}

// Under the state's mutex.
void unload(LegacyState &s)
{
    // The contacts go first: their destroy function lives in the library, so it must still be
    // mapped when they are freed.
    releaseContacts(s);
    if (s.library.handle)
        dlclose(s.library.handle);
    // Clears the function pointers along with the handle, since they point into code that dlclose
    // may have unmapped.
    s.library = Migrator();
}

// Stores the symbol in out, converted to the type of the target member, and tells whether it was
// found.
template <typename F> bool resolve(void *handle, const char *name, F *out)
{
    *out = reinterpret_cast<F>(dlsym(handle, name));
    return *out != nullptr;
}

} // namespace

extern "C" {

int tovraRegLegacyLoad(CFStringRef libraryPath, CFStringRef legacyFolder, CFStringRef passphrase)
{
    const QString path = textOf(libraryPath);
    QFile file(QDir(textOf(legacyFolder)).filePath(QLatin1String(kContactFile)));
    const QByteArray phrase = textOf(passphrase).toUtf8();
    LegacyState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Done before the arguments are checked, so a failed load also drops the contacts offered
    // earlier.
    unload(s);
    if (path.isEmpty() || phrase.isEmpty() || !file.open(QIODevice::ReadOnly))
        return TOVRA_STATUS_KEY_MISSING;
    const QByteArray blob = file.readAll();
    Migrator &m = s.library;
    // RTLD_NOW makes an unresolved dependency fail here rather than at the first call; RTLD_LOCAL
    // keeps the library's symbols out of later lookups by other libraries.
    m.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle || !resolve(m.handle, "tovra_legacy_migrator_create", &m.create)
        || !resolve(m.handle, "tovra_legacy_migrator_destroy", &m.destroy)
        || !resolve(m.handle, "tovra_legacy_migrator_decode_contacts", &m.decodeContacts)
        || !resolve(m.handle, "tovra_legacy_contact_copy", &m.copyContact)
        || !resolve(m.handle, "tovra_legacy_contact_destroy", &m.destroyContact)) {
        // One missing function refuses the whole library, so after a successful load all five
        // pointers are set.
        unload(s);
        return TOVRA_STATUS_KEY_MISSING;
    }
    // The migrator takes the passphrase buffer over and wipes it when destroyed.
    tovra_byte_buffer *phraseBuffer = toBuffer(phrase).release();
    tovra_legacy_migrator *migrator = phraseBuffer ? m.create(phraseBuffer) : nullptr;
    if (!migrator) {
        // Without a migrator nobody has taken the passphrase over, so it is wiped here.
        tovra_byte_buffer_destroy_zero(&phraseBuffer);
        unload(s);
        return TOVRA_STATUS_INTERNAL;
    }
    Buffer blobBuffer = toBuffer(blob);
    tovra_typed_array *list = blobBuffer ? m.decodeContacts(migrator, blobBuffer.get()) : nullptr;
    // Destroyed as soon as decoding is done, before the result is checked, so the passphrase is
    // wiped on both outcomes.
    m.destroy(&migrator);
    if (!list) {
        unload(s);
        return TOVRA_STATUS_DECRYPT;
    }
    const uint32_t count = tovra_typed_array_count(list);
    for (uint32_t i = 0; i < count; ++i) {
        const auto *item
            = static_cast<const tovra_legacy_contact *>(tovra_typed_array_fetch_item(list, i, 0));
        // The items belong to the list destroyed below, so the state keeps copies made by the
        // library.
        tovra_legacy_contact *copy = item ? m.copyContact(item) : nullptr;
        if (copy)
            s.contacts.push_back(copy);
    }
    tovra_typed_array_destroy(&list, 1);
    // Counts the copies, not the list: with five items of which one cannot be copied, the result
    // is 4 and the valid indexes are 0 to 3.
    return int(s.contacts.size());
}

int tovraRegLegacyContactCount(void)
{
    LegacyState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.contacts.size());
}

const tovra_legacy_contact *tovraRegLegacyContactAt(int index)
{
    LegacyState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (index < 0 || size_t(index) >= s.contacts.size())
        return nullptr;
    // The record stays owned by the state: the next load destroys it, as does tovraRegLegacyInit.
    return s.contacts[size_t(index)];
}

void tovraRegLegacyInit(void)
{
    LegacyState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    unload(s);
}

} // extern "C"
