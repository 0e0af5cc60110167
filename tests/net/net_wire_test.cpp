// The netplay packet codec: the rules word, each kind's round trip, and the decoders' checks on
// hostile datagrams (short, lying counts, bad names).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "port/netplay/net_wire.h"

namespace {
using Bytes = std::vector<u8>;

void Put32(Bytes &b, int at, u32 v) {
    if (b.size() < static_cast<size_t>(at + 4)) b.resize(at + 4);
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<u8>(v >> (8 * i));
}
Bytes Packet(NetKind kind, int size) {
    Bytes b(size);
    Put32(b, 0, kNetMagic);
    Put32(b, 4, static_cast<u32>(kind));
    return b;
}

struct RulesCase {
    int type, dp, time, speed;
    u32 want;
};
class NetRulesWord : public testing::TestWithParam<RulesCase> {};
TEST_P(NetRulesWord, PacksEachFieldAndClampsTheRest) {
    const RulesCase &c = GetParam();
    u32 w = NetIo_Rules(c.type, c.dp, c.time, c.speed);
    EXPECT_EQ(w, c.want) << std::hex << w;
    // Reading back gives the field or its fallback.
    EXPECT_EQ(NetRules_Type(w), c.type >= 0 && c.type < 3 ? c.type : 0);
    EXPECT_EQ(NetRules_TpLevel(w), c.dp >= 0 && c.dp < 3 ? c.dp : 0);
    EXPECT_EQ(NetRules_Time(w), c.time >= 0 && c.time < 5 ? c.time : 3);
    EXPECT_EQ(NetRules_Speed(w), c.speed < 100 ? 100 : c.speed > 200 ? 200 : c.speed);
}
INSTANTIATE_TEST_SUITE_P(Cases, NetRulesWord,
                         testing::Values(RulesCase{2, 1, 4, 150, 0x00960412}, RulesCase{0, 3, 5, 90, 0x00640300},
                                         RulesCase{7, 5, 9, 250, 0x00C80300}, RulesCase{1, 2, 0, 120, 0x00781021},
                                         RulesCase{-1, -1, -1, 100, 0x00640300}));

TEST(NetRulesWord, SpeedByteOutsideItsRangeFallsBackOnTheFlag) {
    EXPECT_EQ(NetRules_Speed(kNetRulesSpeed120), 120);
    EXPECT_EQ(NetRules_Speed(0), 100);
    EXPECT_EQ(NetRules_Speed(250u << kNetRulesSpeedShift), 100);
}

TEST(NetWire, HeaderNeedsMagicAndEightBytes) {
    NetKind kind;
    Bytes ok = Packet(NetKind::Punch, 8);
    EXPECT_EQ(NetWire_Header(ok.data(), 8, &kind), 1);
    EXPECT_EQ(kind, NetKind::Punch);
    EXPECT_EQ(NetWire_Header(ok.data(), 7, &kind), 0);
    ok[0] = 'X';
    EXPECT_EQ(NetWire_Header(ok.data(), 8, &kind), 0);
    EXPECT_EQ(NetWire_Class(NetKind::Input), NetClass::Player);
    EXPECT_EQ(NetWire_Class(NetKind::SpecList), NetClass::Spectator);
    EXPECT_EQ(NetWire_Class(NetKind::LobbyInvite), NetClass::Lobby);
    EXPECT_EQ(NetWire_Class(static_cast<NetKind>(29)), NetClass::Player);
}

// ---- Inputs ----
struct InputCase {
    int size;
    u32 claimed;
    int accepted;
    u32 used;
};
class NetInputDecode : public testing::TestWithParam<InputCase> {};
TEST_P(NetInputDecode, TakesOnlyTheInputsTheLengthHolds) {
    const InputCase &c = GetParam();
    Bytes b = Packet(NetKind::Input, c.size);
    if (c.size >= 16) Put32(b, 12, c.claimed);
    for (int i = 44; i < c.size; i++) b[i] = static_cast<u8>(i);
    // Exactly the datagram's bytes on the heap: a read past them is caught.
    std::unique_ptr<u8[]> exact(new u8[c.size]);
    memcpy(exact.get(), b.data(), c.size);
    NetInput in{};
    ASSERT_EQ(NetWire_DecodeInput(exact.get(), c.size, &in), c.accepted);
    if (!c.accepted) return;
    EXPECT_EQ(in.count, c.used);
    if (c.used) {
        EXPECT_EQ(in.inputs[c.used - 1][kNetPad - 1], static_cast<u8>(44 + 18 * c.used - 1));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, NetInputDecode,
                         testing::Values(InputCase{98, 16, 1, 3},            // claims 16, holds 3
                                         InputCase{61, 1, 1, 0},             // one byte short of an input
                                         InputCase{62, 1, 1, 1},             // one whole input
                                         InputCase{332, 16, 1, 16},          // the fullest packet
                                         InputCase{332 + 18, 17, 1, 16},     // never more than 16
                                         InputCase{332, 0xFFFFFFFF, 1, 16},  // a count that would wrap
                                         InputCase{43, 0, 0, 0}));           // no whole header

TEST(NetWire, InputRoundTrip) {
    NetInput in{};
    in.first = 1234;
    in.count = 3;
    in.ahead = -2;
    in.clockMs = 1000;
    in.echoMs = 777;
    in.echoAgeMs = 5;
    in.checkTick = 64;
    in.check = 0x0123456789ABCDEFull;
    for (int i = 0; i < 3; i++) memcpy(in.inputs[i], kNetIdleInput, kNetPad), in.inputs[i][6] = static_cast<u8>(i);
    u8 buf[kNetInputMaxBytes];
    ASSERT_EQ(NetWire_EncodeInput(in, buf, sizeof buf), 44 + 3 * 18);
    EXPECT_EQ(NetWire_EncodeInput(in, buf, 44 + 3 * 18 - 1), -1);
    NetInput out{};
    ASSERT_EQ(NetWire_DecodeInput(buf, 44 + 3 * 18, &out), 1);
    EXPECT_EQ(out.first, 1234u);
    EXPECT_EQ(out.count, 3u);
    EXPECT_EQ(out.ahead, -2);
    EXPECT_EQ(out.clockMs, 1001u);  // bit 0 forced
    EXPECT_EQ(out.echoMs, 777u);
    EXPECT_EQ(out.echoAgeMs, 5u);
    EXPECT_EQ(out.checkTick, 64u);
    EXPECT_EQ(out.check, 0x0123456789ABCDEFull);
    EXPECT_EQ(memcmp(out.inputs, in.inputs, 3 * kNetPad), 0);
    EXPECT_EQ(buf[0], 'Q');
    EXPECT_EQ(buf[3], 'N');
}

// ---- Configuration ----
struct ConfigCase {
    const char *what;
    u32 delay, window;
    s32 median, p90;
    u32 missed, sent;
    int size;
    int accepted;
};
class NetConfigAdaptive : public testing::TestWithParam<ConfigCase> {};
TEST_P(NetConfigAdaptive, RefusesWhatCannotBePlayed) {
    const ConfigCase &c = GetParam();
    NetConfig cfg{};
    cfg.delay = c.delay;
    cfg.rollback = c.window;
    cfg.version = kNetVersion;
    cfg.hasQuality = 1;
    cfg.quality = {c.median, c.p90, c.missed, c.sent};
    u8 buf[64];
    ASSERT_EQ(NetWire_EncodeConfig(cfg, buf, sizeof buf), 64);
    NetConfig out{};
    EXPECT_EQ(NetWire_DecodeConfig(buf, c.size, 1, &out), c.accepted) << c.what;
    // Without adaptive timing the same packet is taken as it is.
    EXPECT_EQ(NetWire_DecodeConfig(buf, c.size, 0, &out), 1) << c.what;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, NetConfigAdaptive,
    testing::Values(ConfigCase{"plausible", 3, 4, 40, 60, 0, 16, 64, 1},
                    ConfigCase{"all missed, both -1", 6, 4, -1, -1, 16, 16, 64, 1},
                    ConfigCase{"delay 31", 31, 4, 40, 60, 0, 16, 64, 0},
                    ConfigCase{"window 3", 3, 3, 40, 60, 0, 16, 64, 0},
                    ConfigCase{"window 10", 3, 10, 40, 60, 0, 16, 64, 0},
                    ConfigCase{"no probes", 3, 4, 40, 60, 0, 0, 64, 0},
                    ConfigCase{"17 probes", 3, 4, 40, 60, 0, 17, 64, 0},
                    ConfigCase{"missed above sent", 3, 4, 40, 60, 5, 4, 64, 0},
                    ConfigCase{"all missed but a median", 3, 4, 40, -1, 16, 16, 64, 0},
                    ConfigCase{"p90 below the median", 3, 4, 60, 40, 0, 16, 64, 0},
                    ConfigCase{"p90 at 5000", 3, 4, 40, 5000, 0, 16, 64, 0},
                    ConfigCase{"a negative median", 3, 4, -7, 20, 0, 16, 64, 0},
                    ConfigCase{"the short form", 3, 4, 40, 60, 0, 16, 52, 0}));

TEST(NetWire, ConfigRoundTripAndWrongVersionUnderAdaptive) {
    NetConfig cfg{};
    cfg.delay = 2;
    cfg.rollback = 6;
    cfg.version = kNetVersion;
    cfg.rules = 0x00960412;
    strcpy(cfg.name, "Host");
    cfg.options = 0x4F500102;
    cfg.seed = 99;
    u8 buf[64];
    ASSERT_EQ(NetWire_EncodeConfig(cfg, buf, sizeof buf), 52);
    NetConfig out{};
    ASSERT_EQ(NetWire_DecodeConfig(buf, 52, 0, &out), 1);
    EXPECT_EQ(out.rules, 0x00960412u);
    EXPECT_STREQ(out.name, "Host");
    EXPECT_EQ(out.hasOptions, 1);
    EXPECT_EQ(out.seed, 99u);
    EXPECT_EQ(out.hasQuality, 0);
    // Short but whole enough for delay and window: taken without rules.
    ASSERT_EQ(NetWire_DecodeConfig(buf, 16, 0, &out), 1);
    EXPECT_EQ(out.hasRules, 0);
    EXPECT_EQ(NetWire_DecodeConfig(buf, 15, 0, &out), 0);
    cfg.version = 1;
    cfg.hasQuality = 1;
    cfg.quality = {40, 60, 0, 16};
    ASSERT_EQ(NetWire_EncodeConfig(cfg, buf, sizeof buf), 64);
    EXPECT_EQ(NetWire_DecodeConfig(buf, 64, 1, &out), 0);
}

// ---- Hello and its answer ----
TEST(NetWire, HelloFormsAndTheirFields) {
    NetHello h{};
    h.version = kNetVersion;
    strcpy(h.name, "Joiner");
    h.options = 0x4F500001;
    h.caps = 0x43410003;
    u8 buf[64];
    ASSERT_EQ(NetWire_EncodeHello(h, buf, sizeof buf), 40);
    NetHello out{};
    ASSERT_EQ(NetWire_DecodeHello(buf, 40, &out), 1);
    EXPECT_EQ(out.shortForm, 0);
    EXPECT_STREQ(out.name, "Joiner");
    EXPECT_EQ(out.options, 0x4F500001u);
    EXPECT_EQ(out.caps, 0x43410003u);
    // A capability word without its tag is no capability word; nor an untagged options word.
    buf[38] = 0;
    buf[34] = 0;
    ASSERT_EQ(NetWire_DecodeHello(buf, 40, &out), 1);
    EXPECT_EQ(out.hasCaps, 0);
    EXPECT_EQ(out.hasOptions, 0);
    // 36 bytes: no capability word at all.
    ASSERT_EQ(NetWire_DecodeHello(buf, 36, &out), 1);
    EXPECT_EQ(out.hasCaps, 0);
    EXPECT_EQ(NetWire_DecodeHello(buf, 11, &out), 0);

    NetHello s{};
    s.shortForm = 1;
    s.version = kNetVersion;
    s.lobbyCap = kNetLobbyCap;
    ASSERT_EQ(NetWire_EncodeHello(s, buf, sizeof buf), 16);
    ASSERT_EQ(NetWire_DecodeHello(buf, 16, &out), 1);
    EXPECT_EQ(out.shortForm, 1);
    EXPECT_EQ(out.lobbyCap, kNetLobbyCap);
    EXPECT_EQ(out.version, kNetVersion);
}

TEST(NetWire, HelloAnswerFormsAndTheirFields) {
    NetHelloAck a{};
    a.delay = 2;
    a.rollback = 6;
    a.version = kNetVersion;
    a.rules = 0x00960412;
    strcpy(a.name, "Host");
    a.options = 0x4F500100;
    a.seed = 7;
    u8 buf[64];
    ASSERT_EQ(NetWire_EncodeHelloAck(a, buf, sizeof buf), 52);
    a.hasCaps = 1;
    a.caps = 0x43410000 | kNetCapAdaptive;
    ASSERT_EQ(NetWire_EncodeHelloAck(a, buf, sizeof buf), 56);
    NetHelloAck out{};
    ASSERT_EQ(NetWire_DecodeHelloAck(buf, 56, &out), 1);
    EXPECT_EQ(out.delay, 2u);
    EXPECT_EQ(out.rollback, 6u);
    EXPECT_EQ(out.version, kNetVersion);
    EXPECT_EQ(out.rules, 0x00960412u);
    EXPECT_STREQ(out.name, "Host");
    EXPECT_EQ(out.seed, 7u);
    EXPECT_EQ(out.caps & kNetCapAdaptive, kNetCapAdaptive);
    // Each field only when the length holds it.
    ASSERT_EQ(NetWire_DecodeHelloAck(buf, 44, &out), 1);
    EXPECT_EQ(out.hasName, 1);
    EXPECT_EQ(out.hasOptions, 0);
    ASSERT_EQ(NetWire_DecodeHelloAck(buf, 20, &out), 1);
    EXPECT_EQ(out.hasRules, 0);

    NetHelloAck s{};
    s.shortForm = 1;
    s.version = kNetVersion;
    ASSERT_EQ(NetWire_EncodeHelloAck(s, buf, sizeof buf), 12);
    ASSERT_EQ(NetWire_DecodeHelloAck(buf, 12, &out), 1);
    EXPECT_EQ(out.shortForm, 1);
    EXPECT_EQ(out.version, kNetVersion);
}

struct NameCase {
    const char *what;
    Bytes raw;  // 20 bytes
    const char *want;
};
class NetNames : public testing::TestWithParam<NameCase> {};
TEST_P(NetNames, AreTerminatedAndPrintable) {
    const NameCase &c = GetParam();
    char out[kNetNameSize];
    NetWire_CleanName(c.raw.data(), out);
    EXPECT_STREQ(out, c.want) << c.what;
    EXPECT_EQ(out[19], 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, NetNames,
                         testing::Values(NameCase{"plain", Bytes{'K', 'a', 'i', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Kai"},
                                         NameCase{"twenty letters", Bytes(20, 'A'), "AAAAAAAAAAAAAAAAAAA"},
                                         NameCase{"controls and format", Bytes{'%', 'n', '\n', 0x7F, 0x1B, 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "%n???z"}));

// ---- The smaller kinds ----
TEST(NetWire, WordPacketsAndTheirShortForms) {
    u8 buf[16];
    NetWord w{};
    ASSERT_EQ(NetWire_EncodeWord(NetKind::Bye, {kNetByeApart, 0}, buf, sizeof buf), 12);
    ASSERT_EQ(NetWire_DecodeWord(NetKind::Bye, buf, 12, &w), 1);
    EXPECT_EQ(w.value, kNetByeApart);
    ASSERT_EQ(NetWire_DecodeWord(NetKind::Bye, buf, 8, &w), 1);  // header only: reason 0
    EXPECT_EQ(w.value, 0u);
    ASSERT_EQ(NetWire_EncodeWord(NetKind::Ping, {1000, 0}, buf, sizeof buf), 12);
    ASSERT_EQ(NetWire_DecodeWord(NetKind::Ping, buf, 12, &w), 1);
    EXPECT_EQ(w.value, 1001u);
    EXPECT_EQ(NetWire_DecodeWord(NetKind::Ping, buf, 11, &w), 0);
    EXPECT_EQ(NetWire_DecodeWord(NetKind::Pong, buf, 12, &w), 0);  // another kind
    ASSERT_EQ(NetWire_EncodeWord(NetKind::Arrived, {300, 1}, buf, sizeof buf), 16);
    ASSERT_EQ(NetWire_DecodeWord(NetKind::Arrived, buf, 16, &w), 1);
    EXPECT_EQ(w.second, 1u);
    EXPECT_EQ(NetWire_DecodeWord(NetKind::Arrived, buf, 15, &w), 0);
}

TEST(NetWire, LatencyAndVoiceKeyShareAKindBySize) {
    u8 buf[40];
    NetHudLatency h{};
    ASSERT_EQ(NetWire_EncodeHudLatency({5, 1, 4999}, buf, sizeof buf), 20);
    EXPECT_EQ(NetWire_DecodeHudLatency(buf, 20, &h), 1);
    EXPECT_EQ(h.rttMs, 4999u);
    EXPECT_EQ(NetWire_DecodeHudLatency(buf, 21, &h), 0);
    u8 key[kNetVoiceKeySize];
    EXPECT_EQ(NetWire_DecodeVoiceKey(buf, 20, key), 0);
    ASSERT_EQ(NetWire_EncodeHudLatency({5, 2, 5000}, buf, sizeof buf), 20);
    EXPECT_EQ(NetWire_DecodeHudLatency(buf, 20, &h), 0);
    u8 sent[kNetVoiceKeySize];
    for (int i = 0; i < kNetVoiceKeySize; i++) sent[i] = static_cast<u8>(i * 7);
    ASSERT_EQ(NetWire_EncodeVoiceKey(sent, buf, sizeof buf), 40);
    ASSERT_EQ(NetWire_DecodeVoiceKey(buf, 40, key), 1);
    EXPECT_EQ(memcmp(key, sent, sizeof key), 0);
    EXPECT_EQ(NetWire_DecodeHudLatency(buf, 40, &h), 0);
}

TEST(NetWire, FingerprintNeedsItsMark) {
    u8 buf[20];
    u64 fp = 0;
    ASSERT_EQ(NetWire_EncodeFprint(0xFEEDFACECAFEBEEFull, buf, sizeof buf), 20);
    ASSERT_EQ(NetWire_DecodeFprint(buf, 20, &fp), 1);
    EXPECT_EQ(fp, 0xFEEDFACECAFEBEEFull);
    EXPECT_EQ(NetWire_DecodeFprint(buf, 19, &fp), 0);
    buf[8] ^= 1;
    EXPECT_EQ(NetWire_DecodeFprint(buf, 20, &fp), 0);
}

TEST(NetWire, ChatLengthMustFitThePacketAndTheLimit) {
    NetChat c{};
    c.seq = 4;
    c.length = 5;
    memcpy(c.text, "hello", 5);
    u8 buf[16 + 161];
    ASSERT_EQ(NetWire_EncodeChat(c, buf, sizeof buf), 21);
    NetChat out{};
    ASSERT_EQ(NetWire_DecodeChat(buf, 21, &out), 1);
    EXPECT_STREQ(out.text, "hello");
    EXPECT_EQ(NetWire_DecodeChat(buf, 20, &out), 0);  // the text runs past the end
    Bytes big = Packet(NetKind::Chat, 16 + 161);
    Put32(big, 12, 161);
    EXPECT_EQ(NetWire_DecodeChat(big.data(), static_cast<int>(big.size()), &out), 0);
}

TEST(NetWire, SpectatorPacketsRoundTrip) {
    u8 buf[kNetDatagramMax];
    NetSpecHello h{kNetSpecVersion, kNetVersion, kNetFpMark, 0x1122334455667788ull, "Watcher", 1};
    ASSERT_EQ(NetWire_EncodeSpecHello(h, buf, sizeof buf), 52);
    NetSpecHello ho{};
    ASSERT_EQ(NetWire_DecodeSpecHello(buf, 52, &ho), 1);
    EXPECT_EQ(ho.fp, h.fp);
    EXPECT_STREQ(ho.name, "Watcher");
    EXPECT_EQ(ho.probe, 1u);
    EXPECT_EQ(NetWire_DecodeSpecHello(buf, 51, &ho), 0);

    NetSpecSetup s{kNetVersion, 3, 0x00640300, 42, {0x4F500001, 0x4F500002}, 900, {"Left", "Right"}};
    ASSERT_EQ(NetWire_EncodeSpecSetup(s, buf, sizeof buf), 84);
    NetSpecSetup so{};
    ASSERT_EQ(NetWire_DecodeSpecSetup(buf, 84, &so), 1);
    EXPECT_EQ(so.delay, 3u);
    EXPECT_EQ(so.seed, 42u);
    EXPECT_EQ(so.options[1], 0x4F500002u);
    EXPECT_EQ(so.logTicks, 900u);
    EXPECT_STREQ(so.name[1], "Right");
    EXPECT_EQ(NetWire_DecodeSpecSetup(buf, 83, &so), 0);

    u8 payload[100];
    for (int i = 0; i < 100; i++) payload[i] = static_cast<u8>(i);
    NetSpecData d{};
    d.first = 64;
    d.ticks = 10;
    d.logTicks = 74;
    d.notes = 2;
    d.payloadLength = 100;
    d.payload = payload;
    d.note[0] = {32, 0xAAu};
    d.note[1] = {64, 0xBBu};
    int n = NetWire_EncodeSpecData(d, buf, sizeof buf);
    ASSERT_EQ(n, 32 + 100 + 24);
    NetSpecData dout{};
    ASSERT_EQ(NetWire_DecodeSpecData(buf, n, &dout), 1);
    EXPECT_EQ(memcmp(dout.payload, payload, 100), 0);
    EXPECT_EQ(dout.note[1].check, 0xBBu);
    EXPECT_EQ(NetWire_DecodeSpecData(buf, n - 1, &dout), 0);

    NetSpecAck a{500, 1};
    ASSERT_EQ(NetWire_EncodeSpecAck(a, buf, sizeof buf), 16);
    NetSpecAck ao{};
    ASSERT_EQ(NetWire_DecodeSpecAck(buf, 16, &ao), 1);
    EXPECT_EQ(ao.gap, 1u);

    NetSpecList l{2, {"One", "Two"}};
    ASSERT_EQ(NetWire_EncodeSpecList(l, buf, sizeof buf), 52);
    NetSpecList lo{};
    ASSERT_EQ(NetWire_DecodeSpecList(buf, 52, &lo), 1);
    EXPECT_STREQ(lo.name[1], "Two");
    EXPECT_EQ(NetWire_DecodeSpecList(buf, 51, &lo), 0);
}

// Counts that claim more than the packet or the limit are refused.
struct ClaimCase {
    const char *what;
    NetKind kind;
    int size;
    int at;
    u32 value;
};
class NetSpecClaims : public testing::TestWithParam<ClaimCase> {};
TEST_P(NetSpecClaims, AreRefused) {
    const ClaimCase &c = GetParam();
    Bytes b = Packet(c.kind, c.size);
    Put32(b, c.at, c.value);
    b.resize(c.size);
    NetSpecData d{};
    NetSpecList l{};
    int r = c.kind == NetKind::SpecData ? NetWire_DecodeSpecData(b.data(), c.size, &d)
                                        : NetWire_DecodeSpecList(b.data(), c.size, &l);
    EXPECT_EQ(r, 0) << c.what;
}
INSTANTIATE_TEST_SUITE_P(Cases, NetSpecClaims,
                         testing::Values(ClaimCase{"17 notes", NetKind::SpecData, 1400, 20, 17},
                                         ClaimCase{"payload over 1150", NetKind::SpecData, 1400, 24, 1151},
                                         ClaimCase{"payload past the end", NetKind::SpecData, 100, 24, 69},
                                         ClaimCase{"a payload that would wrap", NetKind::SpecData, 100, 24, 0xFFFFFFF0},
                                         ClaimCase{"seven watchers", NetKind::SpecList, 152, 8, 7},
                                         ClaimCase{"names past the end", NetKind::SpecList, 50, 8, 2}));

// No decoder reads past the length: every kind at every length up to its full size, each from an
// exact heap copy.
TEST(NetWire, NoDecoderReadsPastTheLength) {
    const std::function<int(const u8 *, int)> decoders[] = {
        [](const u8 *b, int n) { NetHello o; return NetWire_DecodeHello(b, n, &o); },
        [](const u8 *b, int n) { NetHelloAck o; return NetWire_DecodeHelloAck(b, n, &o); },
        [](const u8 *b, int n) { NetInput o; return NetWire_DecodeInput(b, n, &o); },
        [](const u8 *b, int n) { NetWord o; return NetWire_DecodeWord(NetKind::Arrived, b, n, &o); },
        [](const u8 *b, int n) { NetConfig o; return NetWire_DecodeConfig(b, n, 1, &o); },
        [](const u8 *b, int n) { NetChat o; return NetWire_DecodeChat(b, n, &o); },
        [](const u8 *b, int n) { u64 o; return NetWire_DecodeFprint(b, n, &o); },
        [](const u8 *b, int n) { NetHudLatency o; return NetWire_DecodeHudLatency(b, n, &o); },
        [](const u8 *b, int n) { u8 o[kNetVoiceKeySize]; return NetWire_DecodeVoiceKey(b, n, o); },
        [](const u8 *b, int n) { NetSpecHello o; return NetWire_DecodeSpecHello(b, n, &o); },
        [](const u8 *b, int n) { NetSpecSetup o; return NetWire_DecodeSpecSetup(b, n, &o); },
        [](const u8 *b, int n) { NetSpecData o; return NetWire_DecodeSpecData(b, n, &o); },
        [](const u8 *b, int n) { NetSpecAck o; return NetWire_DecodeSpecAck(b, n, &o); },
        [](const u8 *b, int n) { NetSpecList o; return NetWire_DecodeSpecList(b, n, &o); },
    };
    const NetKind kinds[] = {NetKind::Hello,      NetKind::HelloAck,  NetKind::Input,     NetKind::Arrived,
                             NetKind::Config,     NetKind::Chat,      NetKind::Fprint,    NetKind::HudLatency,
                             NetKind::HudLatency, NetKind::SpecHello, NetKind::SpecSetup, NetKind::SpecData,
                             NetKind::SpecAck,    NetKind::SpecList};
    for (size_t k = 0; k < std::size(kinds); k++) {
        Bytes full = Packet(kinds[k], 400);
        for (int i = 8; i < 400; i++) full[i] = static_cast<u8>(0xFF - i);
        Put32(full, 12, 3);  // counts and lengths small enough to be believed
        Put32(full, 20, 1);
        Put32(full, 24, 4);
        for (int n = 0; n <= 400; n++) {
            std::unique_ptr<u8[]> exact(new u8[n ? n : 1]);
            memcpy(exact.get(), full.data(), n);
            decoders[k](exact.get(), n);
        }
    }
}
}  // namespace
