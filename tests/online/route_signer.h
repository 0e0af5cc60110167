// Signs route policy documents for tests and fuzz seeds with a fixed test key pair.
#pragma once
#include <sodium.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

struct RouteSigner {
    uint8_t pub[crypto_sign_PUBLICKEYBYTES];
    uint8_t sec[crypto_sign_SECRETKEYBYTES];

    explicit RouteSigner(uint8_t seedByte = 7) {
        uint8_t seed[crypto_sign_SEEDBYTES];
        for (auto &b : seed) b = seedByte;
        if (sodium_init() < 0) abort();
        crypto_sign_seed_keypair(pub, sec, seed);
    }
    // The 128 hex digits of the signature over the signed text of `payload`.
    std::string SignatureHex(const std::string &payload) const {
        std::string text = "KRV-ONLINE-ROUTE-V1\n" + payload;
        uint8_t sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const uint8_t *>(text.data()), text.size(), sec);
        char hex[2 * crypto_sign_BYTES + 1];
        sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
        return hex;
    }
    std::string Envelope(const std::string &payload) const {
        // Bytes that are not UTF-8 become replacement characters: such a document fails its check.
        return nlohmann::json{{"payload", payload}, {"signature", SignatureHex(payload)}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
};

// A payload that decodes at `now`: epoch 8, valid for an hour, primary, no update asked.
inline nlohmann::json RoutePayload(uint64_t now) {
    return {{"schema", 1},          {"epoch", 8},          {"issued_at", now - 10},
            {"expires_at", now + 3600}, {"capability", 1}, {"active", "primary"},
            {"minimum", "0.1.39.6-R3.7"}, {"require_update", false}};
}
