// The tag rollback on the real memory snapshots: a forked child runs the battle's exchange with the
// fake world in the game heap on its game thread, over a session whose coordinator frames the test
// delivers late, so that predicted frames are rewound and run again. A recording sound driver
// shows that a re-run neither repeats a sound the first run started nor loses one it asks for:
// the blank counter a restore puts back makes the re-run's sound records meet the first run's.
#include <fcntl.h>
#include <sys/wait.h>

#include <map>
#include <set>
#include <vector>

#include "battle/flow/tag_online.h"
#include "fake_room.h"
#include "fake_world.h"
#include "game_thread.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_session.h"
#include "tag_session/session_fixture.h"

namespace {

using namespace tagsession_test;
using namespace tagnet_test;

constexpr unsigned kFrames = 120;
constexpr int kPassesMax = 20000;
constexpr std::uint32_t kFirstBlank = 1000;

// ---- the recording sound driver (outside the game's memory: a restore leaves it alone) ----
struct Heard {
    std::uint32_t id;
    bool used;
};
std::map<std::uint32_t, std::vector<Heard>> sHeard;  // by blank
std::multiset<std::pair<std::uint32_t, std::uint32_t>> sStarted, sStopped;

void BlankBegins(std::uint32_t tick) { sHeard[tick].clear(); }
// The effect a frame asks for: during a re-run one the first run started at this blank is kept.
void Play(std::uint32_t tick, std::uint32_t id) {
    if (gPortResim)
        for (Heard &h : sHeard[tick])
            if (h.id == id && !h.used) {
                h.used = true;
                return;
            }
    sStarted.emplace(tick, id);
    sHeard[tick].push_back({id, gPortResim != 0});
}
// The re-run is over: what the first run started and the re-run did not ask for again stops.
void RunAgainEnds(std::uint32_t first, std::uint32_t live) {
    for (std::uint32_t t = first; t < live; t++) {
        std::vector<Heard> kept;
        for (Heard &h : sHeard[t]) {
            if (!h.used) {
                sStopped.emplace(t, h.id);
                continue;
            }
            kept.push_back({h.id, false});
        }
        sHeard[t] = kept;
    }
}
const TagRollHooks kSound = {nullptr, nullptr, nullptr, BlankBegins, RunAgainEnds};

// ---- the coordinator, played by the test ----
Authority *sRoom;
std::uint32_t sDelivered;  // frames handed to the session so far
std::map<std::uint32_t, Record> sGuestInput;
std::uint32_t sFinalBlank[kFrames], sFinalSound[kFrames];
int sPasses;

std::uint8_t HostButtons(std::uint32_t f) { return static_cast<std::uint8_t>(0x11 * (f % 7 + 1)); }

// The guest's inputs as the authority takes them, then every frame due on the coordinator's clock
// (passes of the loop, which a rewind does not take back): one frame every three passes, some a
// pass or two late, so the game runs ahead on predictions and meets frames of other input.
void Coordinate() {
    Record r(kTtwRecordBytes);
    while (TagWs_TakeSentForTest(r.data()))
        if (Ttw_Read(r.data() + ttw::kKind) == TTW_INPUT) sGuestInput[Ttw_Read(r.data() + ttw::kArg0)] = r;
    while (3 * sDelivered + 2 * (sDelivered % 2) <= static_cast<std::uint32_t>(sPasses)) {
        Record frame = sRoom->Frame(sDelivered);
        std::uint8_t *pads = frame.data() + ttw::kFramePads;
        Tt_NeutralPad(pads);
        pads[0] = HostButtons(sDelivered);
        Tt_NeutralPad(pads + kTtPadBytes);
        auto in = sGuestInput.find(sDelivered);
        if (in != sGuestInput.end()) std::memcpy(pads + kTtPadBytes, in->second.data() + ttw::kArg1, kTtPadBytes);
        TagWs_ReceiveForTest(frame.data(), 0);
        sDelivered++;
    }
}

std::uint32_t SoundOf(const std::uint8_t *pads) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < 2 * kTtPadBytes; i++) h = (h ^ pads[i]) * 16777619u;
    return h;
}

int RollbackBody() {
    for (unsigned pass = 0; sPasses++ < kPassesMax; pass++) {
        Coordinate();
        World().next.held = (pass / 5) & 1 ? u32{kPadCross} : 0u;
        const int r = TagOnline_FrameExchange();
        GAME_CHECK(r != kTagLost);
        if (r == kTagReady) {
            const unsigned f = TagOnline_Frame() - 1;
            const std::uint32_t sound = SoundOf(TagOnline_Pads());
            Play(gPortVBlanks, sound);
            if (f < kFrames) {
                sFinalBlank[f] = gPortVBlanks;
                sFinalSound[f] = sound;
            }
            gPortVBlanks += 2;
        }
        if (TagOnline_Frame() >= kFrames && !Port_TagRollbackUnconfirmed(kFrames) && !Port_TagRollbackReplay())
            return 0;
    }
    std::fprintf(stderr, "the run did not reach frame %u (at %u)\n", kFrames, TagOnline_Frame());
    return 1;
}

// The child: a guest in a paced coordinator fight with rollback 3, then the battle's exchange.
[[noreturn]] void Child() {
    World_Reset();                       // clears the switches too
    TagSession_StandInForTest(nullptr);  // the real session, not the fake room
    World_InGameHeap();
    setenv("QOR_SETTINGS", "", 1);
    Port_SettingsResetForTest();
    Port_SettingSave("tag_net_rollback", 3);
    GAME_CHECK(TagNet_AttachRingsForTest("https://coordinator.example") == 1);
    static Authority room;
    sRoom = &room;
    room.Lobby();
    room.Fight();
    for (const Record &r : room.Snapshots(kGuestId)) TagWs_ReceiveForTest(r.data(), 0);
    TagWs_ReceiveForTest(Transport(room.k.room.epoch, true).data(), 0);
    Port_TagPoll();
    GAME_CHECK(Port_TagPhase() == TT_FIGHT);
    GAME_CHECK(Port_TagSeat() == 1);
    TagInput_SetRollHooksForTest(&kSound);
    TagOnline_ExchangeReset();
    Port_TagRollbackReset();
    GAME_CHECK(Port_TagRollbackEnabled() == 1);
    gPortVBlanks = kFirstBlank;
    GAME_CHECK(RunOnGameThread(RollbackBody) == 0);
    // Each frame's sound of the run that stands was started once, at its own blank, and still
    // plays; every other sound started was stopped.
    GAME_CHECK(TagInput_Rewinds() > 0);
    GAME_CHECK(!sStopped.empty());
    auto playing = sStarted;
    for (const auto &s : sStopped) {
        auto it = playing.find(s);
        GAME_CHECK(it != playing.end());
        playing.erase(it);
    }
    for (unsigned f = 0; f < kFrames; f++) {
        GAME_CHECK(sStarted.count({sFinalBlank[f], sFinalSound[f]}) == 1);
        GAME_CHECK(playing.count({sFinalBlank[f], sFinalSound[f]}) == 1);
    }
    // Frames past the last one checked may still rest on predictions: their sounds are not counted.
    for (auto it = playing.begin(); it != playing.end();)
        it = it->first >= kFirstBlank + 2 * kFrames ? playing.erase(it) : std::next(it);
    GAME_CHECK(playing.size() == kFrames);
    // Each frame's blank is its own: two a frame from the first.
    for (unsigned f = 0; f < kFrames; f++) GAME_CHECK(sFinalBlank[f] == kFirstBlank + 2 * f);
    std::fprintf(stderr, "rewinds=%u predicted=%u stopped=%zu\n", TagInput_Rewinds(), TagInput_Predicted(),
                 sStopped.size());
    std::fflush(stderr);
    _exit(0);
}

TEST(TagRollback, AReRunNeitherRepeatsNorLosesASound) {
    const std::string dir = Test_TempDir("tag_rollback");
    const std::string errPath = dir + "/stderr.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(dir.c_str()) != 0) _exit(3);
        Child();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string err = Test_ReadFile(errPath);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_NE(err.find("rewinds="), std::string::npos) << err;
    std::printf("%s", err.substr(err.find("rewinds=")).c_str());
}

}  // namespace
