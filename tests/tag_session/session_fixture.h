// Shared set-up of the tag session's tests: a clock the test moves, logs in a scratch folder, an
// authority (the shared kernel) that builds the records a coordinator sends, and helpers that put
// them into the websocket rings or a socket for the pump to read.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/tagroom/tag_kernel.h"
#include "online/online_fixture.h"
#include "port/core/pending.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_net.h"
#include "port/tagnet/tag_team_ws.h"
#include "tagnet/tag_net_session.h"
#include "test_support.h"

namespace tagsession_test {

using Record = std::vector<std::uint8_t>;

constexpr std::uint64_t kContent = 0x0123456789abcdefull;
constexpr TtMember kHostId = 7, kGuestId = 8;
constexpr char kCode[] = "HJK234";
constexpr std::uint64_t kStartMs = 5000000;
constexpr long long kStartWall = 1700000000;

inline std::uint64_t gMs = kStartMs;
inline long long gWallClock = kStartWall;
inline std::uint64_t TestMs() { return gMs; }
inline long long TestWall() { return gWallClock; }

inline Record Request(std::uint32_t kind, std::uint32_t epoch = 0) {
    Record r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

// The files of mko/logs whose names start with `prefix`.
inline std::vector<std::string> Logs(const std::string &base, const std::string &prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(base + "mko/logs", ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

// A room authority as the coordinator runs it: requests in, snapshots and frames out.
struct Authority {
    TagKernel k;
    Authority() { TagKernel_Reset(&k); }
    int Apply(const Record &rec, TtMember member) {
        std::memcpy(k.input, rec.data(), kTtwRecordBytes);
        return TagKernel_Command(&k, member);
    }
    // The records a member gets after a change: the options snapshot first when the room has one.
    std::vector<Record> Snapshots(TtMember to, int result = TT_OK, std::uint32_t ack = 0, const char *code = kCode) {
        std::vector<Record> out;
        if (k.room.options_hash != 0 && k.room.options.version != 0) {
            TagKernel_OptionsSnapshot(&k);
            out.emplace_back(k.output, k.output + kTtwRecordBytes);
        }
        TagKernel_Snapshot(&k, to, result, code);
        Ttw_Write(k.output + ttw::kSerial, ack);
        out.emplace_back(k.output, k.output + kTtwRecordBytes);
        return out;
    }
    // Opens a room of two a side for kHostId (options version 2 when `options`) and seats kGuestId.
    void Lobby(bool options = true) {
        Record open = Request(TTW_OPEN);
        Ttw_Write(open.data() + ttw::kArg0, 2);
        Ttw_Write(open.data() + ttw::kArg1, 1);
        open[ttw::kArg2] = 0;
        Ttw_Write64(open.data() + ttw::kWide, kContent);
        Ttw_PutName(open.data() + ttw::kName, "Host");
        if (options) {
            TtOptions o;
            Tt_OptionsDefault(&o);
            o.version = 2;
            for (int j = 0; j < kTtSeats; j++)
                o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
            Ttw_PutOptions(open.data() + ttw::kOpenOptions, &o);
        }
        EXPECT_EQ(Apply(open, kHostId), TT_OK);
        Record join = Request(TTW_JOIN);
        std::memcpy(join.data() + ttw::kArg0, kCode, kTtwCodeChars);
        Ttw_Write64(join.data() + ttw::kWide, kContent);
        Ttw_PutName(join.data() + ttw::kName, "Guest");
        Ttw_Write(join.data() + ttw::kJoinCaps, kTtwCapsLevel);
        EXPECT_EQ(Apply(join, kGuestId), TT_OK);
    }
    // From the lobby to the fight: select, both choose, load, arm, start.
    void Fight() {
        EXPECT_EQ(Apply(Request(TTW_SELECT, k.room.epoch), kHostId), TT_OK);
        for (TtMember m : {kHostId, kGuestId}) {
            Record c = Request(TTW_CHOOSE, k.room.epoch);
            Ttw_Write(c.data() + ttw::kArg0, m == kHostId ? 5 : 6);
            EXPECT_EQ(Apply(c, m), TT_OK);
        }
        Record load = Request(TTW_LOAD, k.room.epoch);
        Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&k.room));
        EXPECT_EQ(Apply(load, kHostId), TT_OK);
        for (TtMember m : {kHostId, kGuestId}) {
            Record l = Request(TTW_LOADED, k.room.epoch);
            Ttw_Write64(l.data() + ttw::kWide, k.room.load_digest);
            EXPECT_EQ(Apply(l, m), TT_OK);
        }
        EXPECT_EQ(Apply(Request(TTW_ARM, k.room.epoch), kHostId), TT_OK);
        for (TtMember m : {kHostId, kGuestId}) EXPECT_EQ(Apply(Request(TTW_ACK, k.room.epoch), m), TT_OK);
        EXPECT_EQ(Apply(Request(TTW_START, k.room.epoch), kHostId), TT_OK);
        EXPECT_EQ(k.room.phase, TT_FIGHT);
    }
    // A frame of `epoch` (the room's by default) numbered `frame`, each seat's pad marked.
    static constexpr std::uint32_t kRoomEpoch = ~0u;
    Record Frame(std::uint32_t frame, std::uint32_t epoch = kRoomEpoch, bool paced = true) const {
        Record r = Request(TTW_FRAME, epoch == kRoomEpoch ? k.room.epoch : epoch);
        Ttw_Write(r.data() + ttw::kArg0, frame);
        for (int seat = 0; seat < kTtSeats; seat++) {
            std::uint8_t *pad = r.data() + ttw::kFramePads + seat * kTtPadBytes;
            Tt_NeutralPad(pad);
            pad[0] = static_cast<std::uint8_t>(seat + 1);
            pad[1] = static_cast<std::uint8_t>(frame);
        }
        if (paced) Ttw_Write(r.data() + ttw::kFramePaced, kTtwPacedTag);
        return r;
    }
};

// The transport notice: paced input on; direct links offered and the route on when asked.
inline Record Transport(std::uint32_t epoch, bool paced, bool direct = false) {
    Record r = Request(TTW_TRANSPORT, epoch);
    r[ttw::kArg0] = paced ? 1 : 0;
    Ttw_Write(r.data() + ttw::kTransportProtocol, kTtwPacingProtocol);
    Ttw_Write(r.data() + ttw::kTransportDirect, direct ? 1 : 0);
    Ttw_Write(r.data() + ttw::kTransportEpoch, epoch);
    r[ttw::kTransportCaps] = direct ? 4 : 0;
    return r;
}

inline Record Chat(TtMember from, const std::string &text) {
    Record r = Request(TTW_CHAT);
    Ttw_Write(r.data() + ttw::kArg0, from);
    Ttw_Write(r.data() + ttw::kArg2, 0);  // the text runs over the header's default seat word
    // Up to 400 bytes: a hostile sender may fill the record past the chat field.
    std::memcpy(r.data() + ttw::kChatText, text.data(), std::min<std::size_t>(text.size(), 400));
    return r;
}

// A session over the tests' websocket rings, with the test clock and logs under `base`.
class RingSession : public ::testing::Test {
protected:
    void SetUp() override {
        Online_Reset();
        gMs = kStartMs;
        gWallClock = kStartWall;
        TagNet_SetClockForTest(TestMs, TestWall);
        base = Test_TempDir("tag_session") + "/";
        TagNet_SetLogBaseForTest(base.c_str());
        ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
    }
    void TearDown() override {
        TagNet_Close();
        TagWs_Close();
        TagNet_SetClockForTest(nullptr, nullptr);
        TagNet_SetLogBaseForTest(nullptr);
        Pending_SetRecorderForTest(nullptr);
    }
    static void Arrive(const Record &r, std::uint64_t at = 0) {
        ASSERT_EQ(TagWs_ReceiveForTest(r.data(), at ? at : gMs), 1);
    }
    static void Arrive(const std::vector<Record> &rs) {
        for (const Record &r : rs) Arrive(r);
    }
    // Everything the session sent so far.
    static std::vector<Record> Sent() {
        std::vector<Record> out;
        Record r(kTtwRecordBytes);
        while (TagWs_TakeSentForTest(r.data())) out.push_back(r);
        return out;
    }
    static TagNetState &S() { return TagNet_State(); }
    static std::string Error() { return S().error; }
    // The room in the fight, as the guest sees it, with paced input.
    void FightAsGuest() {
        room.Lobby();
        room.Fight();
        Arrive(room.Snapshots(kGuestId));
        Arrive(Transport(room.k.room.epoch, true));
        Port_TagPoll();
        ASSERT_EQ(S().state.phase, TT_FIGHT) << Error();
        ASSERT_EQ(S().tag_paced, 1);
        Sent();
    }
    std::string base;
    Authority room;
};

}  // namespace tagsession_test
