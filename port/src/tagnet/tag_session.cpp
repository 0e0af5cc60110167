// The session's room as the room interface asks it: queries read off the replica that the pump
// keeps, actions sent to the authority as request records (an offline session changes its replica
// through the room model instead, as member 1), and the presentation's and test harness's hooks.
// Nothing here changes an online replica: every change comes back with the authority's snapshot.
#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/gs/input.h"
#include "port/netplay/net_play.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "tagnet/tag_net_session.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Gives the session's side of the room calls: queries read the TtRoom inside TagNet_State(), and
// actions split on Local(). An offline session applies a change at once and can answer with its
// result; online the action becomes a fixed-size record, stamped with the room's epoch and passed
// to TagNet_Request, so a return value tells only whether sending left an error. Turns, draft seat
// and start permission are asked of the TagRoom_ functions with the session's own member number.
// The hooks at the end stand apart from the room: capture requests wait in atomics until a take
// call collects them.
constexpr int kRecord = kTtwRecordBytes;
constexpr int kCommandChoose = TTW_CHOOSE, kCommandLoad = TTW_LOAD, kCommandLoaded = TTW_LOADED;
constexpr int kCommandCancel = TTW_CANCEL_SELECT;
// Port_TagUiCaptureRequest(3) stores 203, while Port_TagUiCapture stores its number as given; the
// two can be told apart as long as plain numbers stay below 200.
constexpr int kUiCaptureBase = 200;  // a menu capture's number above this

const TagSessionStandIn *sStandIn;
// Presentation: a tag battle is being drawn (read on render threads), and the own-camera choice
// taken when drawing started.
std::atomic<int> sTagRenderActive{0};
// A plain int, written only while sTagRenderActive is still clear and before that flag is raised.
int sTagOwnCamera;
// The test harness's capture requests (the menu capture is taken on the render thread) and the
// menu clock's test offset.
std::atomic<int> sUiCapture{0};
std::atomic<int> sCaptureRequest{0};
// Milliseconds added to the menu clock. Only Port_TagMenuTestAdvance changes it, so it stays 0
// outside a render test.
unsigned sMenuTestOffset;

TagNetState &S() { return TagNet_State(); }
TtRoom &R() { return TagNet_State().state; }
bool Local() { return S().local_room != 0; }
bool Seat(int s) { return s >= 0 && s < kTtSeats; }
const TtPlayer *Player(int s) { return Seat(s) ? &R().players[s] : nullptr; }
// Neither an offline session nor an online one; the custom and herbs queries treat this like an
// offline session.
bool NoSession() { return !Local() && !TagNet_Online(); }
// Two separate waits count here, the shared options and the room configuration; either one holds
// back TagSession_CanStart.
bool Pending() { return S().shared_options_pending || TagNet_Prefs().configure_pending; }
bool Quick() { return TagNet_Prefs().configured_quick != 0; }
// Online actions succeed when sending left no error behind.
int Sent() { return S().error[0] == 0; }

// Carries two arguments; requests with a third one or with text build their record themselves.
// Ttw_Request has to come first, because it lays down header defaults that the later writes
// replace.
void Send(u32 kind, u32 a, u32 b) {
    u8 p[kRecord];
    Ttw_Request(p, kind, R().epoch);
    Ttw_Write(p + ttw::kArg0, a);
    Ttw_Write(p + ttw::kArg1, b);
    TagNet_Request(p);
}

}  // namespace

const TagSessionStandIn *TagSession_StandIn() { return sStandIn; }
// Only the pointer is kept, so the table must live for as long as it is set here.
void TagSession_StandInForTest(const TagSessionStandIn *standIn) { sStandIn = standIn; }
int TagNet_OwnCamera() { return sTagOwnCamera; }

// ---- queries ----

int TagSession_Phase() {
    // TAG_STAND_IN opens each TagSession_ query and action below with the call's own name and
    // arguments; keep it ahead of any use of the session.
    TAG_STAND_IN(Phase);
    return R().phase;
}
int TagSession_Count() {
    TAG_STAND_IN(Count);
    return Tt_Count(&R());
}
int TagSession_Capacity() {
    TAG_STAND_IN(Capacity);
    return TagRoom_Capacity(R());
}
int TagSession_Slots() {
    TAG_STAND_IN(Slots);
    return R().slot_count;
}
int TagSession_Seat() {
    TAG_STAND_IN(Seat);
    return Tt_Seat(&R(), S().member);
}
int TagSession_Host() {
    TAG_STAND_IN(Host);
    // Without the first test, a session with member number 0 would pass for the host of a room
    // whose host is 0 as well.
    return S().member != 0 && S().member == R().host;
}
int TagSession_Humans() {
    TAG_STAND_IN(Humans);
    return Tt_Humans(&R());
}
int TagSession_Team(int seat) {
    TAG_STAND_IN(Team, seat);
    return TagRoom_Team(R(), seat);
}
int TagSession_TeamIndex(int seat) {
    TAG_STAND_IN(TeamIndex, seat);
    return TagRoom_TeamIndex(R(), seat);
}
int TagSession_TeamCount(int team) {
    TAG_STAND_IN(TeamCount, team);
    return Tt_TeamCount(&R(), team, 1);
}
int TagSession_TeamSlots(int team) {
    TAG_STAND_IN(TeamSlots, team);
    return Tt_TeamCount(&R(), team, 0);
}
int TagSession_CPU(int seat) {
    TAG_STAND_IN(CPU, seat);
    return Player(seat) ? Player(seat)->cpu : 0;
}
int TagSession_Difficulty(int seat) {
    TAG_STAND_IN(Difficulty, seat);
    return Player(seat) ? Player(seat)->difficulty : 0;
}
int TagSession_PlayerCostume(int seat) {
    TAG_STAND_IN(PlayerCostume, seat);
    return Player(seat) ? Player(seat)->costume : 0;
}
int TagSession_Confirmed(int seat) {
    TAG_STAND_IN(Confirmed, seat);
    return Player(seat) ? Player(seat)->confirmed : 0;
}
int TagSession_PlayerChara(int seat) {
    TAG_STAND_IN(PlayerChara, seat);
    // A seat without a chosen fighter also holds -1, so this answer alone does not tell an invalid
    // seat from an open choice.
    return Player(seat) ? Player(seat)->chara : -1;
}
const char *TagSession_PlayerName(int seat) {
    TAG_STAND_IN(PlayerName, seat);
    return Player(seat) ? Player(seat)->name : "";
}
int TagSession_Stage() {
    TAG_STAND_IN(Stage);
    return R().stage;
}
int TagSession_Bgm() {
    TAG_STAND_IN(Bgm);
    return R().bgm;
}
unsigned TagSession_Seed() {
    TAG_STAND_IN(Seed);
    return R().seed;
}
int TagSession_RoomDelay() {
    TAG_STAND_IN(RoomDelay);
    return R().delay;
}
int TagSession_Time() {
    TAG_STAND_IN(Time);
    return R().time;
}
unsigned TagSession_BattleRules() {
    TAG_STAND_IN(BattleRules);
    return R().battle_rules;
}
int TagSession_ResultChoice() {
    TAG_STAND_IN(ResultChoice);
    return R().result_choice;
}
int TagSession_FreeForAll() {
    TAG_STAND_IN(FreeForAll);
    return R().free_for_all;
}
int TagSession_RulesV2() {
    TAG_STAND_IN(RulesV2);
    return R().options.version == 2;
}
int TagSession_Network() {
    TAG_STAND_IN(Network);
    return TagNet_Online();
}
int TagSession_LocalBattle() {
    TAG_STAND_IN(LocalBattle);
    // Solo practice counts as a local battle even when the session itself is not an offline one.
    return Local() || TagNet_SoloPractice();
}
int TagSession_AllLoaded() {
    TAG_STAND_IN(AllLoaded);
    return TagRoom_AllFlag(R(), &TtPlayer::loaded);
}
int TagSession_AllArmed() {
    TAG_STAND_IN(AllArmed);
    return TagRoom_AllFlag(R(), &TtPlayer::armed);
}
int TagSession_AllEnded() {
    TAG_STAND_IN(AllEnded);
    return TagRoom_AllFlag(R(), &TtPlayer::ended) ? Tt_Count(&R()) : 0;
}
int TagSession_CanStart() {
    TAG_STAND_IN(CanStart);
    return TagRoom_CanStart(R(), Quick(), Pending());
}
int TagSession_Turn() {
    TAG_STAND_IN(Turn);
    return TagRoom_Turn(R(), S().member);
}
int TagSession_DraftSeat() {
    TAG_STAND_IN(DraftSeat);
    return TagRoom_DraftSeat(R(), S().member);
}
int TagSession_DraftPending() {
    TAG_STAND_IN(DraftPending);
    // Raised by TagSession_Command when it sends a cancel; none of the actions below lowers it.
    return S().cancel_pending;
}
int TagSession_Ping() {
    TAG_STAND_IN(Ping);
    return TagNet_Ping();
}
const char *TagSession_Code() {
    TAG_STAND_IN(Code);
    return S().room_code;
}
const char *TagSession_Error() {
    TAG_STAND_IN(Error);
    return S().error;
}
int TagSession_ChatCount() {
    TAG_STAND_IN(ChatCount);
    return TagNet_ChatCount();
}
const char *TagSession_ChatLine(int i) {
    TAG_STAND_IN(ChatLine, i);
    return TagNet_ChatLine(i);
}
// The offline modes belong to the room interface's own offline rooms; a session has none.
int TagSession_OfflineMode() {
    TAG_STAND_IN(OfflineMode);
    return 0;
}
int TagSession_OfflineTraining() {
    TAG_STAND_IN(OfflineTraining);
    return 0;
}
int TagSession_OfflineCustom() {
    TAG_STAND_IN(OfflineCustom);
    // An offline or absent session answers 1 without looking at the option; online the option
    // decides, with 0 as its fallback. TagSession_ChoiceItems uses the same answer to decide
    // whether item ids are sent.
    if (Local() || NoSession()) return 1;
    return TagSession_Option("tag_off_custom", 0);
}
int TagSession_OfflineHerbs() {
    TAG_STAND_IN(OfflineHerbs);
    if (Local() || NoSession()) return 0;
    return TagSession_Option("tag_off_tovari", 0);
}

// ---- actions ----

void TagSession_Command(int command, int a, int b) {
    TAG_STAND_IN(Command, command, a, b);
    if (Local()) {
        // Applied on the spot; as the call returns nothing, the outcome is found in the session's
        // error text.
        TagLocal_Command(R(), S().error, sizeof S().error, command, a, b);
        return;
    }
    u8 p[kRecord];
    Ttw_Request(p, static_cast<u32>(command), R().epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(a));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(b));
    if (command == kCommandChoose) {
        // The choice of the draft seat, without items.
        Ttw_Write(p + ttw::kArg2, static_cast<u32>(TagSession_DraftSeat()));
    } else {
        // Load and loaded carry a digest worked out now from this machine's replica; the other
        // commands carry the one already stored in the room.
        const bool loading = command == kCommandLoad || command == kCommandLoaded;
        Ttw_Write64(p + ttw::kWide, loading ? Tt_LoadDigest(&R()) : R().load_digest);
    }
    // Raised before the request goes out, so TagSession_DraftPending already reports the cancel
    // while it is being sent.
    if (command == kCommandCancel) S().cancel_pending = 1;
    TagNet_Request(p);
}

// For an offline session the result is the model's verdict. Online, 1 says only that the request
// went out: the replica keeps the old sizes until a snapshot arrives, so do not read the new ones
// back right after the call.
int TagSession_Teams(int left, int right) {
    TAG_STAND_IN(Teams, left, right);
    if (Local()) return Tt_SetTeams(&R(), S().member, R().epoch, left, right) == TT_OK;
    Send(TTW_TEAMS, static_cast<u32>(left), static_cast<u32>(right));
    return Sent();
}

int TagSession_MovePlayer(int from, int to) {
    TAG_STAND_IN(MovePlayer, from, to);
    if (Local()) return Tt_MovePlayer(&R(), S().member, R().epoch, from, to) == TT_OK;
    Send(TTW_MOVE, static_cast<u32>(from), static_cast<u32>(to));
    return Sent();
}

int TagSession_Slot(int seat, int cpu, int difficulty) {
    TAG_STAND_IN(Slot, seat, cpu, difficulty);
    if (Local()) return Tt_SetSlot(&R(), S().member, R().epoch, seat, cpu, difficulty) == TT_OK;
    // Three arguments, one more than Send carries, so the record is built here.
    u8 p[kRecord];
    Ttw_Request(p, TTW_SLOT, R().epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(seat));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(cpu));
    Ttw_Write(p + ttw::kArg2, static_cast<u32>(difficulty));
    TagNet_Request(p);
    return Sent();
}

int TagSession_SetBattleRules(unsigned rules) {
    TAG_STAND_IN(SetBattleRules, rules);
    if (Local()) return TagLocal_SetBattleRules(R(), rules, Quick());
    // Refused without a request: a quick room, a rules value at or above the limit, a phase other
    // than the lobby, or a member who is not the host.
    if (Quick() || rules >= kTtRulesLimit || R().phase != TT_LOBBY || !TagSession_Host()) return 0;
    Send(TTW_RULES, rules, 0);
    return Sent();
}

// The stage and music go out with attacks on (the third argument is not used); nothing leaves
// an offline session.
void TagSession_Arena(int stage, int music, int publish) {
    TAG_STAND_IN(Arena, stage, music, publish);
    if (Local()) return;
    u8 p[kRecord];
    Ttw_Request(p, TTW_ARENA, R().epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(stage));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(music));
    Ttw_Write(p + ttw::kArg2, 1);
    TagNet_Request(p);
}

void TagSession_ChoiceItems(int chara, int costume, const unsigned short *items) {
    TAG_STAND_IN(ChoiceItems, chara, costume, items);
    if (Local()) {
        // The items are left out here, just as Port_TagChoiceItems drops them for an offline room.
        TagSession_Command(kCommandChoose, chara, costume);
        return;
    }
    u8 p[kRecord];
    Ttw_Request(p, TTW_CHOOSE, R().epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(chara));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(costume));
    Ttw_Write(p + ttw::kArg2, static_cast<u32>(TagSession_DraftSeat()));
    // Without a list, or with the custom option off, the choice still goes out and the wide field
    // keeps what Ttw_Request put there.
    if (items && TagSession_OfflineCustom()) {
        for (int i = 0; i < kTtItems; i++) {
            if (items[i] > kTtItemMax) return;  // an item no room accepts: nothing is sent
            // Each id takes two bytes, the low one first: 300 is stored as 44 and then 1, since 1
            // * 256 + 44 = 300. The record leaves only after the loop, so a refused id in the last
            // place still stops the whole choice.
            p[ttw::kWide + 2 * i] = static_cast<u8>(items[i]);
            p[ttw::kWide + 2 * i + 1] = static_cast<u8>(items[i] >> 8);
        }
    }
    TagNet_Request(p);
}

int TagSession_WithdrawSeat(int seat) {
    TAG_STAND_IN(WithdrawSeat, seat);
    if (Local()) return TagLocal_WithdrawSeat(R(), S().error, sizeof S().error, seat);
    // Online a choice can be withdrawn only under options version 2, the rules without turns; an
    // offline session returned above and is not held to this.
    if (!TagRoom_MayWithdraw(R(), S().member, seat) || R().options.version != 2) return 0;
    u8 p[kRecord];
    Ttw_Request(p, TTW_CHOOSE, R().epoch);
    // Character -1 marks a withdrawal, as in TagLocal_WithdrawSeat, and is written as 0xFFFFFFFF.
    // The seat comes from the caller, because under version 2 TagSession_DraftSeat names only
    // unconfirmed seats and a withdrawal needs a confirmed one.
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(-1));
    Ttw_Write(p + ttw::kArg2, static_cast<u32>(seat));
    TagNet_Request(p);
    return Sent();
}

int TagSession_CancelSelect() {
    TAG_STAND_IN(CancelSelect);
    if (Local()) return TagLocal_CancelSelect(R(), S().error, sizeof S().error);
    if (R().phase != TT_SELECT || !TagNet_Seated()) return 0;
    // A member who is not the host gets 1 with nothing sent, the same answer TagLocal_CancelSelect
    // gives.
    if (!TagSession_Host()) return 1;
    // Goes through TagSession_Command so that cancel_pending is raised along with the request.
    TagSession_Command(kCommandCancel, 0, 0);
    return Sent();
}

// Online the authority restarts the select itself: the call only says whether the room is there.
int TagSession_Reselect() {
    TAG_STAND_IN(Reselect);
    if (Local()) return TagLocal_Reselect(R(), S().error, sizeof S().error);
    return R().phase == TT_SELECT;
}

void TagSession_ChatSend(const char *text) {
    TAG_STAND_IN(ChatSend, text);
    // An offline session, missing or empty text and a member without a seat all end here, and the
    // caller is not told.
    if (Local() || !text || !*text || !TagNet_Seated()) return;
    u8 p[kRecord];
    Ttw_Request(p, TTW_CHAT, R().epoch);
    // The text runs over the header's default seat word (20..23): it starts cleared.
    std::memset(p + ttw::kChatText, 0, ttw::kChatEnd - ttw::kChatText);
    // Stops at the terminator or at kTtwChatChars, whichever comes first, so longer text is cut.
    // The terminator is not copied; the cleared bytes behind a shorter text end it.
    const std::size_t n = strnlen(text, kTtwChatChars);
    std::memcpy(p + ttw::kChatText, text, n);
    TagNet_Request(p);
}

int TagSession_CopyCode() {
    TAG_STAND_IN(CopyCode);
    const char *code = S().room_code;
    // Only a code of exactly kTtwCodeChars characters is copied; with any other length the answer
    // is 0.
    if (Local() || std::strlen(code) != kTtwCodeChars) return 0;
    PortMko_Copy(code);
    return 1;
}

void TagSession_Close() {
    TAG_STAND_IN(Close);
    TagNet_Close();
}

// ---- presentation and test hooks ----

int Port_TagCatchup() { return TagNet_Catchup(); }

void Port_TagBattleRenderSet(int on) {
    PENDING_NOTE(1, on);
    // The camera choice is read only on the change from off to on, so repeated calls during a
    // battle keep it. It is stored before the flag goes up: a render thread that sees the flag set
    // sees the choice too.
    if (on && !sTagRenderActive.load()) sTagOwnCamera = Port_NetOwnCamera();
    sTagRenderActive = on != 0;
}

int Port_TagBattleRenderActive() { return sTagRenderActive.load(); }

void Port_TagUiCaptureRequest(int code) {
    // Both menu capture calls share one slot, so a new request replaces one that has not been
    // taken yet.
    if (Port_EnvOn(Sw::RenderTest)) sUiCapture = kUiCaptureBase + code;
}

// The exchange reads and clears in one atomic step, so a request is handed out once even if two
// threads ask. 0 means none is waiting.
int Port_TagUiCaptureTake() { return sUiCapture.exchange(0); }

void Port_TagUiCapture(int index) {
    if (Port_EnvOn(Sw::RenderTest)) sUiCapture = index;
}

void Port_TagCapture() {
    PENDING_NOTE();
    // Both switches must be on. The request is a plain yes, so several calls before a take lead to
    // one capture.
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TagOnlineCapture)) return;
    sCaptureRequest = 1;
    TEST_LINE(TagOnlineCaptureRequested);
}

int Port_TagCaptureTake() { return sCaptureRequest.exchange(0); }

void Port_TagJointRecordMark(int tick) {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TagVideoPipe)) return;
    // Puts the tick beside SDL's millisecond clock and the vblank counter in one line, so the
    // three time scales can be matched.
    TEST_LINE(TagJointDemoClock, tick, static_cast<unsigned long long>(SDL_GetTicks()), gPortVBlanks);
}

unsigned Port_TagMenuMillis() {
    TAG_STAND_IN(MenuMillis);
    // With both switches on, time moves only through Port_TagMenuTestAdvance: steps of 500 and 250
    // make this return 750.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagClockTest)) return sMenuTestOffset;
    // SDL's 64-bit count is cut to unsigned, which at 32 bits wraps after about 49.7 days. Compare
    // two readings by unsigned subtraction, which stays right across the wrap.
    return static_cast<unsigned>(SDL_GetTicks()) + sMenuTestOffset;
}

void Port_TagMenuTestAdvance(unsigned ms) {
    if (Port_EnvOn(Sw::RenderTest)) sMenuTestOffset += ms;
}
