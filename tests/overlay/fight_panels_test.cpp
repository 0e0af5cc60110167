// The fight-panel feed over a scripted battle: HUD values, ally markers, sides and members, move
// names from skill texts, the end of a battle, and two reader threads copying while the game
// thread publishes.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"

namespace {

// The scripted battle the feed reads.
struct World {
    // The defaults are a running battle of two actors without tag or split; SetUp restores them
    // before each test.
    int running = 1, tag = 0, actors = 2, split = 0;
    FpFighterView f[10];
    bool exists[10] = {true, true, true, true, true, true, true, true, true, true};
    // Lent to the feed by pointer for actor 0 alone, so it must not be resized while a tick may be
    // reading it.
    std::vector<u16> skill;
};
// Global because the functions in kSource are plain pointers without a context argument.
World gW;

int Running() { return gW.running; }
int Tag() { return gW.tag; }
int Actors() { return gW.actors; }
int View() { return 0; }
int Target(int) { return 1; }
int Split() { return gW.split; }
int SplitView(int p) { return p; }
int SplitSpec(int) { return 0; }
int SideActor(int s) { return s; }
// Teams go by parity: actors 0 and 2 stand against 1 and 3.
int Allied(int a, int b) { return (a & 1) == (b & 1); }
int Fused(int) { return 0; }
// Copies the actor's view and adds the skill text to the copy, so gW.f itself never holds a
// pointer into gW.skill.
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a >= 10 || !gW.exists[a]) return 0;
    *v = gW.f[a];
    if (!gW.skill.empty() && a == 0) v->skill = gW.skill.data(), v->skillUnits = static_cast<int>(gW.skill.size());
    return 1;
}
int Gauges() { return 1; }
int ActorChara(int a) { return a; }
int LocalActor() { return 2; }
// Matched by position, like any aggregate; keep the order in step with PortPanelsSource, since
// entries of equal signature can be swapped without an error.
constexpr PortPanelsSource kSource = {Running,   Tag,    Actors, View,    Target, Split,      SplitView, SplitSpec,
                                      SideActor, Allied, Fused,  Fighter, Gauges, ActorChara, LocalActor};

// All member slots are filled as present and healthy whatever count says, so a test can tell
// whether the feed really stops at count.
FpFighterView OneFighter(int count) {
    FpFighterView v{};
    v.count = count;
    v.active = 0;
    for (auto &m : v.m) m = {1, 4, 0, 100, 100};
    v.liveChara = -1;
    v.switchTarget = -1;
    return v;
}

class FightPanels : public testing::Test {
protected:
    void SetUp() override {
        gW = World{};
        for (int i = 0; i < 10; i++) gW.f[i] = OneFighter(1);
        PortPanels_SetSourceForTest(&kSource);
        PortPanels_ResetForTest();
        PortPanels_SetBattleActive(1);
        // A process-wide flag that makes the feed ignore input; cleared on both ends so that one
        // test cannot silence the next.
        gPortResim = 0;
    }
    void TearDown() override {
        gPortResim = 0;
        PortPanels_ResetForTest();
        PortPanels_SetSourceForTest(nullptr);
    }
    // Publishes a new snapshot and then reads it, so each call moves the feed on by one tick. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    static FpState Snapshot() {
        PortPanels_GameTick();
        FpState s{};
        EXPECT_EQ(PortPanels_Read(&s), 1);
        return s;
    }
};

// No tick has run since the reset, so both reads report 0. The tag read still clears its output:
// the 7 put in beforehand comes back as 0.
TEST_F(FightPanels, NothingToReadBeforeTheFirstPublication) {
    FpState s;
    EXPECT_EQ(PortPanels_Read(&s), 0);
    TagHudState t;
    t.active = 7;
    EXPECT_EQ(PortPanels_TagRead(&t), 0);
    EXPECT_EQ(t.active, 0);
}

// The first argument selects the value: 1 the timer and its clock flag, 2 the stat bits, 3 hits, 4
// damage, 5 a message. The second is the side, which the timer does not use in what is checked
// here.
TEST_F(FightPanels, HudFeedCountsHitsAndMessagesAndIgnoresResimulationAndOtherSides) {
    Port_HudFeed(1, 0, 99, 1);
    // The repeat is deliberate: an unchanged hit count advances hitSeq once, while the repeated
    // message below advances msgSeq twice.
    Port_HudFeed(3, 1, 4, 0);
    Port_HudFeed(3, 1, 4, 0);
    Port_HudFeed(4, 1, 1200, 1);
    Port_HudFeed(5, 1, 7, 0);
    Port_HudFeed(5, 1, 7, 0);
    // Only the low four bits survive: 0x35 is stored as 5 and 0x1F as 15.
    Port_HudFeed(2, 0, 0x35, 0x1F);
    const FpState before = Snapshot();
    gPortResim = 1;
    Port_HudFeed(3, 1, 9, 0);
    Port_HudFeed(1, 0, 5, 0);
    gPortResim = 0;
    for (int side : {2, -1}) {
        Port_HudFeed(3, side, 9, 0);
        Port_HudFeed(5, side, 9, 0);
    }
    Port_HudFeed(6, 0, 1, 1);
    const FpState s = Snapshot();
    // A bytewise comparison, so a field in FpState that changed with every publication would break
    // it even if the HUD values stayed equal.
    EXPECT_EQ(memcmp(&before, &s, sizeof s), 0) << "nothing after the first snapshot counted";
    EXPECT_EQ(s.battle, 1);
    EXPECT_EQ(s.gauges, 1);
    EXPECT_EQ(s.timer, 99);
    EXPECT_EQ(s.timerClock, 1);
    EXPECT_EQ(s.timerSet, 1);
    EXPECT_EQ(s.side[1].hudHits, 4);
    EXPECT_EQ(s.side[1].hitSeq, 1u) << "one hit count fed twice";
    EXPECT_EQ(s.side[1].hudDamage, 1200);
    EXPECT_EQ(s.side[1].msg, 7);
    EXPECT_EQ(s.side[1].msgSeq, 2u) << "every message counts";
    EXPECT_EQ(s.side[0].statMask, 5);
    EXPECT_EQ(s.side[0].statUp, 15);
}

// A tick after the end still publishes, with battle 0 and the old values gone. In the next battle
// hudDamage reads -1, its value until damage is fed.
TEST_F(FightPanels, TheEndOfABattleClearsTheFeedForTheNext) {
    Port_HudFeed(1, 0, 60, 1);
    Port_HudFeed(3, 0, 3, 0);
    Port_HudFeed(4, 0, 500, 0);
    EXPECT_EQ(Snapshot().battle, 1);
    PortPanels_SetBattleActive(0);
    const FpState after = Snapshot();
    EXPECT_EQ(after.battle, 0);
    EXPECT_EQ(after.timerSet, 0);
    EXPECT_EQ(after.side[0].hudHits, 0);
    EXPECT_EQ(after.side[0].found, 0);
    PortPanels_SetBattleActive(1);
    const FpState next = Snapshot();
    EXPECT_EQ(next.battle, 1);
    EXPECT_EQ(next.timerSet, 0) << "until the clock reports";
    EXPECT_EQ(next.side[0].hudHits, 0);
    EXPECT_EQ(next.side[0].hudDamage, -1);
}

// A tick during a re-run publishes nothing at all, so the reader still finds no snapshot.
TEST_F(FightPanels, TheFeedWaitsWhileFramesAreReRun) {
    gPortResim = 1;
    PortPanels_GameTick();
    FpState s;
    EXPECT_EQ(PortPanels_Read(&s), 0);
}

// A side is found only with one to five members and an active index below the count. The next
// member is the switch target only if it is within the count, present, alive and not already
// active; otherwise next is -1.
struct SideCase {
    const char *what;
    int count, active, target, targetHp, targetPresent;
    int found, next;
};
class FightPanelSides : public FightPanels, public testing::WithParamInterface<SideCase> {};
TEST_P(FightPanelSides, FoundAndNext) {
    const SideCase &c = GetParam();
    FpFighterView &v = gW.f[0];
    v = OneFighter(c.count > 0 && c.count <= 5 ? c.count : 1);
    v.count = c.count;
    v.active = c.active;
    v.switchTarget = c.target;
    // The bound is the array's size, not c.count: target 3 of 3 members gets health and presence
    // too, so only the feed's range check can reject it.
    if (c.target >= 0 && c.target < 5) v.m[c.target].hp = c.targetHp, v.m[c.target].present = c.targetPresent;
    const FpState s = Snapshot();
    EXPECT_EQ(s.side[0].found, c.found) << c.what;
    EXPECT_EQ(s.side[0].next, c.next) << c.what;
    // One unusable side is enough to publish no battle, although actor 1 is valid in every case.
    EXPECT_EQ(s.battle, c.found) << c.what;
    if (c.found) {
        // OneFighter marked these slots present, so the feed has to clear them itself.
        for (int i = c.count; i < kFpMembers; i++) EXPECT_EQ(s.side[0].m[i].present, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, FightPanelSides,
                         testing::Values(SideCase{"six members", 6, 0, -1, 0, 0, 0, -1},
                                         SideCase{"no members", 0, 0, -1, 0, 0, 0, -1},
                                         SideCase{"active past the count", 2, 2, -1, 0, 0, 0, -1},
                                         SideCase{"switch to 2", 3, 0, 2, 50, 1, 1, 2},
                                         SideCase{"switch to itself", 3, 1, 1, 50, 1, 1, -1},
                                         SideCase{"switch out of range", 3, 0, 3, 50, 1, 1, -1},
                                         SideCase{"switch to the absent", 3, 0, 2, 50, 0, 1, -1},
                                         SideCase{"switch to the fallen", 3, 0, 2, 0, 1, 1, -1}));

TEST_F(FightPanels, TheActiveMemberShowsTheLiveCharacterAndTheOpponentsCombo) {
    gW.f[0] = OneFighter(2);
    // Replaces the id of the active member only; the one on the bench keeps its 9.
    gW.f[0].liveChara = 77;
    gW.f[0].m[1].chara = 9;
    // Set on fighter 1 but expected on side 0: each side shows the combo values held by its
    // opponent.
    gW.f[1].comboHits = 12, gW.f[1].comboDamage = 3400, gW.f[1].comboTimer = 30;
    gW.f[1].liveChara = 300;  // not a character id: the member's own
    const FpState s = Snapshot();
    EXPECT_EQ(s.side[0].m[0].chara, 77);
    EXPECT_EQ(s.side[0].m[1].chara, 9);
    EXPECT_EQ(s.side[1].m[0].chara, 4);
    EXPECT_EQ(s.side[0].comboHits, 12);
    EXPECT_EQ(s.side[0].comboDamage, 3400);
    EXPECT_EQ(s.side[0].comboTimer, 30);
}

TEST_F(FightPanels, AllyMarkersKeepFourPerPaneWithinTheirRange) {
    gW.tag = 1;
    gW.split = 1;
    gW.actors = 4;
    // Markers are kept outside gW, so resetting the World does not remove them.
    Port_TagAllyHudReset();
    for (int i = 0; i < 5; i++) Port_TagAllyHudFeed(0, 0, i, 10 * i, 20);
    // Four rejects in a row: x just over the limit, a negative x, actor 10 of 0 to 9, and pane 2
    // of two. The feed after them sits exactly on the limit of 100000 and is kept.
    Port_TagAllyHudFeed(1, 1, 2, 100001, 5);
    Port_TagAllyHudFeed(1, 1, 2, -1, 5);
    Port_TagAllyHudFeed(1, 1, 10, 5, 5);
    Port_TagAllyHudFeed(2, 1, 2, 5, 5);
    Port_TagAllyHudFeed(1, 1, 3, 100000, 100000);
    PortPanels_GameTick();
    TagHudState t{};
    ASSERT_EQ(PortPanels_TagRead(&t), 1);
    EXPECT_EQ(t.count, 4);
    EXPECT_EQ(t.split, 1);
    EXPECT_EQ(t.local, 2);
    EXPECT_EQ(t.floatingCount[0], 4) << "the fifth is dropped";
    EXPECT_EQ(t.floating[0][3].actor, 3);
    EXPECT_EQ(t.floating[0][3].x, 30);
    EXPECT_EQ(t.floatingCount[1], 1);
    EXPECT_EQ(t.floating[1][0].x, 100000);
    EXPECT_EQ(t.actor[1].team, 1);
    EXPECT_EQ(t.actor[2].team, 0);
    EXPECT_EQ(t.actor[3].found, 1);
    // The source would still return actor 4; it is the count of 4 that leaves it out.
    EXPECT_EQ(t.actor[4].found, 0);
    char name[8] = "x";
    EXPECT_EQ(Port_TagActorName(4, name, sizeof name), 0) << "past the actor count";
    EXPECT_EQ(Port_TagActorName(-1, name, sizeof name), 0);
}

TEST_F(FightPanels, PortraitPathsNeedACharacterIdAndRoom) {
    char out[260] = "x";
    // Character 4 is valid, so it is the size of 0 that makes this call fail.
    EXPECT_EQ(Port_ProfilePortraitPath(4, out, 0), 0);
    EXPECT_EQ(Port_ProfilePortraitPath(256, out, sizeof out), 0);
    EXPECT_EQ(Port_ProfilePortraitPath(-1, out, sizeof out), 0);
    // Both the live id and the member's own must be out of range, because a bad live id falls back
    // to the member's own.
    gW.f[0].liveChara = 256;
    gW.f[0].m[0].chara = 300;
    EXPECT_STREQ(Snapshot().side[0].m[0].path, "");
}

// A skill text: unit 0 a header, then lines of two prefix units and their text.
std::vector<u16> Skill(const std::vector<std::u16string> &lines, bool terminated = true) {
    // The header unit is not part of any line; the lines start at unit 1.
    std::vector<u16> t = {0xFEFF};
    for (size_t i = 0; i < lines.size(); i++) {
        // The two prefix units are nonzero, so they cannot be taken for the terminator.
        t.push_back(1), t.push_back(1);
        for (char16_t c : lines[i]) t.push_back(c);
        if (i + 1 < lines.size()) t.push_back('\n');
    }
    // Without the zero the unit count is the only thing that ends the text.
    if (terminated) t.push_back(0);
    return t;
}

struct MovesCase {
    const char *what;
    std::vector<std::u16string> lines;
    std::vector<std::string> names;
    bool terminated = true;
};
class MoveNames : public testing::TestWithParam<MovesCase> {};
TEST_P(MoveNames, ReadsTheStarredEntries) {
    const MovesCase &c = GetParam();
    const std::vector<u16> text = Skill(c.lines, c.terminated);
    // Left uninitialised on purpose of the check: every slot is compared below, so the reader has
    // to write an empty string into the unused ones.
    char names[kFpMoves][kFpMoveName];
    PortPanels_MoveNames(text.data(), static_cast<int>(text.size()), names);
    for (int j = 0; j < kFpMoves; j++)
        EXPECT_EQ(names[j], j < static_cast<int>(c.names.size()) ? c.names[j] : "") << c.what << " slot " << j;
}
// The star and the three units after it are dropped, leaving 70 letters of which 60 are kept.
const std::u16string kLong = u"*abc" + std::u16string(70, u'x');
// After the four dropped units, 30 units of two bytes fill exactly 60 bytes.
const std::u16string kWide = u"*abc" + std::u16string(30, u'\u00e9');  // two bytes each
// A unit is added while the name is shorter than 60 bytes and is never split: "ab" and 19 units
// make 59, so a twentieth still goes in and the name ends at 62.
const std::u16string kThree = u"*abcab" + std::u16string(30, u'\u3042');  // three bytes each
// Lines without a star take no slot, trailing spaces are trimmed, and a sixth entry is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveNames,
    testing::Values(
        MovesCase{"starred entries", {u"title", u"*123Blast One  ", u"plain", u"*123Two"}, {"Blast One", "Two"}},
        MovesCase{"style prefix skipped", {u"&abc*123Styled"}, {"Styled"}},
        MovesCase{"at sign ends the list", {u"*123A", u"@end", u"*123B"}, {"A"}},
        MovesCase{"no stars", {u"one", u"two", u"three"}, {}},
        MovesCase{"ASCII cut at 60", {kLong}, {std::string(60, 'x')}},
        MovesCase{"two-byte units cut at 60", {kWide}, {[] {
                                                           std::string s;
                                                           // The UTF-8 form of U+00E9, the unit repeated in
                                                           // kWide.
                                                           for (int i = 0; i < 30; i++) s += "\xc3\xa9";
                                                           return s;
                                                       }()}},
        MovesCase{"three-byte units cut at 62, whole", {kThree}, {[] {
                                                                    std::string s = "ab";
                                                                    // The UTF-8 form of U+3042; 20 of them after "ab"
                                                                    // give the 62 bytes.
                                                                    for (int i = 0; i < 20; i++) s += "\xe3\x81\x82";
                                                                    return s;
                                                                }()}},
        MovesCase{"no terminator", {kLong}, {std::string(60, 'x')}, false},
        MovesCase{"six entries", {u"*123a", u"*123b", u"*123c", u"*123d", u"*123e", u"*123f"},
                  {"a", "b", "c", "d", "e"}}));

TEST_F(FightPanels, MoveNamesCarryTheirCostsAndAnEmptyNameNone) {
    // The plain line takes no slot, but the starred one without a name does. Rush therefore lands
    // in slot 2 with cost 12, and the empty slot 1 shows cost 0 instead of its 11.
    gW.skill = Skill({u"*123Beam", u"plain", u"*123", u"*123Rush"});
    for (int j = 0; j < kFpMoves; j++) gW.f[0].cost[j] = 10 + j;
    const FpState s = Snapshot();
    EXPECT_STREQ(s.side[0].moves[0].name, "Beam");
    EXPECT_EQ(s.side[0].moves[0].cost, 10);
    EXPECT_STREQ(s.side[0].moves[1].name, "");
    EXPECT_EQ(s.side[0].moves[1].cost, 0);
    EXPECT_STREQ(s.side[0].moves[2].name, "Rush");
    EXPECT_EQ(s.side[0].moves[2].cost, 12);
    EXPECT_EQ(s.side[1].moves[0].cost, 0) << "no skill text";
}

// Every word of a published snapshot that changes with the frame agrees with the frame number
// held in `timer`: a copy mixing two publications fails this check.
bool Consistent(const FpState &s) {
    // For timer 7, for example, side 0 must have 7 hits, and member 2 of side 1 must have 9 health
    // of 21.
    const int i = s.timer;
    if (s.side[0].hudHits != i || s.side[1].count != kFpMembers) return false;
    for (int m = 0; m < kFpMembers; m++)
        if (s.side[1].m[m].hp != i + m || s.side[1].m[m].hpMax != 3 * i) return false;
    return true;
}

TEST_F(FightPanels, TwoReadersCopyConsistentSnapshotsWhileTenThousandArePublished) {
    constexpr int kSnapshots = 10000;
    // A full side puts values that change on every tick in all member slots, which gives a mixed
    // copy more places to show.
    gW.f[1] = OneFighter(kFpMembers);
    std::atomic<bool> done{false};
    // Atomic because both readers add to them.
    std::atomic<int> bad{0}, copies{0};
    auto reader = [&] {
        while (!done.load()) {
            FpState s;
            // Skips the time before the first publication, when there is nothing to check.
            if (!PortPanels_Read(&s) || !s.battle) continue;
            copies++;
            if (!Consistent(s)) bad++;
        }
    };
    std::thread a(reader), b(reader);
    for (int i = 1; i <= kSnapshots; i++) {
        Port_HudFeed(1, 0, i, 1);
        Port_HudFeed(3, 0, i, 0);
        // gW belongs to this thread alone; the readers touch only published snapshots, so these
        // writes need no lock.
        for (int m = 0; m < kFpMembers; m++) gW.f[1].m[m].hp = i + m, gW.f[1].m[m].hpMax = 3 * i;
        PortPanels_GameTick();
    }
    // Set before the joins, since the readers loop until they see it.
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
    // Without this the test would also pass if neither reader had ever copied a snapshot.
    EXPECT_GT(copies.load(), 0);
    FpState last;
    ASSERT_EQ(PortPanels_Read(&last), 1);
    EXPECT_EQ(last.timer, kSnapshots);
}

}  // namespace
