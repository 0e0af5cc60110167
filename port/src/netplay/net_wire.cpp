// The netplay packet codec: pure functions over caller buffers, no state, no allocation.
#include "port/netplay/net_wire.h"
#include "common/byte_order.h"

#include <cstring>

namespace {
// Byte offsets shared by the kinds (every packet: magic at 0, kind at 4).
enum : int {
    kOffMagic = 0,
    kOffKind = 4,
    // Many kinds borrow one another's offsets, so moving a value changes several packets at once:
    // kAckRules is also the spectator hello's fingerprint and the data packet's note count, and
    // kChatHead serves as a general third word.
    kOffWord0 = 8,
    kOffWord1 = 12,
    kHelloShort = 16,
    kHelloName = 12,
    kHelloOptions = 32,
    kHelloCaps = 36,
    kHelloFull = 40,
    kAckShort = 12,
    kAckVersion = 16,
    kAckRules = 20,
    // The 20-byte name runs from 24 to 44, where the options word starts. The configuration packet
    // has the same layout from 8 up to 52.
    kAckName = 24,
    kAckOptions = 44,
    kAckSeed = 48,
    kAckCaps = 52,
    // Equal to kAckCaps, because the capability word is appended where the plain form ends; the
    // longer form is therefore 52 + 4 = 56.
    kAckPlain = 52,
    kAckWithCaps = 56,
    kInFirst = 8,
    kInCount = 12,
    kInAhead = 16,
    kInClock = 20,
    kInEcho = 24,
    kInEchoAge = 28,
    kInCheckTick = 32,
    kInCheck = 36,
    kCfgMedian = 52,
    kCfgP90 = 56,
    kCfgProbes = 60,
    kCfgPlain = 52,
    kCfgAdaptive = 64,
    kChatHead = 16,
    kFprintSize = 20,
    kHudSize = 20,
    kVoiceKeyPacket = 40,
    kSpecHelloSize = 52,
    kSpecHelloName = 28,
    kSpecHelloProbe = 48,
    kSpecSetupSize = 84,
    kSpecSetupNames = 44,
    // The five head words end at 28, so bytes 28 to 31 go out as the zeros Begin wrote.
    kSpecDataHead = 32,
    kSpecNoteSize = 12,
    kSpecAckSize = 16,
    kSpecListHead = 12,
    kWordSize = 12,
    kArrivedSize = 16,
};
// Probe counts share one word, sent in the low 8 bits and missed above them: 2 missed of 10 sent
// is 0x20A.
constexpr u32 kProbeSentMask = 0xFF;
constexpr int kProbeMissedShift = 8;
constexpr int kDelayLimit = 30;  // ticks
// The configuration check also demands an even window, which leaves 2, 4, 6 and 8.
constexpr int kWindowMin = 2, kWindowMax = 8;
constexpr s32 kRttLimitMs = 5000;  // a round trip of this or more is not a measurement
// The largest value below kRttLimitMs, kept in step with it by hand.
constexpr u32 kHudRttMax = 4999;
constexpr int kProbesMax = 16;

using byte_order::Le32;
using byte_order::Le64;
using byte_order::PutLe32;
using byte_order::PutLe64;
// Name fields go out NUL-padded with byte 19 always 0.
void PutName(u8 *p, const char *name) {
    // Clearing first supplies both the padding and the final NUL, so a name of 20 or more
    // characters is cut to 19 and still ends properly.
    memset(p, 0, kNetNameSize);
    for (int i = 0; i < kNetNameSize - 1 && name[i]; i++) p[i] = static_cast<u8>(name[i]);
}
// The upper 16 bits identify a word and the lower 16 carry its content. Decoders treat a word with
// another tag as absent instead of refusing the packet.
bool Tagged(u32 word, u32 tag) { return word >> 16 == tag; }

// Starts a packet of `size` bytes (zeroed); -1 when the buffer is too small.
int Begin(NetKind kind, int size, u8 *buf, int cap) {
    // The size is checked before the first write, so a refused packet leaves the buffer as it was.
    // The encoders pass the -1 on.
    if (!buf || cap < size) return -1;
    // Zeroing the full size means gaps and fields an encoder leaves unwritten go out as 0, not as
    // old buffer contents.
    memset(buf, 0, size);
    PutLe32(buf + kOffMagic, kNetMagic);
    PutLe32(buf + kOffKind, static_cast<u32>(kind));
    return size;
}
}  // namespace

// The listed values cover the first six bytes; the rest of the array is zero by aggregate
// initialisation.
const u8 kNetIdleInput[kNetPad] = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80};

NetClass NetWire_Class(NetKind kind) {
    // Sorting is by numeric range, so it depends on the order of the enum's values. A number
    // outside both ranges, even one that names no kind, counts as Player.
    u32 k = static_cast<u32>(kind);
    if (k >= static_cast<u32>(NetKind::LobbyFirst) && k <= static_cast<u32>(NetKind::LobbyLast)) return NetClass::Lobby;
    if (k >= static_cast<u32>(NetKind::SpecHello) && k <= static_cast<u32>(NetKind::SpecReady))
        return NetClass::Spectator;
    return NetClass::Player;
}

int NetWire_Header(const u8 *buf, int n, NetKind *kind) {
    // The length test must come first, since the magic is read from the buffer right after it.
    if (!buf || n < kNetHeader || Le32(buf + kOffMagic) != kNetMagic) return 0;
    // The number is cast without checking that such a kind exists, so the decoders below compare
    // it with the one they expect. `kind` may be null when just the magic matters.
    if (kind) *kind = static_cast<NetKind>(Le32(buf + kOffKind));
    return 1;
}

int NetWire_EncodeHeader(NetKind kind, u8 *buf, int cap) { return Begin(kind, kNetHeader, buf, cap); }

void NetWire_CleanName(const u8 *src, char out[kNetNameSize]) {
    int i = 0;
    // Control characters and 127 become '?', while bytes from 128 up are kept: 'A', 7, 'B' turns
    // into "A?B". Reading stops at a NUL or after 19 bytes, so the source needs no terminator
    // within its field.
    for (; i < kNetNameSize - 1 && src[i]; i++) out[i] = src[i] < 32 || src[i] == 127 ? '?' : static_cast<char>(src[i]);
    // Fills from the end of the name through byte 19, so the result is always terminated.
    for (; i < kNetNameSize; i++) out[i] = 0;
}

// ---- Rules word ----
u32 NetIo_Rules(int type, int dp, int time, int speed) {
    // Type takes bits 0 to 3, level bits 4 to 7 and time bits 8 to 11: 1, 2 and 3, where in range,
    // give 0x321 before the speed is added. An invalid type or level becomes 0, an invalid time
    // the default.
    u32 w = type >= 0 && type < kNetBattleTypes ? static_cast<u32>(type) : 0;
    if (dp >= 0 && dp < kNetTpLevels) w |= static_cast<u32>(dp) << 4;
    w |= static_cast<u32>(time >= 0 && time < kNetTimeCount ? time : kNetTimeDefault) << 8;
    int s = speed < kNetSpeedMin ? kNetSpeedMin : speed > kNetSpeedMax ? kNetSpeedMax : speed;
    w |= static_cast<u32>(s) << kNetRulesSpeedShift;
    // Tests the speed asked for, not the clamped one. The flag repeats what the speed field says,
    // and NetRules_Speed falls back on it when that field is out of range.
    if (speed == kNetSpeedFast) w |= kNetRulesSpeed120;
    return w;
}

int NetRules_Type(u32 rules) {
    // Four bits can hold up to 15, more than there may be types, so the range is checked again on
    // reading; the getters below do the same for their fields.
    int t = rules & 0xF;
    return t < kNetBattleTypes ? t : 0;
}
int NetRules_TpLevel(u32 rules) {
    int t = rules >> 4 & 0xF;
    return t < kNetTpLevels ? t : 0;
}
int NetRules_Time(u32 rules) {
    int t = rules >> 8 & 0xF;
    return t < kNetTimeCount ? t : kNetTimeDefault;
}
int NetRules_Speed(u32 rules) {
    int s = static_cast<int>((rules & kNetRulesSpeedMask) >> kNetRulesSpeedShift);
    // A speed field outside the range, as in a word that carries just the flag, is not clamped:
    // the flag then picks between the fast and the lowest speed.
    if (s >= kNetSpeedMin && s <= kNetSpeedMax) return s;
    return rules & kNetRulesSpeed120 ? kNetSpeedFast : kNetSpeedMin;
}

// ---- Hello ----
int NetWire_EncodeHello(const NetHello &h, u8 *buf, int cap) {
    int size = Begin(NetKind::Hello, h.shortForm ? kHelloShort : kHelloFull, buf, cap);
    if (size < 0) return -1;
    PutLe32(buf + kOffWord0, h.version);
    if (h.shortForm) {
        // The lobby word sits at 12, where the full form starts its name, so the two forms cannot
        // carry both.
        PutLe32(buf + kOffWord1, h.lobbyCap);
        return size;
    }
    PutName(buf + kHelloName, h.name);
    PutLe32(buf + kHelloOptions, h.options);
    PutLe32(buf + kHelloCaps, h.caps);
    return size;
}

int NetWire_DecodeHello(const u8 *buf, int n, NetHello *out) {
    NetKind kind;
    // Twelve bytes, the header and the version, are the least accepted. Later fields are optional
    // and are recognised by length alone.
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::Hello || n < kOffWord1) return 0;
    *out = NetHello{};
    out->version = Le32(buf + kOffWord0);
    // Provisional: in the full form these four bytes are the start of the name, "ABCD" reading as
    // 0x44434241, which is why lobbyCap is cleared again below.
    if (n >= kHelloShort) out->lobbyCap = Le32(buf + kOffWord1);
    out->shortForm = n < kHelloOptions;
    if (n >= kHelloOptions) {
        out->hasName = 1;
        NetWire_CleanName(buf + kHelloName, out->name);
        out->lobbyCap = 0;
    }
    // Each threshold is the offset where the wanted field ends, so a hello cut after its name
    // still decodes, with hasOptions and hasCaps left 0.
    if (n >= kHelloCaps) {
        u32 w = Le32(buf + kHelloOptions);
        out->hasOptions = Tagged(w, kNetOptsTag);
        if (out->hasOptions) out->options = w;
    }
    if (n >= kHelloFull) {
        u32 w = Le32(buf + kHelloCaps);
        out->hasCaps = Tagged(w, kNetCapTag);
        if (out->hasCaps) out->caps = w;
    }
    return 1;
}

// ---- Hello answer ----
int NetWire_EncodeHelloAck(const NetHelloAck &a, u8 *buf, int cap) {
    // Three sizes are possible: 12 for the short form, 52 without capabilities, 56 with them. The
    // short form wins even if hasCaps is set.
    int size = Begin(NetKind::HelloAck, a.shortForm ? kAckShort : a.hasCaps ? kAckWithCaps : kAckPlain, buf, cap);
    if (size < 0) return -1;
    if (a.shortForm) {
        // The short form has its version at 8, where the long form has the delay, so a reader must
        // settle the form before reading this word.
        PutLe32(buf + kOffWord0, a.version);
        return size;
    }
    PutLe32(buf + kOffWord0, a.delay);
    PutLe32(buf + kOffWord1, a.rollback);
    PutLe32(buf + kAckVersion, a.version);
    PutLe32(buf + kAckRules, a.rules);
    PutName(buf + kAckName, a.name);
    PutLe32(buf + kAckOptions, a.options);
    PutLe32(buf + kAckSeed, a.seed);
    if (a.hasCaps) PutLe32(buf + kAckCaps, a.caps);
    return size;
}

int NetWire_DecodeHelloAck(const u8 *buf, int n, NetHelloAck *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::HelloAck || n < kAckShort) return 0;
    *out = NetHelloAck{};
    // Under 20 bytes the long form's version would not fit, so the packet is read as the short
    // form and delay and rollback stay at their defaults.
    if (n < kAckRules) {
        out->shortForm = 1;
        out->version = Le32(buf + kOffWord0);
        return 1;
    }
    out->delay = Le32(buf + kOffWord0);
    out->rollback = Le32(buf + kOffWord1);
    out->version = Le32(buf + kAckVersion);
    // From here on a field is taken when the packet reaches the offset after it: 24 bytes are
    // enough for the rules, 44 for the name, 48 for the options and 52 for the seed.
    if (n >= kAckName) {
        out->hasRules = 1;
        out->rules = Le32(buf + kAckRules);
    }
    if (n >= kAckOptions) {
        out->hasName = 1;
        NetWire_CleanName(buf + kAckName, out->name);
    }
    if (n >= kAckSeed) {
        u32 w = Le32(buf + kAckOptions);
        out->hasOptions = Tagged(w, kNetOptsTag);
        if (out->hasOptions) out->options = w;
    }
    if (n >= kAckCaps) {
        out->hasSeed = 1;
        out->seed = Le32(buf + kAckSeed);
    }
    if (n >= kAckWithCaps) {
        u32 w = Le32(buf + kAckCaps);
        out->hasCaps = Tagged(w, kNetCapTag);
        if (out->hasCaps) out->caps = w;
    }
    return 1;
}

// ---- Inputs ----
int NetWire_EncodeInput(const NetInput &in, u8 *buf, int cap) {
    // Inputs beyond the limit are dropped from the end: `first` still matches inputs[0], and the
    // latest ticks are the ones left out.
    u32 count = in.count > kNetRedundant ? static_cast<u32>(kNetRedundant) : in.count;
    int size = Begin(NetKind::Input, kNetInHead + kNetPad * static_cast<int>(count), buf, cap);
    if (size < 0) return -1;
    PutLe32(buf + kInFirst, in.first);
    PutLe32(buf + kInCount, count);
    PutLe32(buf + kInAhead, static_cast<u32>(in.ahead));
    // The low bit is forced on so that a sent clock is never 0, which leaves echoMs 0 free to mean
    // that there is nothing to echo. The cost is at most 1 ms: 1000 goes out as 1001.
    PutLe32(buf + kInClock, in.clockMs | 1);
    PutLe32(buf + kInEcho, in.echoMs);
    PutLe32(buf + kInEchoAge, in.echoMs ? in.echoAgeMs : 0);
    PutLe32(buf + kInCheckTick, in.checkTick);
    PutLe64(buf + kInCheck, in.check);
    memcpy(buf + kNetInHead, in.inputs, kNetPad * count);
    return size;
}

int NetWire_DecodeInput(const u8 *buf, int n, NetInput *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::Input || n < kNetInHead) return 0;
    out->first = Le32(buf + kInFirst);
    // The claimed count is the sender's word: take only what the length holds, at most 16.
    u32 claimed = Le32(buf + kInCount);
    // Division drops a partial input at the end: 40 bytes after the head hold two inputs of 18.
    // The length test above keeps the subtraction from going negative.
    u32 held = static_cast<u32>(n - kNetInHead) / kNetPad;
    u32 count = claimed < held ? claimed : held;
    out->count = count > kNetRedundant ? static_cast<u32>(kNetRedundant) : count;
    out->ahead = static_cast<s32>(Le32(buf + kInAhead));
    out->clockMs = Le32(buf + kInClock);
    out->echoMs = Le32(buf + kInEcho);
    out->echoAgeMs = Le32(buf + kInEchoAge);
    out->checkTick = Le32(buf + kInCheckTick);
    out->check = Le64(buf + kInCheck);
    // Copies just the accepted inputs; entries of out->inputs past count keep their earlier
    // contents, so readers must stop at count.
    memcpy(out->inputs, buf + kNetInHead, kNetPad * out->count);
    return 1;
}

// ---- One- and two-word packets ----
int NetWire_EncodeWord(NetKind kind, const NetWord &w, u8 *buf, int cap) {
    int size = Begin(kind, kind == NetKind::Arrived ? kArrivedSize : kWordSize, buf, cap);
    if (size < 0) return -1;
    u32 value = w.value;
    // Makes a ping's value odd and so never 0; the value on the wire can be one higher than
    // w.value.
    if (kind == NetKind::Ping) value |= 1;
    PutLe32(buf + kOffWord0, value);
    if (kind == NetKind::Arrived) PutLe32(buf + kOffWord1, w.second);
    return size;
}

int NetWire_DecodeWord(NetKind kind, const u8 *buf, int n, NetWord *out) {
    NetKind got;
    if (!NetWire_Header(buf, n, &got) || got != kind) return 0;
    // A Bye may be a bare header, though the encoder sends one with a word. The other kinds need
    // their full size.
    int need = kind == NetKind::Bye       ? static_cast<int>(kNetHeader)
               : kind == NetKind::Arrived ? static_cast<int>(kArrivedSize)
                                          : static_cast<int>(kWordSize);
    if (n < need) return 0;
    // Reads depend on the real length, so a bare Bye yields 0 in both fields instead of touching
    // bytes past the packet.
    out->value = n >= kWordSize ? Le32(buf + kOffWord0) : 0;
    out->second = n >= kArrivedSize ? Le32(buf + kOffWord1) : 0;
    return 1;
}

// ---- Configuration ----
int NetWire_EncodeConfig(const NetConfig &c, u8 *buf, int cap) {
    // Up to byte 52 the layout is that of the hello answer. After it comes the link quality, in
    // the place where the answer has its capabilities.
    int size = Begin(NetKind::Config, c.hasQuality ? kCfgAdaptive : kCfgPlain, buf, cap);
    if (size < 0) return -1;
    PutLe32(buf + kOffWord0, c.delay);
    PutLe32(buf + kOffWord1, c.rollback);
    PutLe32(buf + kAckVersion, c.version);
    PutLe32(buf + kAckRules, c.rules);
    PutName(buf + kAckName, c.name);
    PutLe32(buf + kAckOptions, c.options);
    PutLe32(buf + kAckSeed, c.seed);
    if (c.hasQuality) {
        // The median and p90 can be -1 for no measurement; they travel as the same 32 bits and are
        // cast back to signed on reading.
        PutLe32(buf + kCfgMedian, static_cast<u32>(c.quality.median));
        PutLe32(buf + kCfgP90, static_cast<u32>(c.quality.p90));
        PutLe32(buf + kCfgProbes, (c.quality.missed << kProbeMissedShift) | (c.quality.sent & kProbeSentMask));
    }
    return size;
}

int NetWire_DecodeConfig(const u8 *buf, int n, int adaptive, NetConfig *out) {
    NetKind kind;
    // Delay and rollback are the minimum; shorter layouts are accepted here, with the has flags
    // telling which later fields were present.
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::Config || n < kAckVersion) return 0;
    *out = NetConfig{};
    out->delay = Le32(buf + kOffWord0);
    out->rollback = Le32(buf + kOffWord1);
    if (n >= kAckRules) {
        out->hasVersion = 1;
        out->version = Le32(buf + kAckVersion);
    }
    if (n >= kAckName) {
        out->hasRules = 1;
        out->rules = Le32(buf + kAckRules);
    }
    if (n >= kAckOptions) {
        out->hasName = 1;
        NetWire_CleanName(buf + kAckName, out->name);
    }
    if (n >= kAckSeed) {
        u32 w = Le32(buf + kAckOptions);
        out->hasOptions = Tagged(w, kNetOptsTag);
        if (out->hasOptions) out->options = w;
    }
    if (n >= kCfgPlain) {
        out->hasSeed = 1;
        out->seed = Le32(buf + kAckSeed);
    }
    if (n >= kCfgAdaptive) {
        out->hasQuality = 1;
        u32 probes = Le32(buf + kCfgProbes);
        out->quality = {static_cast<s32>(Le32(buf + kCfgMedian)), static_cast<s32>(Le32(buf + kCfgP90)),
                        probes >> kProbeMissedShift, probes & kProbeSentMask};
    }
    // Without adaptive timing no value is judged, so the caller must look at the flags and ranges
    // itself. A refusal below still leaves `out` filled in.
    if (!adaptive) return 1;
    // Adaptive timing takes delay, window and quality as they come: refuse what cannot be played.
    const NetQuality &q = out->quality;
    // hasQuality means at least 64 bytes arrived, so the version and the other fields were read
    // too. The delay is compared unsigned, so a negative one looks huge and is refused.
    if (!out->hasQuality || out->delay > static_cast<u32>(kDelayLimit) ||
        out->rollback < static_cast<u32>(kWindowMin) || out->rollback > static_cast<u32>(kWindowMax) ||
        out->rollback % 2 || out->version != kNetVersion)
        return 0;
    // Between 1 and 16 probes must have been sent, and no more missed than sent.
    if (q.sent < 1 || q.sent > static_cast<u32>(kProbesMax) || q.missed > q.sent) return 0;
    // With all probes lost there is nothing to measure, so both figures must be -1: 10 sent and 10
    // missed with a median of 40 is refused.
    if (q.missed == q.sent) return q.median == -1 && q.p90 == -1;
    // A negative median is no measurement either (it would become the round trip).
    return q.median >= 0 && q.p90 >= q.median && q.p90 < kRttLimitMs;
}

// ---- Chat ----
int NetWire_EncodeChat(const NetChat &c, u8 *buf, int cap) {
    // Longer text is cut without an error, and the length sent is the cut one. The length governs
    // the copy, so the text needs no NUL.
    u32 length = c.length > kNetChatMax ? static_cast<u32>(kNetChatMax) : c.length;
    int size = Begin(NetKind::Chat, kChatHead + static_cast<int>(length), buf, cap);
    if (size < 0) return -1;
    PutLe32(buf + kOffWord0, c.seq);
    PutLe32(buf + kOffWord1, length);
    memcpy(buf + kChatHead, c.text, length);
    return size;
}

int NetWire_DecodeChat(const u8 *buf, int n, NetChat *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::Chat || n < kChatHead) return 0;
    u32 length = Le32(buf + kOffWord1);
    // Unlike the input packet, a length that does not fit refuses the whole message instead of
    // shortening it. Bytes after the text are ignored.
    if (length > static_cast<u32>(kNetChatMax) || length > static_cast<u32>(n - kChatHead)) return 0;
    out->seq = Le32(buf + kOffWord0);
    out->length = length;
    memcpy(out->text, buf + kChatHead, length);
    // Written after the last byte, so the text buffer needs room for kNetChatMax + 1.
    out->text[length] = 0;
    return 1;
}

// ---- Fingerprint, latency, voice key ----
int NetWire_EncodeFprint(u64 fp, u8 *buf, int cap) {
    if (Begin(NetKind::Fprint, kFprintSize, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, kNetFpMark);
    PutLe64(buf + kOffWord1, fp);
    return kFprintSize;
}

int NetWire_DecodeFprint(const u8 *buf, int n, u64 *fp) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::Fprint || n < kFprintSize) return 0;
    // Another mark means the eight bytes after it are not a fingerprint this code can compare; *fp
    // is then left untouched.
    if (Le32(buf + kOffWord0) != kNetFpMark) return 0;
    *fp = Le64(buf + kOffWord1);
    return 1;
}

int NetWire_EncodeHudLatency(const NetHudLatency &h, u8 *buf, int cap) {
    if (Begin(NetKind::HudLatency, kHudSize, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, h.seed);
    PutLe32(buf + kOffWord1, h.seq);
    PutLe32(buf + kChatHead, h.rttMs);
    return kHudSize;
}

int NetWire_DecodeHudLatency(const u8 *buf, int n, NetHudLatency *out) {
    NetKind kind;
    // The length must match exactly because the voice key travels under the same kind: 20 bytes is
    // a latency report, 40 a key. A "long enough" test would take a key for a report.
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::HudLatency || n != kHudSize) return 0;
    // Decoded into a local first, so a report refused for its round trip does not disturb the
    // caller's last one.
    NetHudLatency h{Le32(buf + kOffWord0), Le32(buf + kOffWord1), Le32(buf + kChatHead)};
    if (h.rttMs > kHudRttMax) return 0;
    *out = h;
    return 1;
}

int NetWire_EncodeVoiceKey(const u8 key[kNetVoiceKeySize], u8 *buf, int cap) {
    // Sent as HudLatency on purpose; its size is what tells it apart, so neither packet may grow
    // to the size of the other.
    if (Begin(NetKind::HudLatency, kVoiceKeyPacket, buf, cap) < 0) return -1;
    memcpy(buf + kOffWord0, key, kNetVoiceKeySize);
    return kVoiceKeyPacket;
}

int NetWire_DecodeVoiceKey(const u8 *buf, int n, u8 key[kNetVoiceKeySize]) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::HudLatency || n != kVoiceKeyPacket) return 0;
    memcpy(key, buf + kOffWord0, kNetVoiceKeySize);
    return 1;
}

// ---- Spectators ----
int NetWire_EncodeSpecHello(const NetSpecHello &h, u8 *buf, int cap) {
    if (Begin(NetKind::SpecHello, kSpecHelloSize, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, h.specVersion);
    PutLe32(buf + kOffWord1, h.version);
    PutLe32(buf + kChatHead, h.fpMark);
    // The 8-byte fingerprint fills 20 to 28, where the name begins; the name ends at 48, where the
    // probe word begins.
    PutLe64(buf + kAckRules, h.fp);
    PutName(buf + kSpecHelloName, h.name);
    PutLe32(buf + kSpecHelloProbe, h.probe);
    return kSpecHelloSize;
}

int NetWire_DecodeSpecHello(const u8 *buf, int n, NetSpecHello *out) {
    NetKind kind;
    // Checks the form alone. Versions and fingerprint are handed over as sent, for the caller to
    // compare.
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::SpecHello || n < kSpecHelloSize) return 0;
    out->specVersion = Le32(buf + kOffWord0);
    out->version = Le32(buf + kOffWord1);
    out->fpMark = Le32(buf + kChatHead);
    out->fp = Le64(buf + kAckRules);
    NetWire_CleanName(buf + kSpecHelloName, out->name);
    out->probe = Le32(buf + kSpecHelloProbe);
    return 1;
}

int NetWire_EncodeSpecSetup(const NetSpecSetup &s, u8 *buf, int cap) {
    if (Begin(NetKind::SpecSetup, kSpecSetupSize, buf, cap) < 0) return -1;
    // Nine words fill bytes 8 to 44 exactly, up to the first name; a tenth would be overwritten by
    // it. The eighth is a fixed 1.
    const u32 words[] = {kNetSpecVersion, s.version,    s.delay, s.rules,   s.seed,
                         s.options[0],    s.options[1], 1,       s.logTicks};
    for (u32 i = 0; i < sizeof words / sizeof *words; i++) PutLe32(buf + kOffWord0 + 4 * i, words[i]);
    PutName(buf + kSpecSetupNames, s.name[0]);
    PutName(buf + kSpecSetupNames + kNetNameSize, s.name[1]);
    return kSpecSetupSize;
}

int NetWire_DecodeSpecSetup(const u8 *buf, int n, NetSpecSetup *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::SpecSetup || n < kSpecSetupSize) return 0;
    const u8 *w = buf + kOffWord0;
    // The spectator version at w + 0 and the fixed word at w + 28 are skipped, hence the jump from
    // 24 to 32 below.
    out->version = Le32(w + 4);
    out->delay = Le32(w + 8);
    out->rules = Le32(w + 12);
    out->seed = Le32(w + 16);
    out->options[0] = Le32(w + 20);
    out->options[1] = Le32(w + 24);
    out->logTicks = Le32(w + 32);
    NetWire_CleanName(buf + kSpecSetupNames, out->name[0]);
    NetWire_CleanName(buf + kSpecSetupNames + kNetNameSize, out->name[1]);
    return 1;
}

int NetWire_EncodeSpecData(const NetSpecData &d, u8 *buf, int cap) {
    // Too much data is refused, not cut, since a shortened payload would no longer match its tick
    // count.
    if (d.notes > kNetSpecNotesMax || d.payloadLength > kNetSpecPayloadMax) return -1;
    int size = kSpecDataHead + static_cast<int>(d.payloadLength) + kSpecNoteSize * static_cast<int>(d.notes);
    if (Begin(NetKind::SpecData, size, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, d.first);
    PutLe32(buf + kOffWord1, d.ticks);
    PutLe32(buf + kChatHead, d.logTicks);
    PutLe32(buf + kAckRules, d.notes);
    PutLe32(buf + kAckName, d.payloadLength);
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (d.payloadLength) memcpy(buf + kSpecDataHead, d.payload, d.payloadLength);
    // Notes follow the payload directly, so their position varies and may be unaligned; they are
    // written byte-wise, 4 for the tick and 8 for the check value.
    u8 *p = buf + kSpecDataHead + d.payloadLength;
    for (u32 i = 0; i < d.notes; i++, p += kSpecNoteSize) {
        PutLe32(p, d.note[i].tick);
        PutLe64(p + 4, d.note[i].check);
    }
    return size;
}

int NetWire_DecodeSpecData(const u8 *buf, int n, NetSpecData *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::SpecData || n < kSpecDataHead) return 0;
    u32 notes = Le32(buf + kAckRules), payload = Le32(buf + kAckName);
    // Bounding both counts first keeps the sum below from wrapping: a payload length of 0xFFFFFFF0
    // plus the 32-byte head would come to 16 and pass.
    if (notes > kNetSpecNotesMax || payload > kNetSpecPayloadMax) return 0;
    if (kSpecDataHead + payload + kSpecNoteSize * notes > static_cast<u32>(n)) return 0;
    out->first = Le32(buf + kOffWord0);
    out->ticks = Le32(buf + kOffWord1);
    out->logTicks = Le32(buf + kChatHead);
    out->notes = notes;
    out->payloadLength = payload;
    // Points into the caller's buffer, not at a copy, so it is valid only until that buffer is
    // reused. The notes are copied.
    out->payload = buf + kSpecDataHead;
    const u8 *p = buf + kSpecDataHead + payload;
    for (u32 i = 0; i < notes; i++, p += kSpecNoteSize) out->note[i] = {Le32(p), Le64(p + 4)};
    return 1;
}

int NetWire_EncodeSpecAck(const NetSpecAck &a, u8 *buf, int cap) {
    if (Begin(NetKind::SpecAck, kSpecAckSize, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, a.logTicks);
    PutLe32(buf + kOffWord1, a.gap);
    return kSpecAckSize;
}

int NetWire_DecodeSpecAck(const u8 *buf, int n, NetSpecAck *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::SpecAck || n < kSpecAckSize) return 0;
    out->logTicks = Le32(buf + kOffWord0);
    out->gap = Le32(buf + kOffWord1);
    return 1;
}

int NetWire_EncodeSpecList(const NetSpecList &l, u8 *buf, int cap) {
    // Checked before the size is worked out, so the count stays small enough for the int
    // arithmetic.
    if (l.count > kNetSpecListMax) return -1;
    int size = kSpecListHead + kNetNameSize * static_cast<int>(l.count);
    if (Begin(NetKind::SpecList, size, buf, cap) < 0) return -1;
    PutLe32(buf + kOffWord0, l.count);
    for (u32 i = 0; i < l.count; i++) PutName(buf + kSpecListHead + kNetNameSize * i, l.name[i]);
    return size;
}

int NetWire_DecodeSpecList(const u8 *buf, int n, NetSpecList *out) {
    NetKind kind;
    if (!NetWire_Header(buf, n, &kind) || kind != NetKind::SpecList || n < kSpecListHead) return 0;
    u32 count = Le32(buf + kOffWord0);
    // The count is limited before it is multiplied, so the product cannot wrap; three names need
    // 12 + 60 = 72 bytes.
    if (count > kNetSpecListMax || kSpecListHead + kNetNameSize * count > static_cast<u32>(n)) return 0;
    out->count = count;
    // Names are cleaned again on arrival, whatever the sender did. Entries past count are not
    // cleared.
    for (u32 i = 0; i < count; i++) NetWire_CleanName(buf + kSpecListHead + kNetNameSize * i, out->name[i]);
    return 1;
}
