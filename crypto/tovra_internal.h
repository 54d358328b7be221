#pragma once
// Library-internal helpers shared by the crypto sources; not part of the public interface.

#include "crypto/tovra_descriptors.h"

#include <openssl/evp.h>

const EVP_CIPHER *tovra_evp_cipher(uint32_t cipher_id);
const EVP_MD *tovra_evp_md(uint32_t digest_id);
