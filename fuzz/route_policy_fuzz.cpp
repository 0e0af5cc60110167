// The signed online route policy: the envelope comes from a server (or a cached file) and may be
// anything. Odd first bytes sign the rest as a payload with a test key, so the payload rules are
// reached too. A document is accepted only with every value in range, and never against a
// trusted policy it would roll back; read as a cached floor, only a signed document counts.
#include <string>

#include "../tests/online/route_signer.h"
#include "fuzz_support.h"
#include "port/signal/route.h"
#include "port/update/update.h"

namespace {
constexpr uint64_t kNow = 1900000000;

void CheckAccepted(const krvroute::Policy &p, const krvroute::Policy &previous) {
    FUZZ_CHECK(p.trusted, "an accepted policy is trusted");
    FUZZ_CHECK(p.epoch >= 1 && p.epoch <= 2147483647u, "epoch %llu", static_cast<unsigned long long>(p.epoch));
    FUZZ_CHECK(p.capability >= 1 && p.capability <= kRouteCapabilityMax, "capability %d", p.capability);
    FUZZ_CHECK(p.active == 0 || p.active == 1, "active %d", p.active);
    FUZZ_CHECK(p.minimum.size() <= kRouteMinimumMax && UpdateVer_Parse(p.minimum.c_str(), nullptr), "minimum %s",
               p.minimum.c_str());
    FUZZ_CHECK(p.expires > p.issued && p.expires > kNow && p.expires - p.issued <= kRouteLifetimeMaxSec,
               "validity window");
    if (previous.trusted) {
        FUZZ_CHECK(p.epoch >= previous.epoch && p.issued >= previous.issued, "rolled back");
        FUZZ_CHECK(UpdateVer_Compare(p.minimum.c_str(), previous.minimum.c_str()) >= 0, "minimum lowered");
    }
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    static RouteSigner signer;
    krvroute::SetKeyForTest(signer.pub);
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string text = data[0] & 1 ? signer.Envelope(rest) : rest;

    krvroute::Policy trusted;
    trusted.trusted = true;
    trusted.epoch = 8;
    trusted.issued = kNow - 100;
    trusted.expires = kNow + 100;
    bool decoded = false;
    for (const krvroute::Policy &previous : {krvroute::Policy{}, trusted}) {
        krvroute::Policy out;
        out.epoch = 99;
        bool ok = krvroute::decode(text, kNow, previous, out);
        decoded = decoded || ok;
        if (ok) CheckAccepted(out, previous);
        else FUZZ_CHECK(out.epoch == 99 && !out.trusted, "a rejected document wrote the record");
    }
    // A cached document read as a floor: signed documents only, never fresh, and every document
    // that decodes is one.
    krvroute::Policy floor;
    floor.epoch = 99;
    if (krvroute::floor(text, floor)) {
        FUZZ_CHECK(floor.trusted && !floor.fresh(kNow) && floor.epoch >= 1 && floor.epoch <= 2147483647u,
                   "floor epoch %llu", static_cast<unsigned long long>(floor.epoch));
        FUZZ_CHECK(floor.active == 0 || floor.active == 1, "floor active %d", floor.active);
    } else {
        FUZZ_CHECK(!decoded, "a document that decodes is no floor");
        FUZZ_CHECK(floor.epoch == 99 && !floor.trusted, "a rejected floor wrote the record");
    }
    return 0;
}
