#pragma once

// The store's seams over the real core library: the database keying (TovraDBKeyProvider), the
// session calls (TovraStoreSession: sessionActive, secureAlias, encryptString, decryptString) and
// the pre-registration record (TovraPreRegistrationApi). Start-up calls it once, before the first
// sign-in; only hooks still empty are filled, so a layer that installed its own keeps it, and the
// hooks other layers own (user settings, legacy download, closing the session, the own user
// record) are left alone.
void installCoreStoreBindings();
