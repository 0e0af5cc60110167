// The TURN relay client's insides: its state, the STUN message pieces, its digests and test hooks.
// Only net_relay*.cpp, the tests, the benchmark and the fuzz target include this.
#pragma once
#include <netinet/in.h>

#include "port/core/types.h"
#include "port/netplay/net_relay.h"

enum : int {
    kRelayPeers = 12,
    kRelayPermits = 16,
    kRelaySentMax = 48,  // requests remembered until answered (16 permissions, 12 channels, refresh ...)
    kStunHeader = 20,
    kStunTxnSize = 12,
    kRelayDataMax = 1400,  // longer peer datagrams are not relayed
    kRelayUserMax = 160,
    kRelayRealmMax = 128,
    kRelayNonceMax = 256,
    kRelayChannelFirst = 0x4000,
    kRelayChannels = 4096,
    kRelayMsgMax = 1536,  // one built message: 1400 bytes of data and the headers
};

// STUN and TURN message types (the class bits included).
enum class StunType : u16 {
    AllocateRequest = 0x0003,
    AllocateSuccess = 0x0103,
    AllocateError = 0x0113,
    RefreshRequest = 0x0004,
    PermissionRequest = 0x0008,
    ChannelBindRequest = 0x0009,
    ChannelBindSuccess = 0x0109,
    SendIndication = 0x0016,
    DataIndication = 0x0017,
};
// Both class bits set: an error response of any method.
constexpr u16 kStunErrorClass = 0x0110;
constexpr u32 kStunCookie = 0x2112A442u;

enum class StunAttr : u16 {
    Username = 0x0006,
    Integrity = 0x0008,
    ErrorCode = 0x0009,
    ChannelNumber = 0x000C,
    Lifetime = 0x000D,
    PeerAddress = 0x0012,
    Data = 0x0013,
    Realm = 0x0014,
    Nonce = 0x0015,
    RelayedAddress = 0x0016,
    Transport = 0x0019,
};

enum : int {
    kStunUnauthorised = 401,
    kStunMismatch = 437,
    kStunStaleNonce = 438,
};

struct RelayPeer {
    sockaddr_in addr;
    int via;        // 1: traffic to this peer goes through the relay
    int chan;       // 0x4000..0x4FFF, 0 = free slot
    int chanBound;  // the server confirmed the binding
    u64 lastBind;   // ms of the last binding request
    u64 lastHeard;  // ms the relay last delivered from it (or the room named it)
    u8 txn[kStunTxnSize];
};

// A request this client sent and has not seen answered: only its answer is believed.
struct RelaySent {
    u8 txn[kStunTxnSize];
    u16 type;
};

struct RelayState {
    int active;
    sockaddr_in server;
    char username[kRelayUserMax];
    char password[kRelayUserMax];
    char realm[kRelayRealmMax];
    char nonce[kRelayNonceMax];
    u8 key[16];
    int haveLogin;
    sockaddr_in permit[kRelayPermits];
    int permits;
    RelayPeer peer[kRelayPeers];
    int nextChan;
    u64 lastRefresh;
    u64 lastPermit;
    RelaySent sent[kRelaySentMax];
    int sentNext;
};

// ---- digests (net_relay_digest.cpp) ----
void RelayDigest_Sha1(const void *msg, size_t len, u8 out[20]);
void RelayDigest_HmacSha1(const u8 *key, size_t keyLen, const void *msg, size_t len, u8 out[20]);
void RelayDigest_Md5(const void *msg, size_t len, u8 out[16]);

// ---- STUN messages (net_relay_wire.cpp) ----
// A message being built into a caller's buffer.
struct StunBuild {
    u8 *buf;
    int size;
    int len;  // bytes written so far (header included)
    bool full;
};
void Stun_Begin(StunBuild *b, u8 *buf, int size, StunType type, const u8 txn[kStunTxnSize]);
void Stun_Add(StunBuild *b, StunAttr attr, const void *value, int n);
void Stun_AddU32(StunBuild *b, StunAttr attr, u32 v);
void Stun_AddAddress(StunBuild *b, StunAttr attr, const sockaddr_in &addr);
// USERNAME, REALM and NONCE of the state, then MESSAGE-INTEGRITY keyed with its key.
void Stun_Sign(StunBuild *b, const RelayState &s);
// The message's length, or 0 when it did not fit.
int Stun_End(StunBuild *b);

// One attribute found in a received message: the value lies inside the datagram.
struct StunValue {
    const u8 *p;
    int n;
    int at;  // offset of the attribute's header
};
// Finds the first `attr` of a message of `n` bytes (header checked by the caller); false when absent
// or when the walk meets an attribute running past the message.
bool Stun_Find(const u8 *msg, int n, StunAttr attr, StunValue *out);
// An IPv4 XOR address attribute; false for another family or length.
bool Stun_ReadAddress(const StunValue &v, sockaddr_in *out);
// class * 100 + number of ERROR-CODE, 0 when missing or short; the reason phrase in *reason.
int Stun_ErrorCode(const u8 *msg, int n, const char **reason, int *reasonLen);
// A STUN message: at least 20 bytes, top bits 00, the magic cookie and a length that fits.
bool Stun_IsMessage(const u8 *msg, int n);
u16 Stun_Type(const u8 *msg);
const u8 *Stun_Txn(const u8 *msg);
// MESSAGE-INTEGRITY present and right under `key`.
bool Stun_IntegrityOk(const u8 *msg, int n, const u8 key[16]);

// The Allocate answer as the allocation reads it.
struct RelayAnswer {
    int kind;  // 0 none of ours, 1 success, 2 error, 3 another answer to the request
    int code;
    sockaddr_in relayed;  // success: the relayed address (port 0 when missing or not IPv4)
    int integrityOk;      // success: MESSAGE-INTEGRITY right under the key given
    const char *reason;
    int reasonLen;
};
RelayAnswer RelayWire_ReadAnswer(const u8 *msg, int n, const u8 txn[kStunTxnSize], const u8 *key);

// Builds what Relay_Send sends for `to` into out: ChannelData or a Send indication. Returns the
// bytes, or 0 when the datagram is not relayed (too long, no allocation).
int Relay_Wrap(const void *data, int len, const sockaddr_in *to, u8 *out, int size);

// ---- test hooks ----
RelayState *Relay_StateForTest();
// After a test filled Relay_StateForTest() by hand: the game thread's calls use it (as an allocation).
void Relay_InstallForTest();
void Relay_ResetForTest();
void Relay_SetClockForTest(u64 (*ms)());
// Fills the transaction id from the system's random source.
void Relay_NewTxn(u8 txn[kStunTxnSize]);
