// STUN messages of the relay client: building requests and indications into fixed buffers, and
// reading answers. Every datagram is hostile: each walk stays inside the message, and the message
// inside the datagram.
#include <cstring>

#include "common/byte_order.h"
#include "netplay/net_relay_internal.h"

namespace {
constexpr int kAttrHeader = 4;
// An integrity attribute takes 24 bytes: the 4-byte header and a 20-byte HMAC-SHA1. Signing and
// checking both add this to the length field.
constexpr int kIntegrityAttr = kAttrHeader + 20;
constexpr int kVerifyMax = 2048;  // a signed answer longer than this is not believed
// The upper 16 bits of the STUN magic cookie, which the XOR address form lays over the port.
constexpr u16 kPortMask = 0x2112;
constexpr u8 kFamilyIpv4 = 1;

using byte_order::Be16;
using byte_order::Be32;
using byte_order::PutBe16;
using byte_order::PutBe32;
// Attributes start on 4-byte boundaries: 5 becomes 8, and 8 stays 8.
int Padded(int n) { return (n + 3) & ~3; }

// The end of the message: the header's length, which the caller checked against the datagram.
int MessageEnd(const u8 *msg) { return kStunHeader + Be16(msg + 2); }
}  // namespace

// A buffer too small for the header sets `full`. Every later Stun_Add then does nothing and
// Stun_End gives 0, so a caller can chain calls and test only the end result.
void Stun_Begin(StunBuild *b, u8 *buf, int size, StunType type, const u8 txn[kStunTxnSize]) {
    *b = {buf, size, 0, size < kStunHeader};
    if (b->full) return;
    PutBe16(buf, static_cast<u16>(type));
    PutBe16(buf + 2, 0);
    PutBe32(buf + 4, kStunCookie);
    memcpy(buf + 8, txn, kStunTxnSize);
    b->len = kStunHeader;
}

// The header carries the unpadded size while the buffer advances by the padded one: a 5-byte value
// writes length 5 and uses 4 + 8 = 12 bytes. An attribute that does not fit is left out whole, and
// the build stays failed from then on.
void Stun_Add(StunBuild *b, StunAttr attr, const void *value, int n) {
    if (b->full || n < 0 || n > 0xFFFF || b->len + kAttrHeader + Padded(n) > b->size) {
        b->full = true;
        return;
    }
    u8 *p = b->buf + b->len;
    PutBe16(p, static_cast<u16>(attr));
    PutBe16(p + 2, static_cast<u16>(n));
    if (n) memcpy(p + kAttrHeader, value, static_cast<size_t>(n));
    memset(p + kAttrHeader + n, 0, static_cast<size_t>(Padded(n) - n));
    b->len += kAttrHeader + Padded(n);
    // Kept current after each attribute, so the header matches the bytes written so far.
    PutBe16(b->buf + 2, static_cast<u16>(b->len - kStunHeader));
}

void Stun_AddU32(StunBuild *b, StunAttr attr, u32 v) {
    u8 p[4];
    PutBe32(p, v);
    Stun_Add(b, attr, p, sizeof p);
}

void Stun_AddAddress(StunBuild *b, StunAttr attr, const sockaddr_in &addr) {
    u8 v[8] = {0, kFamilyIpv4};
    PutBe16(v + 2, static_cast<u16>(ntohs(addr.sin_port) ^ kPortMask));
    PutBe32(v + 4, ntohl(addr.sin_addr.s_addr) ^ kStunCookie);
    Stun_Add(b, attr, v, sizeof v);
}

// Call this last: the digest covers only what is in the buffer at this point.
void Stun_Sign(StunBuild *b, const RelayState &s) {
    Stun_Add(b, StunAttr::Username, s.username, static_cast<int>(strlen(s.username)));
    Stun_Add(b, StunAttr::Realm, s.realm, static_cast<int>(strlen(s.realm)));
    Stun_Add(b, StunAttr::Nonce, s.nonce, static_cast<int>(strlen(s.nonce)));
    // Checked before the length is raised by 24, so the header never counts an attribute that has
    // no room.
    if (b->full || b->len + kIntegrityAttr > b->size) {
        b->full = true;
        return;
    }
    // The length covers the integrity attribute before it is computed.
    PutBe16(b->buf + 2, static_cast<u16>(b->len + kIntegrityAttr - kStunHeader));
    u8 mac[20];
    RelayDigest_HmacSha1(s.key, sizeof s.key, b->buf, static_cast<size_t>(b->len), mac);
    Stun_Add(b, StunAttr::Integrity, mac, sizeof mac);
}

int Stun_End(StunBuild *b) { return b->full ? 0 : b->len; }

bool Stun_IsMessage(const u8 *msg, int n) {
    // The size test comes first, since the cookie and the length are read from the 20-byte header.
    // Bytes after the message's own end are allowed and ignored.
    return msg && n >= kStunHeader && (msg[0] & 0xC0) == 0 && Be32(msg + 4) == kStunCookie && MessageEnd(msg) <= n;
}

u16 Stun_Type(const u8 *msg) { return Be16(msg); }
const u8 *Stun_Txn(const u8 *msg) { return msg + 8; }

// Gives the first match. `out` points into `msg`, so it is valid only as long as the datagram
// buffer is.
bool Stun_Find(const u8 *msg, int n, StunAttr attr, StunValue *out) {
    if (!Stun_IsMessage(msg, n)) return false;
    const int end = MessageEnd(msg);
    int at = kStunHeader;
    while (at + kAttrHeader <= end) {
        const u16 type = Be16(msg + at);
        const int len = Be16(msg + at + 2);
        // Only the unpadded value must fit. If the last attribute's padding is cut off, `at` steps
        // past `end` and the loop stops.
        if (at + kAttrHeader + len > end) return false;
        if (type == static_cast<u16>(attr)) {
            *out = {msg + at + kAttrHeader, len, at};
            return true;
        }
        at += kAttrHeader + Padded(len);
    }
    return false;
}

bool Stun_ReadAddress(const StunValue &v, sockaddr_in *out) {
    if (v.n != 8 || v.p[1] != kFamilyIpv4) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(Be16(v.p + 2) ^ kPortMask));
    out->sin_addr.s_addr = htonl(Be32(v.p + 4) ^ kStunCookie);
    return true;
}

// The hundreds are in the low three bits of byte 2 and the rest in byte 3: 4 and 38 give 438. The
// reason points into the message and has no terminating zero, so use `reasonLen`.
int Stun_ErrorCode(const u8 *msg, int n, const char **reason, int *reasonLen) {
    StunValue v;
    *reason = "";
    *reasonLen = 0;
    if (!Stun_Find(msg, n, StunAttr::ErrorCode, &v) || v.n < 4) return 0;
    *reason = reinterpret_cast<const char *>(v.p + 4);
    *reasonLen = v.n - 4;
    return (v.p[2] & 7) * 100 + v.p[3];
}

bool Stun_IntegrityOk(const u8 *msg, int n, const u8 key[16]) {
    StunValue v;
    // `at` is the number of bytes to digest, and this limit keeps the copy below inside its
    // buffer.
    if (!Stun_Find(msg, n, StunAttr::Integrity, &v) || v.n != 20 || v.at > kVerifyMax) return false;
    // The digest covers everything before the attribute, with the length ending at the attribute.
    u8 copy[kVerifyMax];
    memcpy(copy, msg, static_cast<size_t>(v.at));
    // Same length as Stun_Sign wrote when it computed the digest; attributes that follow the
    // integrity one are left out of the count.
    PutBe16(copy + 2, static_cast<u16>(v.at + kIntegrityAttr - kStunHeader));
    u8 mac[20];
    RelayDigest_HmacSha1(key, 16, copy, static_cast<size_t>(v.at), mac);
    // Compared in full whatever the first difference: the time says nothing of the digest.
    u8 diff = 0;
    for (int i = 0; i < 20; i++) diff |= static_cast<u8>(mac[i] ^ v.p[i]);
    return diff == 0;
}

// An answer with another transaction id leaves `kind` at its initial value. A failed digest does
// not change `kind`, so callers must look at `integrityOk` too; without a key it is 1.
RelayAnswer RelayWire_ReadAnswer(const u8 *msg, int n, const u8 txn[kStunTxnSize], const u8 *key) {
    RelayAnswer a{};
    a.reason = "";
    if (!Stun_IsMessage(msg, n) || memcmp(Stun_Txn(msg), txn, kStunTxnSize) != 0) return a;
    const u16 type = Stun_Type(msg);
    if (type == static_cast<u16>(StunType::AllocateSuccess)) {
        a.kind = 1;
        StunValue v;
        if (!Stun_Find(msg, n, StunAttr::RelayedAddress, &v) || !Stun_ReadAddress(v, &a.relayed)) a.relayed = {};
        a.integrityOk = key ? Stun_IntegrityOk(msg, n, key) : 1;
    } else if (type == static_cast<u16>(StunType::AllocateError)) {
        a.kind = 2;
        a.code = Stun_ErrorCode(msg, n, &a.reason, &a.reasonLen);
    } else {
        a.kind = 3;
    }
    return a;
}
