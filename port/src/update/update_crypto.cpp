// Ed25519 signature checks of release archives and the signed route policy (libsodium).
#include <sodium.h>

#include "port/update/update.h"

int UpdCrypto_Check(const uint8_t *sig, const uint8_t *pub, const uint8_t *msg, size_t size) {
    if (!sig || !pub || (!msg && size)) return 0;
    if (sodium_init() < 0) return 0;
    return crypto_sign_verify_detached(sig, msg, size, pub) == 0;
}
