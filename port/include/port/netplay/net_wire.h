// The netplay wire: the "QORN" framing shared by every datagram of the netplay socket, the byte
// layout of each packet kind, the duel rules word, and pure encoders and checking decoders.
// Datagrams are hostile: a decoder reads nothing past the length it is given, refuses a record
// too short for its kind (0), and hands names back terminated with control bytes replaced.
// Encoders write into a caller buffer and return the bytes written, or -1 when it is too small.
#pragma once
#include "port/core/types.h"

constexpr u32 kNetMagic = 0x4E524F51;    // "QORN" read as a little-endian u32
constexpr u32 kNetVersion = 0x4B525614;  // both peers must send the same
constexpr u32 kNetFpMark = 0x46505231;   // a gameplay fingerprint follows
constexpr u32 kNetLobbyCap = 0x4C4F4231;  // the short greeting of the connection set-up
constexpr u32 kNetCapTag = 0x4341;        // upper half of a capability word
constexpr u32 kNetOptsTag = 0x4F50;       // upper half of an options word
constexpr u32 kNetSpecVersion = 1;

enum : int {
    kNetHeader = 8,     // magic and kind
    kNetPad = 18,       // one console pad record
    kNetInHead = 44,    // bytes ahead of the inputs of an input packet
    kNetRedundant = 16, // most inputs repeated in one input packet
    kNetRing = 4096,    // input ring length per side
    kNetNameSize = 20,
    kNetChatMax = 160,
    kNetVoiceKeySize = 32,
    kNetSpecPayloadMax = 1150,
    kNetSpecNotesMax = 16,
    kNetSpecListMax = 6,
    kNetInputMaxBytes = kNetInHead + kNetPad * kNetRedundant,  // 332
    kNetDatagramMax = 1500,
};

// Capability word bits (hello and its answer).
enum : u32 {
    kNetCapSpeed120 = 1u << 0,   // understands the 120 % flag of the rules word
    kNetCapSpeedByte = 1u << 1,  // understands the speed byte of the rules word
    kNetCapAdaptive = 1u << 2,   // adaptive timing
    kNetCapRequeue = 1u << 3,    // ranked requeue
};

// Bye reasons, written so that the four bytes read as text.
enum : u32 {
    kNetByeLeft = 0x5446454C,   // "LEFT"
    kNetByeQuit = 0x54495551,   // "QUIT"
    kNetByeLost = 0x54534F4C,   // "LOST"
    kNetByeApart = 0x41504152,  // the two games disagree
};

enum class NetKind : u32 {
    Hello = 1,
    HelloAck = 2,
    Input = 3,
    Bye = 4,
    Ping = 5,
    Pong = 6,
    Config = 7,
    ConfigAck = 8,
    Punch = 9,
    Chat = 10,
    Arrived = 11,
    Fprint = 12,
    HudLatency = 13,
    SpecHello = 20,
    SpecWait = 21,
    SpecNo = 22,
    SpecSetup = 23,
    SpecData = 24,
    SpecAck = 25,
    SpecBye = 26,
    SpecList = 27,
    SpecReady = 28,
    LobbyFirst = 30,
    LobbyInvite = 40,
    LobbyLast = 43,
};

// Which reader a datagram goes to.
enum class NetClass { Player, Spectator, Lobby };
NetClass NetWire_Class(NetKind kind);

// 1 with the kind when the datagram holds at least a header with the right magic; else 0.
int NetWire_Header(const u8 *buf, int n, NetKind *kind);
// Writes magic and kind; -1 when cap < 8.
int NetWire_EncodeHeader(NetKind kind, u8 *buf, int cap);

// The idle input: FF FF 80 80 80 80, then twelve zero bytes.
extern const u8 kNetIdleInput[kNetPad];

// A received name: byte 19 zeroed, bytes below 32 and 127 before the end replaced by '?', the
// rest zero. Never used as a format.
void NetWire_CleanName(const u8 *src, char out[kNetNameSize]);

// ---- Rules word ----
enum : u32 {
    kNetRulesSpeed120 = 1u << 12,
    kNetRulesSpeedShift = 16,
    kNetRulesSpeedMask = 0xFFu << kNetRulesSpeedShift,
    kNetRulesOwnerShift = 24,
    kNetRulesOwnerMask = 0xFu << kNetRulesOwnerShift,
    kNetRulesLongClash = 1u << 28,
    kNetRulesTournament = 1u << 29,
    kNetRulesItemsRestricted = 1u << 30,
};
enum : int {
    kNetSpeedMin = 100,
    kNetSpeedMax = 200,
    kNetSpeedFast = 120,      // the one speed the old flag bit names
    kNetTimeDefault = 3,      // time limit index read for an unknown one
    kNetTimeCount = 5,
    kNetBattleTypes = 3,
    kNetTpLevels = 3,
};
u32 NetIo_Rules(int type, int dp, int time, int speed);
int NetRules_Type(u32 rules);
int NetRules_TpLevel(u32 rules);
int NetRules_Time(u32 rules);
// Game speed percent: the byte when 100..200, else 120 with the flag, else 100.
int NetRules_Speed(u32 rules);

// ---- Player packets ----
struct NetHello {
    int shortForm;  // the 16-byte greeting of the connection set-up (lobbyCap set)
    u32 version;
    u32 lobbyCap;
    int hasName, hasOptions, hasCaps;
    char name[kNetNameSize];
    u32 options, caps;
};
int NetWire_EncodeHello(const NetHello &h, u8 *buf, int cap);
int NetWire_DecodeHello(const u8 *buf, int n, NetHello *out);

struct NetHelloAck {
    int shortForm;  // 12 bytes: the version only
    u32 delay, rollback, version, rules;
    char name[kNetNameSize];
    u32 options, seed, caps;
    int hasRules, hasName, hasOptions, hasSeed, hasCaps;
};
int NetWire_EncodeHelloAck(const NetHelloAck &a, u8 *buf, int cap);
int NetWire_DecodeHelloAck(const u8 *buf, int n, NetHelloAck *out);

struct NetInput {
    u32 first;     // number of the first input carried
    u32 count;     // inputs carried (decoded: the ones the length holds, at most 16)
    s32 ahead;     // the sender's tick minus the other side's inputs it holds
    u32 clockMs;   // bit 0 set
    u32 echoMs;    // the other side's last clock value, 0 when none
    u32 echoAgeMs; // since that value came
    u32 checkTick;
    u64 check;
    u8 inputs[kNetRedundant][kNetPad];
};
int NetWire_EncodeInput(const NetInput &in, u8 *buf, int cap);
int NetWire_DecodeInput(const u8 *buf, int n, NetInput *out);

// Bye, ping, pong, arrival, spectator wait/ready/no: one or two words after the header.
struct NetWord {
    u32 value;
    u32 second;  // arrival: 1 for an answer
};
int NetWire_EncodeWord(NetKind kind, const NetWord &w, u8 *buf, int cap);
// Bye takes 8 bytes (reason 0); ping, pong, wait, ready, no need 12; arrival needs 16.
int NetWire_DecodeWord(NetKind kind, const u8 *buf, int n, NetWord *out);

struct NetQuality {
    s32 median, p90;  // ms, -1 when no probe was answered
    u32 missed, sent;
};
struct NetConfig {
    u32 delay, rollback, version, rules;
    char name[kNetNameSize];
    u32 options, seed;
    int hasVersion, hasRules, hasName, hasOptions, hasSeed, hasQuality;
    NetQuality quality;
};
int NetWire_EncodeConfig(const NetConfig &c, u8 *buf, int cap);
// `adaptive`: the joiner uses adaptive timing, so the packet must carry a plausible timing
// quality and a delay and window it can play with; anything else is refused.
int NetWire_DecodeConfig(const u8 *buf, int n, int adaptive, NetConfig *out);

struct NetChat {
    u32 seq;
    u32 length;
    char text[kNetChatMax + 1];  // terminated
};
int NetWire_EncodeChat(const NetChat &c, u8 *buf, int cap);
int NetWire_DecodeChat(const u8 *buf, int n, NetChat *out);

int NetWire_EncodeFprint(u64 fp, u8 *buf, int cap);
int NetWire_DecodeFprint(const u8 *buf, int n, u64 *fp);

struct NetHudLatency {
    u32 seed, seq, rttMs;
};
int NetWire_EncodeHudLatency(const NetHudLatency &h, u8 *buf, int cap);
int NetWire_DecodeHudLatency(const u8 *buf, int n, NetHudLatency *out);
int NetWire_EncodeVoiceKey(const u8 key[kNetVoiceKeySize], u8 *buf, int cap);
int NetWire_DecodeVoiceKey(const u8 *buf, int n, u8 key[kNetVoiceKeySize]);

// ---- Spectator packets ----
struct NetSpecHello {
    u32 specVersion, version, fpMark;
    u64 fp;
    char name[kNetNameSize];
    u32 probe;  // 1: only asks whether the match can be watched
};
int NetWire_EncodeSpecHello(const NetSpecHello &h, u8 *buf, int cap);
int NetWire_DecodeSpecHello(const u8 *buf, int n, NetSpecHello *out);

struct NetSpecSetup {
    u32 version, delay, rules, seed;
    u32 options[2];
    u32 logTicks;
    char name[2][kNetNameSize];
};
int NetWire_EncodeSpecSetup(const NetSpecSetup &s, u8 *buf, int cap);
int NetWire_DecodeSpecSetup(const u8 *buf, int n, NetSpecSetup *out);

struct NetSpecNote {
    u32 tick;
    u64 check;
};
struct NetSpecData {
    u32 first, ticks, logTicks, notes, payloadLength;
    const u8 *payload;  // points into the decoded datagram
    NetSpecNote note[kNetSpecNotesMax];
};
int NetWire_EncodeSpecData(const NetSpecData &d, u8 *buf, int cap);
int NetWire_DecodeSpecData(const u8 *buf, int n, NetSpecData *out);

struct NetSpecAck {
    u32 logTicks, gap;
};
int NetWire_EncodeSpecAck(const NetSpecAck &a, u8 *buf, int cap);
int NetWire_DecodeSpecAck(const u8 *buf, int n, NetSpecAck *out);

struct NetSpecList {
    u32 count;
    char name[kNetSpecListMax][kNetNameSize];
};
int NetWire_EncodeSpecList(const NetSpecList &l, u8 *buf, int cap);
int NetWire_DecodeSpecList(const u8 *buf, int n, NetSpecList *out);
