// Spectators: the match log's run-length code, the spectator's use of hostile data packets, the
// host's admission and refusals against sockets played by the test, the spectator's greeting
// against a host played by the test, and a whole match on 127.0.0.1 with a host, a joiner and
// three spectators (one losing a tenth of its data, one started 2,000 ticks late, one leaving
// early with a spoiled check) whose state logs must equal the players'; and a spectator that asks
// for its session in the process and follows the match again from the start after a desync.
#include "net/net_toy_harness.h"
#include "netplay/net_watch_internal.h"
#include "port/netplay/net_chat.h"
#include "port/overlay/overlay_input.h"

using namespace toy;

namespace {
// ---- the codec ----
std::vector<u8> Records(u32 ticks, u32 changeEvery) {
    // Builds the records of a made-up match, side 0's input followed by side 1's in each. With
    // changeEvery 0 every tick is idle; otherwise the inputs hold for changeEvery ticks and then
    // move on. With 3, ticks 3 to 5 are step 1, where side 0 is idle and side 1's byte 3 is 5, and
    // ticks 6 to 8 are step 2, where side 0's byte 2 is 14 and side 1 is idle.
    std::vector<u8> log(static_cast<size_t>(ticks) * kSpecRecord);
    for (u32 t = 0; t < ticks; t++) {
        u8 *rec = &log[static_cast<size_t>(t) * kSpecRecord];
        memcpy(rec, kNetIdleInput, kNetPad);
        memcpy(rec + kNetPad, kNetIdleInput, kNetPad);
        if (changeEvery) {
            // The two sides follow different cycles, 3 steps and 2 steps, so the log holds changes
            // of one side alone as well as of both together.
            const u32 step = t / changeEvery;
            if (step % 3 != 1) rec[2] = static_cast<u8>(step * 7);            // side 0 moves
            if (step % 2 == 1) rec[kNetPad + 3] = static_cast<u8>(step * 5);  // side 1 moves
        }
    }
    return log;
}

// Encodes the whole log packet by packet and decodes it again in order.
std::vector<u8> RoundTrip(const std::vector<u8> &log, int *packets) {
    const u32 ticks = static_cast<u32>(log.size() / kSpecRecord);
    // Every packet is decoded into this one log, so each must start exactly where the one before
    // ended: its first tick is passed as next, which equals out.n as long as all went well.
    SpecLog out{};
    *packets = 0;
    for (u32 next = 0; next < ticks;) {
        u8 payload[kNetSpecPayloadMax];
        u32 encoded = 0;
        const int len = SpecCodec_Encode(&log[static_cast<size_t>(next) * kSpecRecord], ticks - next, payload,
                                         sizeof payload, &encoded);
        EXPECT_GT(encoded, 0u);
        EXPECT_LE(encoded, static_cast<u32>(kSpecTicksPerPacket));
        EXPECT_LE(len, kNetSpecPayloadMax);
        // A coder that takes no tick would leave next where it is and the loop would not end.
        if (!encoded) break;
        EXPECT_EQ(SpecCodec_Decode(payload, len, next, encoded, out), static_cast<int>(encoded));
        next += encoded;
        ++*packets;
    }
    // The records are copied out before the free, since out.rec belongs to the log.
    std::vector<u8> back(out.rec, out.rec + static_cast<size_t>(out.n) * kSpecRecord);
    SpecLog_Free(out);
    return back;
}

// The host's log of these records, appended in stretches of `step` ticks.
SpecLog HostLog(const std::vector<u8> &recs, u32 step = 1) {
    // Splits the records into one array for each side, because SpecLog_Append takes the two sides
    // apart, and appends them step ticks at a time. The step must be above 0 or the loop would not
    // advance. The caller owns the log returned and must hand it to SpecLog_Free.
    const u32 ticks = static_cast<u32>(recs.size() / kSpecRecord);
    SpecLog log{};
    std::vector<u8> side[2];
    for (int s = 0; s < 2; s++)
        for (u32 t = 0; t < ticks; t++) {
            const u8 *in = &recs[static_cast<size_t>(t) * kSpecRecord + static_cast<size_t>(s) * kNetPad];
            side[s].insert(side[s].end(), in, in + kNetPad);
        }
    using Pads = const u8(*)[kNetPad];
    for (u32 t = 0; t < ticks; t += step) {
        // The last stretch may be shorter: 2100 ticks in steps of 37 end with one of 28.
        const u32 count = std::min(step, ticks - t);
        EXPECT_TRUE(SpecLog_Reserve(log, t + count));  // growing as the host's does
        SpecLog_Append(log, reinterpret_cast<Pads>(&side[0][static_cast<size_t>(t) * kNetPad]),
                       reinterpret_cast<Pads>(&side[1][static_cast<size_t>(t) * kNetPad]), count);
    }
    return log;
}

TEST(SpecCodec, IdenticalTicksBecomeRunsAndComeBackExactly) {
    const std::vector<u8> log = Records(300, 0);
    u8 payload[kNetSpecPayloadMax];
    u32 ticks = 0;
    const int len = SpecCodec_Encode(log.data(), 300, payload, sizeof payload, &ticks);
    // One flag byte, one record of 36 bytes and three run bytes make 40.
    ASSERT_EQ(len, 40);
    EXPECT_EQ(ticks, 300u);
    // Flag 3 says that both sides follow, which a packet's first tick needs because there is
    // nothing before it to repeat.
    EXPECT_EQ(payload[0], 3);
    EXPECT_EQ(memcmp(payload + 1, log.data(), kSpecRecord), 0);
    // A run byte is 0x80 plus the number of still ticks less one, so 0xFF stands for 128 ticks.
    // The 299 ticks after the first are 128 + 128 + 43, and 43 is written as 0x80 + 42 = 0xAA.
    EXPECT_EQ(payload[37], 0xFF);
    EXPECT_EQ(payload[38], 0xFF);
    EXPECT_EQ(payload[39], 0xAA);
    int packets = 0;
    EXPECT_EQ(RoundTrip(log, &packets), log);
    EXPECT_EQ(packets, 1);
}

TEST(SpecCodec, VariedTicksSplitIntoPacketsAndComeBackExactly) {
    struct Case {
        u32 ticks, changeEvery;
        int packetsAtLeast;
    };
    // A side changing every tick costs 19 or 37 bytes a tick: 512 such ticks need many packets.
    for (const Case &c : {Case{512, 1, 10}, Case{2000, 3, 4}, Case{1300, 50, 3}}) {
        const std::vector<u8> log = Records(c.ticks, c.changeEvery);
        int packets = 0;
        EXPECT_EQ(RoundTrip(log, &packets), log) << c.ticks << " every " << c.changeEvery;
        // Only a lower bound is checked here, so that the test is about splitting and joining; the
        // exact number of packets is fixed for another log in AVariedLogCodesToFixedBytes.
        EXPECT_GE(packets, c.packetsAtLeast) << c.ticks << " every " << c.changeEvery;
    }
}

// A log whose sides change on their own beats, with still stretches longer than one run byte.
std::vector<u8> BeatLog(u32 ticks) {
    std::vector<u8> log(static_cast<size_t>(ticks) * kSpecRecord);
    for (u32 t = 0; t < ticks; t++) {
        u8 *rec = &log[static_cast<size_t>(t) * kSpecRecord];
        memcpy(rec, kNetIdleInput, kNetPad);
        memcpy(rec + kNetPad, kNetIdleInput, kNetPad);
        // These ticks keep the idle input copied above. Tick 400 is thus a change back to idle and
        // the 299 after it are still, which takes three run bytes (128 + 128 + 43).
        if (t % 700 >= 400) continue;  // 300 still ticks in every 700
        // The beats of 3, 5, 7 and 11 ticks drift against each other, so changes of one side, of
        // the other and of both all occur.
        rec[2] = static_cast<u8>(0x80 + (t / 3) % 40);
        rec[kNetPad + 3] = static_cast<u8>(0x80 - (t / 5) % 30);
        if ((t / 7) % 2) rec[0] = 0xEF;
        // At tick 11 none of the other beats turns over (11 / 3, 11 / 5 and 11 / 7 are the same as
        // for tick 10), so this byte is the one thing written differently there. A comparison that
        // stopped short of a side's end would take the tick for a still one.
        if (t % 11 == 0) rec[kNetPad + 17] = static_cast<u8>(t);  // a side's last byte alone
    }
    return log;
}

// Peers decode these bytes: a fixed log codes to the same packets at every packet size.
TEST(SpecCodec, AVariedLogCodesToFixedBytes) {
    // A round trip cannot see a change made to the coder and the decoder alike; these fixed
    // digests can. If they change, peers that still use the old bytes no longer understand the new
    // ones.
    const std::vector<u8> log = BeatLog(2100);
    const u32 ticks = static_cast<u32>(log.size() / kSpecRecord);
    struct Case {
        int cap;
        u64 digest;
        int packets;
    };
    // The room decides the split. 37 bytes hold one flag and one whole record, so each of the 2100
    // ticks takes its own packet. One byte more leaves space for a run after the record, and 757
    // packets are enough.
    const Case cases[] = {
        {kNetSpecPayloadMax, 0xB6A418930F31B267ull, 16},
        {37, 0x41C6FC9166AE453Dull, 2100},
        {38, 0x4C45F58379BD4967ull, 757},
        {75, 0x8E7574EB1DDDAE1Full, 369},
        {300, 0xAF5ABF5B98F356DDull, 66},
    };
    // Appended in stretches of 7 ticks, to show that the stretches do not alter the bytes coded
    // later.
    SpecLog hostLog = HostLog(log, 7);
    for (int host = 0; host < 2; host++)  // the coder of records, then the host's of its log
        for (const Case &c : cases) {
            // The length and the ticks go into the digest along with the bytes, so two streams
            // with the same bytes but other packet borders still differ.
            u64 h = 0xCBF29CE484222325ull;  // FNV-1a over each packet's length, ticks and bytes
            auto mix = [&](u32 v) {
                h ^= v;
                h *= 0x100000001B3ull;
            };
            int packets = 0;
            for (u32 next = 0; next < ticks; packets++) {
                // The 64 bytes past the room hold a known pattern, and the loop below finds a
                // coder that writes beyond cap even when the length it returns is within bounds.
                std::vector<u8> payload(static_cast<size_t>(c.cap) + 64, 0xA5);
                u32 encoded = 0;
                const int len = host ? SpecCodec_EncodeLog(hostLog, next, payload.data(), c.cap, &encoded)
                                     : SpecCodec_Encode(&log[static_cast<size_t>(next) * kSpecRecord], ticks - next,
                                                        payload.data(), c.cap, &encoded);
                // This has to stop the test, since a packet without ticks would repeat this loop
                // forever.
                ASSERT_GT(encoded, 0u) << c.cap;
                ASSERT_LE(len, c.cap);
                for (size_t i = static_cast<size_t>(c.cap); i < payload.size(); i++)
                    ASSERT_EQ(payload[i], 0xA5) << "written past the packet at " << c.cap;
                mix(static_cast<u32>(len));
                mix(encoded);
                for (int i = 0; i < len; i++) mix(payload[static_cast<size_t>(i)]);
                next += encoded;
            }
            EXPECT_EQ(h, c.digest) << c.cap << (host ? " (the host's coder)" : "");
            EXPECT_EQ(packets, c.packets) << c.cap;
        }
    SpecLog_Free(hostLog);
}

// The vector coder, the host's coder of its log and the plain one write the same packets,
// whatever the log and the room.
TEST(SpecCodec, BothCodersWriteTheSamePackets) {
    // The result tells whether the vector coder can be used here. Where it cannot, the loop over
    // the coders starts at 1 and just the host's coder is compared with the plain one.
    const bool hasWide = SpecCodec_UseWide(true);
    struct Shape {
        const char *what;
        u32 ticks, stillIn8, changeSide, longStill;  // still ticks in 8, sides changing (bits), 300 still in every n
    };
    const Shape shapes[] = {
        {"busy both", 700, 0, 3, 0},        {"half still", 700, 4, 3, 0},     {"side 0 only", 300, 2, 1, 0},
        {"side 1 only", 300, 2, 2, 0},      {"long stills", 2000, 3, 3, 450}, {"one tick", 1, 0, 3, 0},
        {"two ticks", 2, 0, 3, 0},          {"a block and one", 65, 1, 3, 0}, {"all still", 600, 8, 3, 0},
        {"still to the end", 200, 8, 3, 0},
    };
    const int caps[] = {37, 38, 39, 56, 74, 75, 76, 100, 300, kNetSpecPayloadMax};
    u32 seed = 131;
    // A fixed seed gives the same logs on every run. The low bits of such a generator repeat after
    // a few steps, so the lowest 8 are shifted away before the small remainders are taken. The
    // seed runs on from shape to shape, so a change to one row also alters the logs of the rows
    // after it.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const Shape &sh : shapes) {
        std::vector<u8> log(static_cast<size_t>(sh.ticks) * kSpecRecord);  // exactly the log: reads past it are caught
        for (u32 t = 0; t < sh.ticks; t++) {
            u8 *rec = &log[static_cast<size_t>(t) * kSpecRecord];
            if (t) {
                // Each tick starts as a copy of the one before, so a tick is still unless a byte
                // is altered below.
                memcpy(rec, rec - kSpecRecord, kSpecRecord);
            } else {
                memcpy(rec, kNetIdleInput, kNetPad);
                memcpy(rec + kNetPad, kNetIdleInput, kNetPad);
            }
            // With longStill 450, ticks 150 to 449 of every 450 are left still. The value must be
            // 0 or at least 300, because the subtraction is unsigned and would wrap below that.
            if (sh.longStill && t % sh.longStill >= sh.longStill - 300) continue;
            // stillIn8 of 0 leaves no tick still by this test, 4 about half of them, and 8 all of
            // them, since the remainder is at most 7.
            if (next() % 8 < sh.stillIn8) continue;
            for (int side = 0; side < 2; side++)
                if ((sh.changeSide >> side & 1) && next() % 2) {
                    // The ends of a side are picked as often as all its 16 inner bytes together,
                    // as a comparison done in pieces is most likely to miss a byte there.
                    const u32 at = next() % 3;  // the side's first, last or another byte
                    const u32 byte = at == 0 ? 0 : at == 1 ? kNetPad - 1 : 1 + next() % (kNetPad - 2);
                    // The value is 1 to 255 and so not zero, which means that the exclusive or
                    // surely changes the byte.
                    rec[side * kNetPad + byte] ^= static_cast<u8>(1 + next() % 255);
                }
        }
        SpecLog hostLog = HostLog(log, 1 + sh.ticks % 13);
        for (int cap : caps) {
            for (u32 from = 0; from < sh.ticks;) {
                const u32 count = sh.ticks - from;
                const u8 *recs = &log[static_cast<size_t>(from) * kSpecRecord];
                std::vector<u8> plain(static_cast<size_t>(cap) + 64, 0xA5);
                u32 plainTicks = 0;
                // The choice of coder is one switch for all calls of SpecCodec_Encode, so the
                // reference packet is written with it off and it is turned on again before the
                // vector coder's turn. Left off, the plain coder would be compared with itself.
                SpecCodec_UseWide(false);
                const int plainLen = SpecCodec_Encode(recs, count, plain.data(), cap, &plainTicks);
                SpecCodec_UseWide(true);
                ASSERT_GT(plainTicks, 0u);
                for (int coder = hasWide ? 0 : 1; coder < 2; coder++) {
                    const char *name = coder ? "host's" : "vector";
                    std::vector<u8> other(plain.size(), 0xA5);
                    u32 otherTicks = 0;
                    const int otherLen = coder ? SpecCodec_EncodeLog(hostLog, from, other.data(), cap, &otherTicks)
                                               : SpecCodec_Encode(recs, count, other.data(), cap, &otherTicks);
                    ASSERT_EQ(otherLen, plainLen) << name << ", " << sh.what << ", room " << cap << ", from " << from;
                    ASSERT_EQ(otherTicks, plainTicks)
                        << name << ", " << sh.what << ", room " << cap << ", from " << from;
                    ASSERT_EQ(memcmp(other.data(), plain.data(), static_cast<size_t>(otherLen)), 0)
                        << name << ", " << sh.what << ", room " << cap << ", from " << from;
                    for (size_t i = static_cast<size_t>(cap); i < other.size(); i++)
                        ASSERT_EQ(other[i], 0xA5) << name << ", " << sh.what << ": written past the room " << cap;
                }
                // All coders are asked again from the tick where the plain packet ended, so each
                // later comparison starts from the same point, and every room gives other starting
                // points within the log.
                from += plainTicks;
            }
        }
        SpecLog_Free(hostLog);
    }
}

// The sides the log keeps for each tick follow its records however they were appended, and a
// log whose kept sides are wrong is caught (and codes other bytes than its records).
TEST(SpecLog, KeptSidesFollowTheRecords) {
    u32 seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // About a third of the ticks repeat the one before whole; the rest are random in both sides.
    // The first tick has nothing to repeat and is random too.
    auto noise = [&](u32 ticks) {  // any bytes at all, in stretches that repeat
        std::vector<u8> recs(static_cast<size_t>(ticks) * kSpecRecord);
        for (u32 t = 0; t < ticks; t++) {
            u8 *rec = &recs[static_cast<size_t>(t) * kSpecRecord];
            if (t && next() % 3 == 0) {
                memcpy(rec, rec - kSpecRecord, kSpecRecord);
            } else {
                for (int i = 0; i < kSpecRecord; i++) rec[i] = static_cast<u8>(next());
            }
        }
        return recs;
    };
    // The byte holds t / 2, so it changes on every even tick from 2 on and each odd tick is still.
    auto oneByte = [](u32 ticks, int byte) {  // only one byte of the record ever changes
        std::vector<u8> recs(static_cast<size_t>(ticks) * kSpecRecord, 0x5A);
        for (u32 t = 0; t < ticks; t++)
            recs[static_cast<size_t>(t) * kSpecRecord + static_cast<size_t>(byte)] = static_cast<u8>(t / 2);
        return recs;
    };
    struct Case {
        const char *what;
        std::vector<u8> recs;
        u32 step;
        int broken;  // a tick whose kept sides are spoiled, or -1
    };
    // Bytes 15 and 16 lie on the two sides of a 16-byte border, 18 is the first of side 1 and 35
    // the last of the record. Each is the only byte to change in its row, so a comparison that
    // overlooks it gives wrong sides.
    const Case cases[] = {
        {"varied, one by one", BeatLog(2100), 1, -1},
        {"varied, in stretches", BeatLog(2100), 37, -1},
        {"any bytes", noise(3000), 64, -1},
        {"side 0's last head byte", oneByte(300, 15), 5, -1},
        {"side 0's tail", oneByte(300, 16), 5, -1},
        {"side 1's first byte", oneByte(300, kNetPad), 5, -1},
        {"side 1's tail", oneByte(300, kSpecRecord - 1), 5, -1},
        {"past the first room", noise(70000), 4096, -1},
        {"a still tick marked changed", Records(600, 3), 1, 301},
        {"a change of both sides kept as side 1's", Records(600, 3), 1, 300},
        {"a changed tick marked still", oneByte(300, 5), 1, 100},
        {"the first tick's sides", Records(600, 3), 1, 0},
    };
    for (const Case &c : cases) {
        SpecLog log = HostLog(c.recs, c.step);
        ASSERT_EQ(memcmp(log.rec, c.recs.data(), c.recs.size()), 0) << c.what;
        // Flips side 0's bit in the sides kept for one tick. In Records(600, 3) both sides change
        // at tick 300, so 3 becomes 2, side 1 alone; tick 301 is still, so 0 becomes 1. In the
        // oneByte row tick 100 goes from 1 to 0.
        if (c.broken >= 0) log.sides[c.broken] ^= 1;
        // The check returns the first tick whose kept sides do not match its records, or the log's
        // length when all of them match.
        EXPECT_EQ(SpecLog_FirstWrongSides(log), c.broken >= 0 ? static_cast<u32>(c.broken) : log.n) << c.what;
        // What the host's coder makes of it, packet by packet, against the plain coder's packets.
        bool same = true;
        for (u32 from = 0; from < log.n && same;) {
            u8 host[kNetSpecPayloadMax], plain[kNetSpecPayloadMax];
            u32 hostTicks = 0, plainTicks = 0;
            const int hostLen = SpecCodec_EncodeLog(log, from, host, sizeof host, &hostTicks);
            const int plainLen = SpecCodec_Encode(&c.recs[static_cast<size_t>(from) * kSpecRecord], log.n - from, plain,
                                                  sizeof plain, &plainTicks);
            // The first packet that differs ends the loop, which is fine for the spoiled rows:
            // their proof is the single packet made further down.
            same = hostLen == plainLen && hostTicks == plainTicks &&
                   memcmp(host, plain, static_cast<size_t>(hostLen)) == 0;
            from += plainTicks;
        }
        // A packet's first tick is always sent whole: only a spoiled later tick shows.
        if (c.broken <= 0) {
            EXPECT_TRUE(same) << c.what;
        } else {
            // The packet starts one tick before the spoiled one, so that the spoiled tick is its
            // second and its kept sides decide what is written. For 301 the packet starts at 300.
            const u32 from = static_cast<u32>(c.broken) - 1;
            u8 host[kNetSpecPayloadMax], plain[kNetSpecPayloadMax];
            u32 hostTicks = 0, plainTicks = 0;
            const int hostLen = SpecCodec_EncodeLog(log, from, host, sizeof host, &hostTicks);
            const int plainLen = SpecCodec_Encode(&c.recs[static_cast<size_t>(from) * kSpecRecord], log.n - from, plain,
                                                  sizeof plain, &plainTicks);
            EXPECT_FALSE(hostLen == plainLen && memcmp(host, plain, static_cast<size_t>(hostLen)) == 0) << c.what;
        }
        SpecLog_Free(log);
    }
    // A log begun again after a reset, and the spectator's log as packets add to it.
    SpecLog log = HostLog(noise(500), 3);
    // Setting the count to 0 empties the log but keeps its memory and the old contents. The first
    // tick appended now must not be compared with what the earlier 500 ticks left behind.
    log.n = 0;
    const std::vector<u8> again = Records(400, 2);
    using Pads = const u8(*)[kNetPad];
    // No room is reserved in this loop: 400 ticks fit in what HostLog reserved for 500.
    for (u32 t = 0; t < 400; t++) {
        const u8 *rec = &again[static_cast<size_t>(t) * kSpecRecord];
        SpecLog_Append(log, reinterpret_cast<Pads>(rec), reinterpret_cast<Pads>(rec + kNetPad));
    }
    EXPECT_EQ(SpecLog_FirstWrongSides(log), 400u);
    int packets = 0;
    SpecLog decoded{};
    for (u32 from = 0; from < log.n; packets++) {
        // A small packet, so that the log surely takes several and the decoder has to carry its
        // kept sides across their borders.
        u8 payload[300];
        u32 ticks = 0;
        const int len = SpecCodec_EncodeLog(log, from, payload, sizeof payload, &ticks);
        ASSERT_EQ(SpecCodec_Decode(payload, len, from, ticks, decoded), static_cast<int>(ticks));
        from += ticks;
    }
    EXPECT_GT(packets, 1);
    EXPECT_EQ(decoded.n, 400u);
    // The packets carry no list of sides for the log to store as it is, so this shows that the
    // decoder keeps them rightly itself, also where a packet's whole first record equals the tick
    // before it.
    EXPECT_EQ(SpecLog_FirstWrongSides(decoded), 400u);
    EXPECT_EQ(memcmp(decoded.rec, again.data(), again.size()), 0);
    SpecLog_Free(decoded);
    SpecLog_Free(log);
}

TEST(SpecCodec, HostilePayloadsAddOnlyWhatIsWhole) {
    const std::vector<u8> log = Records(4, 1);
    // A whole first record that most of the cases start from, so that what follows it is what is
    // being tested.
    u8 first[1 + kSpecRecord];
    first[0] = 3;
    memcpy(first + 1, log.data(), kSpecRecord);
    struct Case {
        const char *what;
        std::vector<u8> payload;
        u32 first, logBefore, ticks;
        int result;
        u32 logAfter;
    };
    auto with = [&](std::vector<u8> tail) {
        std::vector<u8> p(first, first + sizeof first);
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    // Flag 1 and the 18 bytes of side 0 make a record of 19 bytes; side 1 is taken over from the
    // tick before.
    std::vector<u8> side0(1, 1);
    side0.insert(side0.end(), log.begin() + kSpecRecord, log.begin() + kSpecRecord + kNetPad);
    // A result of -1 refuses a packet that does not open with a whole record, and nothing is
    // added. A fault later on keeps the ticks before it. In the row with ticks already held, the
    // packet covers 10 to 14 (one record and a run of 4) and the log has 12 ticks, so 12, 13 and
    // 14 are added: result 3, log 15.
    const Case cases[] = {
        {"a run first", {0x85}, 0, 0, 6, -1, 0},
        {"a one-side record first", {1, 0, 0}, 0, 0, 1, -1, 0},
        {"flag 0 ends", with({0, 0x81}), 0, 0, 5, 1, 1},
        {"flag 4 ends", with({4}), 0, 0, 5, 1, 1},
        {"a truncated record ends", with({1, 0xFF, 0xFF}), 0, 0, 5, 1, 1},
        {"a run stops at the packet's ticks", with({0xFF}), 0, 0, 5, 5, 5},
        {"a changed side after the first", with(side0), 0, 0, 2, 2, 2},
        {"ticks already held are skipped", with({0x83}), 10, 12, 5, 3, 15},
        {"empty", {}, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SpecLog out{};
        ASSERT_TRUE(SpecLog_Reserve(out, c.logBefore + 1));
        // Makes the log claim ticks without filling them in; the cases look at the counts alone.
        out.n = c.logBefore;
        EXPECT_EQ(SpecCodec_Decode(c.payload.data(), static_cast<int>(c.payload.size()), c.first, c.ticks, out),
                  c.result)
            << c.what;
        EXPECT_EQ(out.n, c.logAfter) << c.what;
        SpecLog_Free(out);
    }
}

// ---- a spectator taking data packets (in this process, no socket) ----
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(port));
    return a;
}

// The clock the session reads during the next test. It moves when the test adds to it, so the
// host's service does not depend on how fast the machine runs.
u64 sHostClockMs;
u64 HostClock() { return sHostClockMs; }

// The host's log taken from the input ring in stretches of any length, around the ring several
// times, with any bytes: its records are the inputs and its kept sides follow them, also when a
// new session begins the log again.
TEST(SpecHost, TheLogFollowsTheInputRingAndKeepsItsSides) {
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetSession_SetClockForTest(HostClock);
    sHostClockMs = 1000;
    u32 seed = 3;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    NetRoll &r = NetRoll_State();
    for (int session = 0; session < 2; session++) {
        NetPlay_State().mode = NetMode::Host;
        std::vector<u8> fed;  // every tick's record
        // The ring keeps an input at its tick modulo kNetRing, so going on for more than three
        // rings overwrites each place several times.
        for (u32 have = 0; have < 3 * kNetRing + 100;) {
            // Stretches are 1 to 700 ticks long. The service has to run after each of them, before
            // a later stretch writes over inputs it has not logged yet.
            const u32 step = 1 + next() % 700;
            for (u32 t = have; t < have + step; t++) {
                for (int side = 0; side < 2; side++) {
                    u8 *in = r.in[side][t % kNetRing];
                    const u32 kind = next() % 4;
                    // Kinds 0 and 1 start from the tick before, read from fed because in the ring
                    // it may lie at the far end. Kind 0 leaves a still side, kind 1 alters one
                    // byte, and 2 and 3 give random bytes. The first tick has no tick before it.
                    if (t && kind < 2) {  // as before, or with one byte changed
                        memcpy(in, &fed[static_cast<size_t>(t - 1) * kSpecRecord + static_cast<size_t>(side) * kNetPad],
                               kNetPad);
                        if (kind == 1) in[next() % kNetPad] ^= static_cast<u8>(1 + next() % 255);
                    } else {
                        for (int i = 0; i < kNetPad; i++) in[i] = static_cast<u8>(next());
                    }
                }
                // Both sides are added in the order of a log record, which lets the whole log be
                // compared with fed at once. It also makes this tick available to the next one as
                // its model.
                fed.insert(fed.end(), r.in[0][t % kNetRing], r.in[0][t % kNetRing] + kNetPad);
                fed.insert(fed.end(), r.in[1][t % kNetRing], r.in[1][t % kNetRing] + kNetPad);
            }
            have += step;
            // The counts are raised after the inputs are in the ring, for both sides alike, as a
            // log record needs the input of both.
            r.have[0] = r.have[1] = have;
            sHostClockMs += 20;
            NetSpec_PlayerService();
            ASSERT_EQ(NetSpec_Log().n, have) << "session " << session;
        }
        const SpecLog &log = NetSpec_Log();
        EXPECT_EQ(memcmp(log.rec, fed.data(), fed.size()), 0) << "session " << session;
        EXPECT_EQ(SpecLog_FirstWrongSides(log), log.n) << "session " << session;
        NetSession_ResetForTest();  // the next session's log begins again over this one
        r.have[0] = r.have[1] = 0;
    }
    NetSession_SetClockForTest(nullptr);
    NetPlay_ResetForTest();
}

TEST(SpecData, OnlyWholePacketsFromTheHostGrowTheLog) {
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetPlay &p = NetPlay_State();
    p.mode = NetMode::Spectator;
    p.specSetup = 1;
    NetSpec_SetHostForTest(Loopback(40001));
    const std::vector<u8> log = Records(300, 0);
    u8 payload[kNetSpecPayloadMax];
    u32 ticks = 0;
    const int len = SpecCodec_Encode(log.data(), 300, payload, sizeof payload, &ticks);
    // Builds a data packet as the host would send it. cut takes bytes off the end after coding, so
    // the length written in the packet then promises more than the datagram holds. All packets
    // claim the same 300 ticks.
    auto packet = [&](u32 first, const u8 *pl, int plLen, int cut) {
        NetSpecData d{};
        d.first = first;
        d.ticks = ticks;
        d.logTicks = 300;
        d.payloadLength = static_cast<u32>(plLen);
        d.payload = pl;
        std::vector<u8> buf(kNetDatagramMax);
        const int n = NetWire_EncodeSpecData(d, buf.data(), static_cast<int>(buf.size()));
        buf.resize(static_cast<size_t>(n - cut));
        return buf;
    };
    // Two runs of 128 ticks with no record before them to repeat.
    const u8 run[] = {0xFF, 0xFF};
    struct Case {
        const char *what;
        std::vector<u8> pkt;
        int fromPort;
        u32 logAfter;
    };
    // The rows share one log and their order matters: the refused packets come while it is empty,
    // so a single tick let in would show. The packet ahead of the log starts at tick 5, and taking
    // it would leave ticks 0 to 4 missing. The repeated packet shows that ticks already held are
    // not added twice.
    const Case cases[] = {
        {"a run first", packet(0, run, 2, 0), 40001, 0},
        {"a payload longer than the datagram", packet(0, payload, len, 1), 40001, 0},
        {"a stranger's packet", packet(0, payload, len, 0), 40002, 0},
        {"ahead of the log", packet(5, payload, len, 0), 40001, 0},
        {"the host's packet", packet(0, payload, len, 0), 40001, 300},
        {"the same again", packet(0, payload, len, 0), 40001, 300},
    };
    for (const Case &c : cases) {
        NetSpec_Handle(c.pkt.data(), static_cast<int>(c.pkt.size()), Loopback(c.fromPort));
        EXPECT_EQ(NetSpec_Log().n, c.logAfter) << c.what;
    }
    ASSERT_EQ(NetSpec_Log().n, 300u);
    EXPECT_EQ(memcmp(NetSpec_Log().rec, log.data(), log.size()), 0);
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
}

// ---- the host's admission, against sockets played by the test ----
u32 sHostMs;
int SpecHostBody() {
    Port_NetActive();
    fprintf(stderr, "host playing\n");
    // The time is counted from the start of play, not from the start of the process, so waiting
    // for a joiner does not use it up. With sHostMs 0 no tick is run.
    const u64 until = NetSession_NowMs() + sHostMs;
    for (u32 tick = 1; NetSession_NowMs() < until; tick++) {
        Port_NetBeginTick(tick);
        Step(tick);
        usleep(1000);
    }
    return 0;
}

NetSpecHello GoodHello() {
    NetSpecHello h{};
    h.specVersion = kNetSpecVersion;
    h.version = kNetVersion;
    // The fingerprint is the one every toy child is given through kFprintSwitch, so the host takes
    // this watcher's data for its own. The name ends in a control byte on purpose, for the check
    // of the host's messages.
    h.fpMark = kNetFpMark;
    h.fp = kFprint;
    snprintf(h.name, sizeof h.name, "Eve\x01");
    return h;
}

// Sends a hello (cut to `size` bytes when above 0) and returns the kind answered and its word.
NetKind Ask(Peer &s, const NetSpecHello &h, u32 *word, int size = 0, u8 *answer = nullptr) {
    u8 buf[kNetDatagramMax];
    int n = NetWire_EncodeSpecHello(h, buf, sizeof buf);
    if (size > 0) n = size;
    // A datagram may be lost or arrive before the child has opened its socket, so the hello is
    // sent again up to 20 times. Each round listens until 100 ms pass without a packet.
    for (int round = 0; round < 20; round++) {
        s.Send(buf, n);
        NetKind kind;
        u8 in[kNetDatagramMax];
        for (int got; (got = s.Recv(in, sizeof in, &kind, 100)) > 0;) {
            // A peer that was admitted is also sent match data, and other kinds may be waiting in
            // its socket too; none of them is an answer to the hello.
            if (NetWire_Class(kind) != NetClass::Spectator || kind == NetKind::SpecData) continue;
            NetWord w{};
            *word = NetWire_DecodeWord(kind, in, got, &w) ? w.value : 0;
            // The whole datagram is copied, so the caller's buffer must hold kNetDatagramMax
            // bytes.
            if (answer) memcpy(answer, in, static_cast<size_t>(got));
            return kind;
        }
    }
    return NetKind::Hello;  // no answer
}

TEST(SpecHost, AdmitsSixWatchersAndRefusesTheRest) {
    // Has to be set before Start, because the forked child works on its own copy of the variable.
    sHostMs = 4000;
    const int port = FreePort();
    Child host = Start("spec_admit", SpecHostBody,
                       {"QOR_NET_SESSION=1", "QOR_NET_HOST=" + std::to_string(port), "QOR_NET_NAME=Hana"});
    Peer first(port);
    u32 word = 0;
    struct Refusal {
        const char *what;
        NetSpecHello hello;
        int size;
        NetKind kind;
        u32 word;
    };
    NetSpecHello otherData = GoodHello(), otherVersion = GoodHello(), asking = GoodHello();
    // One bit is enough to make the fingerprint another one.
    otherData.fp ^= 1;
    otherVersion.specVersion = 2;
    // With probe set the hello asks whether watching is possible and is answered with a ready or a
    // refusal, not with the match's set-up.
    asking.probe = 1;
    // Before the joiner came: refusals first, then the wait.
    const Refusal before[] = {
        {"other game data", otherData, 0, NetKind::SpecNo, 2},
        {"another spectator version", otherVersion, 0, NetKind::SpecNo, 1},
        {"too short", GoodHello(), 40, NetKind::SpecNo, 1},
        {"the match has not begun", GoodHello(), 0, NetKind::SpecWait, 1},
        {"asking before the match", asking, 0, NetKind::SpecWait, 1},
    };
    for (const Refusal &r : before) {
        EXPECT_EQ(Ask(first, r.hello, &word, r.size), r.kind) << r.what;
        EXPECT_EQ(word, r.word) << r.what;
    }
    Peer joiner(port);
    ASSERT_TRUE(joiner.Connect());
    ASSERT_TRUE(WaitFor(host, "host playing", 5000));
    // Six take the six slots; the first's set-up carries the match.
    std::vector<std::unique_ptr<Peer>> watchers;
    for (int i = 0; i < kSpecMax; i++) {
        // Peer cannot be copied and closes its socket when destroyed, so the vector holds
        // pointers. Each watcher keeps its own socket, and with it its own address, until the test
        // ends.
        watchers.push_back(std::make_unique<Peer>(port));
        u8 answer[kNetDatagramMax];
        ASSERT_EQ(Ask(*watchers.back(), GoodHello(), &word, 0, answer), NetKind::SpecSetup) << i;
        NetSpecSetup s;
        ASSERT_TRUE(NetWire_DecodeSpecSetup(answer, 84, &s));
        EXPECT_EQ(s.version, kNetVersion);
        EXPECT_STREQ(s.name[0], "Hana");
        EXPECT_STREQ(s.name[1], "Peer");
    }
    Peer seventh(port);
    // Reason 3 is a full match. It is given to a real hello and, below, to one that merely asks.
    EXPECT_EQ(Ask(seventh, GoodHello(), &word), NetKind::SpecNo);
    EXPECT_EQ(word, 3u);
    EXPECT_EQ(Ask(seventh, asking, &word), NetKind::SpecNo);
    EXPECT_EQ(word, 3u);
    // The match is still full here, but this peer already has one of the six slots and so is told
    // that it may watch.
    EXPECT_EQ(Ask(*watchers[2], asking, &word), NetKind::SpecReady);
    // One leaves: the seventh gets its slot.
    u8 bye[kNetHeader];
    watchers[0]->Send(bye, NetWire_EncodeHeader(NetKind::SpecBye, bye, sizeof bye));
    // Ask returns the first answer it gets, so the host needs time to free the slot first; a hello
    // handled too early would bring back the refusal.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Ask(seventh, GoodHello(), &word), NetKind::SpecSetup);
    Ended e = Finish(host);
    EXPECT_EQ(e.status, 0) << e.err;
    // The name is data: its control byte shows as '?'.
    EXPECT_TRUE(Has(e, "qor: net: spectator 1 (Eve?) is watching from blank 0 of ")) << e.err;
    EXPECT_TRUE(Has(e, "qor: net: spectator 1 (Eve?) left\n")) << e.err;
}

struct RoleRefusal {
    const char *what;
    std::vector<std::string> env;  // the port goes after the last one
    bool dialsOut;                 // a joiner: the test learns its port from QOR_NET_LOCALPORT
    u32 reason;
};
class SpecRoleRefusal : public ::testing::TestWithParam<RoleRefusal> {};

TEST_P(SpecRoleRefusal, TheHelloIsRefusedWithItsReason) {
    const RoleRefusal &c = GetParam();
    // Set before the fork. These children have no partner to play with and are stopped by the
    // test, so they need no playing time.
    sHostMs = 0;
    const int port = FreePort();
    std::vector<std::string> env = c.env;
    if (c.dialsOut) {
        // The address dialled is a free port where nobody answers, so the child stays a joiner
        // that is still trying while the test sends its hello to the child's own port.
        env.push_back("QOR_NET_JOIN=127.0.0.1:" + std::to_string(FreePort()));
        env.push_back("QOR_NET_LOCALPORT=" + std::to_string(port));
    } else {
        env.push_back("QOR_NET_HOST=" + std::to_string(port));
    }
    Child child = Start(std::string("spec_refuse_") + std::to_string(c.reason), SpecHostBody, env);
    Peer s(port);
    u32 word = 0;
    EXPECT_EQ(Ask(s, GoodHello(), &word), NetKind::SpecNo) << c.what;
    EXPECT_EQ(word, c.reason) << c.what;
    // The child is still waiting for its partner and would not end by itself. Finish then collects
    // it, and its status is of no interest.
    kill(child.pid, SIGKILL);
    Finish(child);
}
INSTANTIATE_TEST_SUITE_P(
    Roles, SpecRoleRefusal,
    ::testing::Values(RoleRefusal{"spectators off", {"QOR_NET_SESSION=1", "QOR_NET_SPECTATORS=0"}, false, 4},
                      RoleRefusal{"not a session", {}, false, 5},
                      RoleRefusal{"the joiner", {"QOR_NET_SESSION=1"}, true, 6}));

// ---- the spectator's greeting, against a host played by the test ----
int SpecGreetBody() {
    Port_NetActive();
    // A spectator that is refused must end inside Port_NetActive with status 0, so the greeting
    // test expects this line to be missing from the child's output.
    fprintf(stderr, "set up\n");
    return 0;
}

// The host's answers and the message the spectator must end with. The reason is sent with SpecNo;
// a SpecWait carries 1 and a SpecBye is a bare header. Reasons 0 and 9 both lead to the message
// about versions, so a number the spectator has no text for is explained that way.
struct GreetCase {
    std::vector<NetKind> answers;  // sent in turn, one per hello heard
    u32 reason;
    const char *text;
};
class SpecGreeting : public ::testing::TestWithParam<GreetCase> {};

TEST_P(SpecGreeting, EndsWithTheHostsAnswer) {
    const GreetCase &c = GetParam();
    // Port 0 lets the system pick a free port, which getsockname then reads for the child's
    // environment. The target port is 0 as well, since the child's address is not known before its
    // first hello.
    Peer host(0);
    sockaddr_in own{};
    socklen_t len = sizeof own;
    getsockname(host.fd, reinterpret_cast<sockaddr *>(&own), &len);
    Child child = Start("spec_greet", SpecGreetBody,
                        {"QOR_NET_SESSION=1", "QOR_NET_NAME=Watcher",
                         "QOR_NET_SPECTATE=127.0.0.1:" + std::to_string(ntohs(own.sin_port))});
    size_t next = 0;
    u8 buf[kNetDatagramMax];
    NetKind kind;
    // An answer is sent for each hello heard, so a row with two waits needs the spectator to greet
    // three times. At 50 ms a round the loop gives up after about 5 seconds.
    for (int round = 0; round < 100 && next < c.answers.size(); round++) {
        sockaddr_in from{};
        const int n = host.Recv(buf, sizeof buf, &kind, 50, &from);
        if (n <= 0 || kind != NetKind::SpecHello) continue;
        NetSpecHello h;
        ASSERT_TRUE(NetWire_DecodeSpecHello(buf, n, &h));
        EXPECT_EQ(h.specVersion, kNetSpecVersion);
        EXPECT_EQ(h.version, kNetVersion);
        EXPECT_EQ(h.fpMark, kNetFpMark);
        EXPECT_EQ(h.fp, kFprint);
        EXPECT_STREQ(h.name, "Watcher");
        EXPECT_EQ(h.probe, 0u);
        // The sender's address is where the answer has to go; the spectator picked its port
        // itself.
        host.to = from;
        u8 out[16];
        const NetKind a = c.answers[next++];
        if (a == NetKind::SpecBye) host.Send(out, NetWire_EncodeHeader(a, out, sizeof out));
        else host.Send(out, NetWire_EncodeWord(a, {a == NetKind::SpecNo ? c.reason : 1, 0}, out, sizeof out));
    }
    Ended e = Finish(child);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(Has(e, std::string("qor: net: spectating: ") + c.text + "\n")) << e.err;
    EXPECT_FALSE(Has(e, "set up\n")) << e.err;
}
INSTANTIATE_TEST_SUITE_P(
    Answers, SpecGreeting,
    ::testing::Values(
        GreetCase{{NetKind::SpecNo},
                  2,
                  "The host's game data are not the same as yours (a modified disc image or mods on one side): you "
                  "cannot watch this match."},
        GreetCase{{NetKind::SpecNo}, 4, "The host does not let anyone watch its matches."},
        GreetCase{{NetKind::SpecNo},
                  6,
                  "That is the address of the player who joined, not of the host: spectators connect to the host."},
        GreetCase{{NetKind::SpecNo},
                  0,
                  "The host's game is a different version: watching needs the same release as the host's."},
        GreetCase{{NetKind::SpecNo},
                  9,
                  "The host's game is a different version: watching needs the same release as the host's."},
        GreetCase{{NetKind::SpecWait, NetKind::SpecWait, NetKind::SpecNo},
                  3,
                  "This match already has as many spectators as it can take (6)."},
        GreetCase{{NetKind::SpecWait, NetKind::SpecBye}, 0, "The match has ended."}));

TEST(SpecGreetingWait, ShowsWhyItWaits) {
    Peer host(0);
    sockaddr_in own{};
    socklen_t len = sizeof own;
    getsockname(host.fd, reinterpret_cast<sockaddr *>(&own), &len);
    Child child = Start("spec_wait", SpecGreetBody,
                        {"QOR_NET_SESSION=1", "QOR_NET_SPECTATE=127.0.0.1:" + std::to_string(ntohs(own.sin_port))});
    u8 buf[kNetDatagramMax];
    NetKind kind;
    sockaddr_in from{};
    // Stops at the first hello and keeps its sender in from.
    for (int round = 0; round < 100; round++)
        if (host.Recv(buf, sizeof buf, &kind, 50, &from) > 0 && kind == NetKind::SpecHello) break;
    host.to = from;
    host.Send(buf, NetWire_EncodeWord(NetKind::SpecWait, {1, 0}, buf, sizeof buf));
    EXPECT_TRUE(WaitFor(child, "qor: net: spectating: The host's match has not begun yet. Waiting for it...\n", 5000));
    // No match will ever begin here, so the child would go on waiting.
    kill(child.pid, SIGKILL);
    Finish(child);
}

// ---- a whole match: host, joiner and three spectators ----
constexpr u32 kMatchTicks = 3000;
// 200 ticks fewer than the players run, so the players' logs cover each tick a spectator plays.
constexpr u32 kSpecTicks = 2800;
// The tick after which each copy reports its arrival with Port_NetArrived. The logs are compared
// from this tick on.
constexpr u32 kArriveAt = 100;
constexpr u32 kLateAt = 2000;
constexpr u32 kLeaveAt = 1500;
// One millisecond a tick, so 3000 ticks take a few seconds and not the 50 they would need at about
// 16.7 ms each.
constexpr useconds_t kPaceUs = 1000;

void Chats(const char *who) {
    // Writes the chat as each side sees it, for the test to count. The flag at the end is 1 for a
    // line of one's own. The test expects the word chat just once in the joiner's output, so no
    // other message there may contain it.
    for (int i = 0; i < PortChat_Count(); i++) {
        PortChatLine l{};
        if (PortChat_Line(i, &l)) fprintf(stderr, "%s chat %s: %s (%d)\n", who, l.sender, l.text, l.mine);
    }
}

int PlayerBody() {
    Port_NetActive();
    const bool host = NetPlay_State().mode == NetMode::Host;
    *State() = 1;
    FILE *log = fopen("toy_state.txt", "w");
    for (u32 tick = 1; tick <= kMatchTicks; tick++) {
        Port_NetBeginTick(tick);
        Step(tick);
        // Ticks run again after a wrong guess are logged again. LogByTick keeps the last line of a
        // tick, which is the one with the true inputs.
        LogState(log, tick);
        if (tick == kArriveAt) Port_NetArrived();
        // Sent once, at tick 200: without the resim test a re-run of that tick would say it again.
        // The spaces around it are to be trimmed, as the test looks for a plain hi.
        if (!Port_NetResim() && host && tick == kArriveAt + 100) TOY_CHECK(PortChat_Say("  hi  ") == 1);
        // The test waits for this line before it starts the late spectator, so the text must stay
        // the same in both places.
        if (!Port_NetResim() && tick == kLateAt) {
            fprintf(stderr, "toy at blank %u\n", tick);
            fflush(stderr);
        }
        usleep(kPaceUs);
    }
    // Serve the other copies' last ticks (the spectators need none past their 4,000th).
    const u64 until = NetSession_NowMs() + 3000;
    while (NetSession_NowMs() < until) {
        NetSession_SendInputs();
        NetSession_Receive();
        NetSession_IdleWait(2);
    }
    Chats(host ? "host" : "joiner");
    if (log) fclose(log);
    return 0;
}

int SpectatorBody() {
    Port_NetActive();
    *State() = 1;
    FILE *log = fopen("toy_state.txt", "w");
    for (u32 tick = 1; tick <= kSpecTicks; tick++) {
        Port_NetBeginTick(tick);
        Step(tick);
        LogState(log, tick);
        if (tick == kArriveAt) Port_NetArrived();
        // While catching up the sleep is left out. At one tick a millisecond a late spectator
        // would run no faster than the host and stay about 2,000 ticks behind.
        if (!Port_NetSpecSkip()) usleep(kPaceUs);
    }
    fprintf(stderr, "spectator done\n");
    if (log) fclose(log);
    return 0;
}

TEST(SpecMatch, SpectatorsFollowThePlayersGameExactly) {
    const int port = FreePort();
    const std::string target = "QOR_NET_SPECTATE=127.0.0.1:" + std::to_string(port);
    auto env = [&](std::vector<std::string> own) {
        own.push_back("QOR_NET_SESSION=1");
        own.push_back("QOR_NET_ROLLBACK=6");
        return own;
    };
    Child host =
        Start("spec_match_host", PlayerBody, env({"QOR_NET_HOST=" + std::to_string(port), "QOR_NET_NAME=Host"}));
    Child joiner = Start("spec_match_joiner", PlayerBody,
                         env({"QOR_NET_JOIN=127.0.0.1:" + std::to_string(port), "QOR_NET_NAME=Joiner"}));
    Child lossy = Start("spec_match_lossy", SpectatorBody, env({target, "QOR_NET_NAME=Lossy", "QOR_NET_LOSS=10"}));
    // Just the check of blank 1024 is spoiled, not the game, so the difference is reported while
    // the leaver's state log still has to equal the host's up to blank 1499.
    Child leaver = Start("spec_match_leaver", SpectatorBody,
                         env({target, "QOR_NET_NAME=Leaver", "QOR_TEST_SPEC_APART=1024",
                              "QOR_SPEC_LEAVE=" + std::to_string(kLeaveAt), "QOR_SPEC_VIEWS=400:1 x 800:2"}));
    ASSERT_TRUE(WaitFor(host, "toy at blank 2000", 80000));
    Child late = Start("spec_match_late", SpectatorBody, env({target, "QOR_NET_NAME=Late"}));
    Ended l = Finish(late), s = Finish(lossy), v = Finish(leaver), j = Finish(joiner), h = Finish(host);
    for (const Ended *e : {&h, &j, &s, &l, &v}) ASSERT_EQ(e->status, 0) << e->err;
    auto hostLog = LogByTick(StateLogPath(host)), joinerLog = LogByTick(StateLogPath(joiner));
    auto lossyLog = LogByTick(StateLogPath(lossy)), lateLog = LogByTick(StateLogPath(late));
    auto leaverLog = LogByTick(StateLogPath(leaver));
    // One entry for each tick from 1 to 2800 shows that no tick was skipped, not even by the
    // spectator that loses data or the one that starts late.
    ASSERT_EQ(lossyLog.size(), kSpecTicks);
    ASSERT_EQ(lateLog.size(), kSpecTicks);
    // The spectator leaves at blank 1500, so the 1499 ticks before it must be there; whether 1500
    // itself was logged is left open.
    ASSERT_GE(leaverLog.size(), kLeaveAt - 1);
    // Reading a missing tick from a map gives an empty string, and two empty strings would be
    // equal. The sizes checked above rule that out for the lossy and the late log, so a gap in the
    // host's or the joiner's log fails here.
    for (u32 t = kArriveAt; t <= kSpecTicks; t++) {
        ASSERT_EQ(hostLog[t], joinerLog[t]) << "blank " << t;
        ASSERT_EQ(lossyLog[t], hostLog[t]) << "blank " << t;
        ASSERT_EQ(lateLog[t], hostLog[t]) << "blank " << t;
        if (t < kLeaveAt) {
            ASSERT_EQ(leaverLog[t], hostLog[t]) << "blank " << t;
        }
    }
    // The host saw three watchers; the joiner heard of them.
    for (const char *name : {"Lossy", "Leaver", "Late"})
        EXPECT_TRUE(Has(h, std::string(" (") + name + ") is watching from blank 0 of ")) << h.err;
    EXPECT_TRUE(Has(h, "(Leaver) left\n")) << h.err;
    EXPECT_TRUE(Has(j, " watching this match, the first ")) << j.err;
    // Each spectator met the match at the character select and compared checks without a difference.
    for (const Ended *e : {&s, &l}) {
        // Arrival is reported at the end of tick 100, so the message names the blank after it.
        EXPECT_TRUE(Has(*e, "qor: net: spectating: at the character select (blank 101)")) << e->err;
        EXPECT_FALSE(Has(*e, "differs")) << e->err;
    }
    EXPECT_TRUE(Has(l, "blanks behind the host at blank ")) << l.err;
    EXPECT_TRUE(Has(l, ": catching up without picture\n")) << l.err;
    EXPECT_TRUE(Has(l, "qor: net: spectating: caught up at blank ")) << l.err;
    EXPECT_TRUE(Has(v, "qor: net: spectating: this game differs from the host's at blank 1024 ")) << v.err;
    EXPECT_TRUE(Has(v, "qor: net: spectating: view 1 from blank 400\n")) << v.err;
    EXPECT_TRUE(Has(v, "qor: net: spectating: view 2 from blank 800\n")) << v.err;
    EXPECT_TRUE(Has(v, "qor: net: spectating: leaving at blank 1500 (QOR_SPEC_LEAVE)\n")) << v.err;
    EXPECT_TRUE(Has(v, "qor: net: spectating: stopped watching at blank 1500\n")) << v.err;
    // The host's line went over once and shows once on each side.
    EXPECT_TRUE(Has(h, "host chat Host: hi (1)\n")) << h.err;
    EXPECT_TRUE(Has(j, "joiner chat Host: hi (0)\n")) << j.err;
    // The first and the last place of the word are the same, so the line is shown once.
    EXPECT_EQ(j.err.find("chat"), j.err.rfind("chat")) << j.err;
}

// ---- a desync followed by watching the match again from the start ----
constexpr u32 kApartAt = 512;

// Sends the notices meant for the screen to standard error, with a prefix that lets the test tell
// them from log lines.
void PrintNotice(const char *text) { fprintf(stderr, "notice: %s\n", text); }

// A spectator in a game that asks for its session itself, as the menus do: the first blank keeps
// the boot state, the session test asks to watch at blank 2 and the match's ticks count from the
// game's start over (the counter lives in the game heap, so a restore takes it back too).
int InProcessSpectatorBody() {
    Port_UiSetNoticeSinkForTest(PrintNotice);
    // The counter lies right behind the 8-byte state word, which starts the game heap.
    u32 *ticks = Port_Ptr<u32>(kPortHeapBase + sizeof(u64));
    *State() = 1;
    *ticks = 0;
    FILE *log = fopen("toy_state.txt", "w");
    for (u32 blank = 1; blank <= kSpecTicks; blank++) {
        Port_SessionPoll();
        Port_LobbyAuto();
        // Without a session the blank just passes and the tick counter stays, so the match's first
        // tick is 1 however many blanks went by before.
        if (!Port_NetSession()) {
            usleep(kPaceUs);
            continue;
        }
        const u32 tick = ++*ticks;
        Port_NetBeginTick(tick);
        Step(tick);
        LogState(log, tick);
        if (tick == kArriveAt) Port_NetArrived();
        if (!Port_NetSpecSkip()) usleep(kPaceUs);
    }
    // Prints the match's counter and not the loop's, as the test wants to see that the match
    // itself reached tick 2800.
    fprintf(stderr, "spectator done at blank %u\n", *ticks);
    if (log) fclose(log);
    return 0;
}

struct RejoinCase {
    // Used for the children's folders and as the end of the test's name, so it may hold letters,
    // digits and underscores only.
    const char *name;
    bool noResync;  // QOR_SPEC_NORESYNC: the spectator keeps watching what it has
};
class SpecRejoin : public ::testing::TestWithParam<RejoinCase> {};

// The spectator's check of blank 512 is spoiled: it leaves, is back at the state it asked from,
// asks for the same match again and watches it from the start; the second difference (the check
// is spoiled again) keeps it watching, since one rejoin is allowed. Either way its game is the
// players'.
TEST_P(SpecRejoin, ADesyncIsFollowedFromTheStartOnce) {
    const bool again = !GetParam().noResync;
    const int port = FreePort();
    const std::string p = std::to_string(port);
    auto env = [&](std::vector<std::string> own) {
        own.push_back("QOR_NET_SESSION=1");
        own.push_back("QOR_NET_ROLLBACK=6");
        return own;
    };
    Child host = Start(std::string("spec_rejoin_host_") + GetParam().name, PlayerBody,
                       env({"QOR_NET_HOST=" + p, "QOR_NET_NAME=Host"}));
    Child joiner = Start(std::string("spec_rejoin_joiner_") + GetParam().name, PlayerBody,
                         env({"QOR_NET_JOIN=127.0.0.1:" + p, "QOR_NET_NAME=Joiner"}));
    // The watcher is not given QOR_NET_SESSION or QOR_NET_SPECTATE like the other spectators:
    // QOR_SESSION_TEST names the host and, as its last number, the blank at which to ask.
    std::vector<std::string> own = {"QOR_SESSION_TEST=3:127.0.0.1:" + p + ":2", "QOR_NET_NAME=Watcher",
                                    "QOR_NET_ROLLBACK=6", "QOR_TEST_SPEC_APART=" + std::to_string(kApartAt)};
    if (!again) own.push_back("QOR_SPEC_NORESYNC=1");
    Child watcher = Start(std::string("spec_rejoin_watcher_") + GetParam().name, InProcessSpectatorBody, own);
    Ended w = Finish(watcher), j = Finish(joiner), h = Finish(host);
    for (const Ended *e : {&h, &j, &w}) ASSERT_EQ(e->status, 0) << e->err;
    // Counts how often a text occurs, since what matters here is that a thing happened once or
    // twice and not merely that it happened.
    const auto count = [](const Ended &e, const std::string &what) {
        size_t n = 0;
        for (size_t at = e.err.find(what); at != std::string::npos; at = e.err.find(what, at + 1)) n++;
        return n;
    };
    // With a rejoin there are two sessions, two reported differences, one restart and one leaving;
    // without it one session, one difference and neither of the others. The counts below are
    // therefore either this number or one less.
    const size_t sessions = again ? 2 : 1;
    EXPECT_EQ(count(w, "qor: net: a session in this process (memory card net_session/"), sessions) << w.err;
    EXPECT_EQ(count(w, "qor: net: spectating: this game differs from the host's at blank 512 "), sessions) << w.err;
    EXPECT_EQ(count(w, "qor: net: spectating: following the match again from the start\n"), sessions - 1) << w.err;
    const std::string desync = "notice: Spectating: this screen no longer shows the players' fight (desync). ";
    EXPECT_EQ(count(w, desync + "Following the match again from the start...\n"), sessions - 1) << w.err;
    // Expected once in both rows: it belongs to the difference after which the spectator stays,
    // which is the second one with a rejoin and the first one without.
    EXPECT_EQ(count(w, desync + "The players' match is not affected.\n"), 1u) << w.err;
    // Leaving to watch again says nothing of the match's end.
    EXPECT_FALSE(Has(w, "notice: The players' match has ended.")) << w.err;
    // These totals are expected for a session that is left for another one. The last session runs
    // to the end of the body and is not left that way.
    EXPECT_EQ(count(w, " check values compared with the host's, 1 differed\n"), sessions - 1) << w.err;
    EXPECT_TRUE(Has(w, "spectator done at blank " + std::to_string(kSpecTicks) + "\n")) << w.err;
    EXPECT_EQ(count(h, " (Watcher) is watching from blank 0 of "), sessions) << h.err;
    // For the same reason the host sees the watcher leave just when it rejoins.
    EXPECT_EQ(count(h, " (Watcher) left\n"), sessions - 1) << h.err;
    if (again) {
        // The second start is behind the host's match and runs to it without picture.
        EXPECT_TRUE(Has(w, ": catching up without picture\n")) << w.err;
        EXPECT_TRUE(Has(w, "qor: net: spectating: caught up at blank ")) << w.err;
    }
    // The last run of every tick, from the character select on, is the players' game.
    auto hostLog = LogByTick(StateLogPath(host)), watcherLog = LogByTick(StateLogPath(watcher));
    // After a rejoin the ticks up to the desync are in the file twice, but the map has one entry
    // for each, holding the second run's line.
    ASSERT_EQ(watcherLog.size(), kSpecTicks);
    for (u32 t = kArriveAt; t <= kSpecTicks; t++) ASSERT_EQ(watcherLog[t], hostLog[t]) << "blank " << t;
}
INSTANTIATE_TEST_SUITE_P(Desync, SpecRejoin,
                         ::testing::Values(RejoinCase{"again", false}, RejoinCase{"noresync", true}),
                         [](const ::testing::TestParamInfo<RejoinCase> &i) { return std::string(i.param.name); });
}  // namespace
