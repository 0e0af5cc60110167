// The online route policy: decoding and verifying the signed document, and the per-command
// checks around it. A rejected document changes nothing.
#include "port/signal/route.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "port/signal/online_settings.h"
#include "port/signal/signal.h"
#include "port/update/update.h"

namespace {
// Decodes the signed route policy and decides whether it may replace the previous one. decode and
// floor both go through Read, which checks the signature before it looks at the payload's fields.
// decode then adds the time window and the comparison with the previous policy, while floor skips
// both and clears the expiry. Each fills a local Policy and copies it out only on success. The
// test key is the one piece of shared state, guarded by sKeyLock.
constexpr const char *kSignedPrefix = "KRV-ONLINE-ROUTE-V1\n";
constexpr size_t kPayloadMembers = 8;
constexpr uint64_t kEpochMax = 2147483647;

std::mutex sKeyLock;
bool sTestKeySet;
uint8_t sTestKey[kOnlineKeyBytes];

bool VerifyingKey(uint8_t out[kOnlineKeyBytes]) {
    {
        // The key is copied under the lock so that SetKeyForTest cannot change it halfway. The
        // lock is released before the settings are read.
        std::lock_guard<std::mutex> guard(sKeyLock);
        if (sTestKeySet) {
            memcpy(out, sTestKey, kOnlineKeyBytes);
            return true;
        }
    }
    return krvonline::RouteKey(out);
}

bool Unsigned(const Sj &payload, const char *key, uint64_t &out) {
    auto it = payload.find(key);
    // Negative numbers, fractions and quoted numbers are refused, so -1 is not converted into a
    // huge value.
    if (it == payload.end() || !it->is_number_unsigned()) return false;
    out = it->get<uint64_t>();
    return true;
}
// The signature and the payload's own rules, without the time window or the replay rules.
bool Read(const std::string &text, krvroute::Policy &p) {
    if (text.empty() || text.size() > kRouteEnvelopeMax) return false;
    Sj envelope = krvsignal::parse(text);
    if (!envelope.is_object() || envelope.size() != 2) return false;
    auto payloadIt = envelope.find("payload");
    auto signatureIt = envelope.find("signature");
    if (payloadIt == envelope.end() || signatureIt == envelope.end()) return false;
    if (!payloadIt->is_string() || !signatureIt->is_string()) return false;
    // The payload travels as a string inside the envelope, so the signature covers its exact
    // bytes. Writing out a parsed object again could change spacing or member order.
    const std::string &payloadText = payloadIt->get_ref<const std::string &>();
    const std::string &signatureText = signatureIt->get_ref<const std::string &>();
    if (payloadText.empty() || payloadText.size() > kRoutePayloadMax) return false;
    if (signatureText.size() != kRouteSignatureDigits) return false;

    uint8_t key[kOnlineKeyBytes];
    uint8_t signature[kUpdSignatureBytes];
    if (!VerifyingKey(key)) return false;
    if (!Upd_HexBytes(signatureText.c_str(), signature, sizeof signature)) return false;
    // The prefix binds the signature to this kind of document: one made with the same key over the
    // bare payload does not verify.
    std::string signedText = kSignedPrefix + payloadText;
    if (!UpdCrypto_Check(signature, key, reinterpret_cast<const uint8_t *>(signedText.data()), signedText.size()))
        return false;

    Sj payload = krvsignal::parse(payloadText);
    // The exact count together with the eight lookups below leaves no room for an unknown member.
    if (!payload.is_object() || payload.size() != kPayloadMembers) return false;
    uint64_t schema, epoch, issued, expires, capability;
    if (!Unsigned(payload, "schema", schema) || !Unsigned(payload, "epoch", epoch) ||
        !Unsigned(payload, "issued_at", issued) || !Unsigned(payload, "expires_at", expires) ||
        !Unsigned(payload, "capability", capability))
        return false;
    if (schema != 1) return false;
    auto active = payload.find("active");
    auto minimum = payload.find("minimum");
    auto require = payload.find("require_update");
    if (active == payload.end() || !active->is_string()) return false;
    if (minimum == payload.end() || !minimum->is_string()) return false;
    if (require == payload.end() || !require->is_boolean()) return false;

    // From here p is partly filled even when a later check fails, so callers must discard it on
    // false, as decode and floor do.
    p.trusted = true;
    p.epoch = epoch;
    p.issued = issued;
    p.expires = expires;
    if (capability < 1 || capability > kRouteCapabilityMax) return false;
    p.capability = static_cast<int>(capability);
    const std::string &activeText = active->get_ref<const std::string &>();
    if (activeText == "primary") p.active = 0;
    else if (activeText == "secondary") p.active = 1;
    else return false;
    p.minimum = minimum->get<std::string>();
    // Checked here because needsUpdate and decode later compare this text as a version.
    if (p.minimum.size() > kRouteMinimumMax || !UpdateVer_Parse(p.minimum.c_str(), nullptr)) return false;
    p.requireUpdate = require->get<bool>();
    return p.epoch >= 1 && p.epoch <= kEpochMax;
}
}  // namespace

namespace krvroute {

Endpoint endpoint(int index) {
    index = index == 1;
    Endpoint e;
    e.id = index ? "secondary" : "primary";
    e.host = krvonline::ProjectHost(index);
    // The address is empty when BaseUrl refuses the configured host.
    e.url = krvonline::BaseUrl(e.host);
    e.key = krvonline::ProjectKey(index);
    return e;
}

bool Policy::needsUpdate() const {
    // With requireUpdate off neither condition matters. With it on, a capability above 1 demands
    // an update whatever the program's version.
    return requireUpdate && (capability > 1 || UpdateVer_Compare(kUpdProgramVersion, minimum.c_str()) < 0);
}

bool decode(const std::string &text, uint64_t now, const Policy &previous, Policy &out) {
    Policy p;
    if (!Read(text, p)) return false;
    // Overflow-safe forms of: issued <= now + skew, expires - issued <= lifetime.
    if (p.issued > now && p.issued - now > kRouteClockSkewSec) return false;
    // The expiry must lie after both the issue time and now, which also keeps the subtraction
    // below from wrapping around.
    if (p.expires <= std::max(p.issued, now)) return false;
    if (p.expires - p.issued > kRouteLifetimeMaxSec) return false;

    // A policy may be renewed within its epoch, but a change of project needs a higher one. After
    // epoch 5 with project 0, epoch 5 with project 1 is refused, while epoch 6 passes if its issue
    // time and minimum do not go back.
    if (previous.trusted) {
        if (p.epoch < previous.epoch) return false;
        if (p.epoch == previous.epoch && p.active != previous.active) return false;
        if (p.issued < previous.issued) return false;
        if (UpdateVer_Compare(p.minimum.c_str(), previous.minimum.c_str()) < 0) return false;
    }
    out = p;
    return true;
}

bool floor(const std::string &text, Policy &out) {
    Policy p;
    // Read marks the result as trusted, so passing it to decode as the previous policy turns on
    // the replay rules.
    if (!Read(text, p)) return false;
    // However old, a document the publisher signed keeps what it raised: its epoch, issue time,
    // minimum and project bound every later one. A floor is never fresh: admissions wait for a
    // document that decodes now.
    p.expires = 0;
    out = p;
    return true;
}

bool admission(const std::string &op) {
    // KrvSignal_Command queues these operations without binding them to the current project or
    // room.
    return op == "create" || op == "join" || op == "queue" || op == "ranked_queue" || op == "list";
}

// "012345" gives project 1 and "123456" gives 0. A code of any other length also gives 0.
int codeProject(const std::string &code) { return code.size() == 6 && code[0] == '0' ? 1 : 0; }

void SetKeyForTest(const uint8_t *publicKey) {
    std::lock_guard<std::mutex> guard(sKeyLock);
    // A null key switches the test key off, and the configured key applies again.
    sTestKeySet = publicKey != nullptr;
    if (publicKey) memcpy(sTestKey, publicKey, kOnlineKeyBytes);
}

}  // namespace krvroute
