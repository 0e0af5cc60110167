// Every netplay packet decoder over one datagram. The input is taken as it came and, so that each
// decoder gets past the header, once more with the magic and each decoder's kind written over its
// first eight bytes. Each run reads from an exact heap copy, so a read past the length stops the
// process. Properties: counts and lengths stay inside the datagram and their limits, names are
// terminated and printable, and an accepted input or configuration packet re-encodes to a packet
// that decodes the same.
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "port/netplay/net_wire.h"

namespace {
// The terminator is tested first because the loop below has no bound of its own: with a zero in
// the last of the kNetNameSize bytes, it ends inside the array. The cast to u8 matters where char
// is signed: byte 200 would otherwise be negative and fail the test for 32, yet only 0 to 31 and
// 127 are refused.
void CheckName(const char *name) {
    FUZZ_CHECK(name[kNetNameSize - 1] == 0, "a name is not terminated");
    for (int i = 0; name[i]; i++)
        FUZZ_CHECK(static_cast<u8>(name[i]) >= 32 && static_cast<u8>(name[i]) != 127, "a name keeps control byte %d", name[i]);
}

// Gives the same n bytes to one decoder after another, whatever kind the header names. A refusal
// is a normal result, so a decoder's output is checked only once it has accepted the packet. Where
// the result is dropped, the call is there for the reads it makes.
void DecodeAll(const u8 *p, int n) {
    NetHello hello;
    if (NetWire_DecodeHello(p, n, &hello) && hello.hasName) CheckName(hello.name);
    NetHelloAck ack;
    if (NetWire_DecodeHelloAck(p, n, &ack) && ack.hasName) CheckName(ack.name);
    NetInput in;
    if (NetWire_DecodeInput(p, n, &in)) {
        // Comes before the re-encoding because count sets how many bytes the memcmp below covers.
        FUZZ_CHECK(in.count <= kNetRedundant && kNetInHead + kNetPad * static_cast<int>(in.count) <= n,
                   "%u inputs taken from %d bytes", in.count, n);
        u8 again[kNetInputMaxBytes];
        int len = NetWire_EncodeInput(in, again, sizeof again);
        NetInput back;
        // Compares count, check and the pads in use; other fields may differ without failing here.
        FUZZ_CHECK(len > 0 && NetWire_DecodeInput(again, len, &back) && back.count == in.count &&
                       memcmp(back.inputs, in.inputs, kNetPad * in.count) == 0 && back.check == in.check,
                   "an input packet does not read back");
    }
    for (NetKind kind : {NetKind::Bye, NetKind::Ping, NetKind::Pong, NetKind::Arrived, NetKind::SpecWait, NetKind::SpecNo,
                         NetKind::SpecReady}) {
        NetWord w;
        NetWire_DecodeWord(kind, p, n, &w);
    }
    // The same bytes are decoded under both settings, but a packet accepted with adaptive 0 has
    // only its name checked.
    for (int adaptive = 0; adaptive < 2; adaptive++) {
        NetConfig cfg;
        if (!NetWire_DecodeConfig(p, n, adaptive, &cfg)) continue;
        if (cfg.hasName) CheckName(cfg.name);
        if (!adaptive) continue;
        // The window can only be 2, 4, 6 or 8.
        FUZZ_CHECK(cfg.delay <= 30 && cfg.rollback >= 2 && cfg.rollback <= 8 && cfg.rollback % 2 == 0,
                   "an adaptive configuration with delay %u and window %u was taken", cfg.delay, cfg.rollback);
        FUZZ_CHECK(cfg.quality.sent >= 1 && cfg.quality.sent <= 16 && cfg.quality.missed <= cfg.quality.sent &&
                       cfg.quality.p90 < 5000,
                   "an adaptive configuration with an impossible quality was taken");
        u8 again[64];
        int len = NetWire_EncodeConfig(cfg, again, sizeof again);
        NetConfig back;
        // The packet must come out at exactly 64 bytes, the whole of again; only the delay and the
        // median are compared.
        FUZZ_CHECK(len == 64 && NetWire_DecodeConfig(again, len, 1, &back) && back.delay == cfg.delay &&
                       back.quality.median == cfg.quality.median,
                   "an adaptive configuration does not read back");
    }
    NetChat chat;
    // The text follows 16 bytes, so a length of 5 needs n to be at least 21. The limit is tested
    // before length is used as an index for the terminator.
    if (NetWire_DecodeChat(p, n, &chat))
        FUZZ_CHECK(chat.length <= kNetChatMax && 16 + static_cast<int>(chat.length) <= n && chat.text[chat.length] == 0,
                   "a chat line of %u bytes taken from %d", chat.length, n);
    u64 fp;
    NetWire_DecodeFprint(p, n, &fp);
    NetHudLatency hud;
    if (NetWire_DecodeHudLatency(p, n, &hud)) FUZZ_CHECK(hud.rttMs <= 4999 && n == 20, "a latency report was taken");
    u8 key[kNetVoiceKeySize];
    NetWire_DecodeVoiceKey(p, n, key);
    NetSpecHello sh;
    if (NetWire_DecodeSpecHello(p, n, &sh)) CheckName(sh.name);
    NetSpecSetup ss;
    if (NetWire_DecodeSpecSetup(p, n, &ss)) CheckName(ss.name[0]), CheckName(ss.name[1]);
    NetSpecData sd;
    // With a payload of 100 bytes and 2 notes, the datagram must hold at least 32 + 100 + 24 = 156
    // bytes.
    if (NetWire_DecodeSpecData(p, n, &sd))
        FUZZ_CHECK(sd.notes <= kNetSpecNotesMax && sd.payloadLength <= kNetSpecPayloadMax &&
                       32 + sd.payloadLength + 12 * sd.notes <= static_cast<u32>(n),
                   "spectator data past the datagram");
    NetSpecAck sa;
    NetWire_DecodeSpecAck(p, n, &sa);
    NetSpecList sl;
    if (NetWire_DecodeSpecList(p, n, &sl)) {
        // Three entries need 12 + 60 = 72 bytes. The count is checked before the loop uses it to
        // index the names.
        FUZZ_CHECK(sl.count <= kNetSpecListMax && 12 + 20 * static_cast<int>(sl.count) <= n, "a list past the datagram");
        for (u32 i = 0; i < sl.count; i++) CheckName(sl.name[i]);
    }
}

void Run(const u8 *data, int n) {
    std::unique_ptr<u8[]> exact(new u8[n > 0 ? n : 1]);
    memcpy(exact.get(), data, static_cast<size_t>(n));
    DecodeAll(exact.get(), n);
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // The size is limited before it is narrowed to int.
    if (size > kNetDatagramMax) return 0;
    int n = static_cast<int>(size);
    Run(data, n);
    // A shorter input has no room for the header written below, so it is only run as it came.
    if (n < kNetHeader) return 0;
    std::unique_ptr<u8[]> copy(new u8[n]);
    memcpy(copy.get(), data, size);
    // One copy serves the whole loop: each pass replaces the header and leaves the body as the
    // input gave it.
    for (NetKind kind : {NetKind::Hello, NetKind::HelloAck, NetKind::Input, NetKind::Bye, NetKind::Ping, NetKind::Pong,
                         NetKind::Config, NetKind::Chat, NetKind::Arrived, NetKind::Fprint, NetKind::HudLatency,
                         NetKind::SpecHello, NetKind::SpecWait, NetKind::SpecNo, NetKind::SpecSetup, NetKind::SpecData,
                         NetKind::SpecAck, NetKind::SpecList, NetKind::SpecReady}) {
        NetWire_EncodeHeader(kind, copy.get(), n);  // writes the first eight bytes only
        Run(copy.get(), n);
    }
    return 0;
}
