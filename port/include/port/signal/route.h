// The signed online route policy: which backend project takes new rooms and which releases may
// still play online. Pure functions: no network or file work.
#pragma once
#include <cstdint>
#include <string>

enum {
    kRouteEnvelopeMax = 8192,
    kRoutePayloadMax = 4096,
    kRouteSignatureDigits = 128,
    kRouteMinimumMax = 40,
    kRouteClockSkewSec = 300,
    kRouteLifetimeMaxSec = 86400,
    kRouteCapabilityMax = 100,
};

namespace krvroute {

// A backend project: its id, host, base URL and publishable key (deployment settings).
struct Endpoint {
    std::string id;
    std::string host;
    std::string url;  // empty when the host setting is not usable
    std::string key;
};
inline constexpr int kProjects = 2;
// Project 0 ("primary") or 1 ("secondary").
Endpoint endpoint(int index);

struct Policy {
    uint64_t epoch = 1;
    uint64_t issued = 0;
    uint64_t expires = 0;
    int active = 0;
    int capability = 1;
    bool trusted = false;
    bool requireUpdate = false;
    std::string minimum = "0.1.39.6-R3.7";

    bool fresh(uint64_t now) const { return !trusted || now < expires; }
    bool needsUpdate() const;
};

// Verifies and decodes a policy document; writes `out` only on success.
bool decode(const std::string &text, uint64_t now, const Policy &previous, Policy &out);
// A document that no longer decodes (its window has passed) but carries the publisher's valid
// signature and payload: a trusted record that is never fresh, the floor of later documents.
// Writes `out` only on success.
bool floor(const std::string &text, Policy &out);
// True for the operations that ask the backend for a room.
bool admission(const std::string &op);
// 1 when the room code is six characters beginning with the digit 0, else 0.
int codeProject(const std::string &code);

// Tests: the verifying key in place of the setting (null: the setting again).
void SetKeyForTest(const uint8_t *publicKey);

}  // namespace krvroute
