// The room pages (rooms, public rooms, create room, room access, join by code and by address) and
// the lobby and tournament pages: what each does with the pad every frame, and the lobby's
// creation and joining.
#include <cstring>

#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_lobby_private.h"
#include "mko_private.h"
#include "port/online/room_discovery.h"
#include "sys/pad.h"

namespace {

// The create page's cursor runs over rows 0 to 7: the seven rows of the enum below, then the
// button as the last row. A new rule row needs its own enum value and moves both numbers up by
// one.
constexpr int kCreateRows = 8, kCreateButton = 7;
enum : s32 { kRowConnection = 0, kRowBattle, kRowTime, kRowSpeed, kRowRoll, kRowDelay, kRowPort };
constexpr int kSpeedMin = 100, kSpeedMax = 150;
// The rollback row moves in steps of two, from 0 to 10. Delay goes down to -1 here, while the
// lobby view and createAccess carry it one higher, so -1 travels as 0 and 6 as 7.
constexpr int kRollMax = 10, kDelayMin = -1, kDelayMax = 6;
constexpr int kPortMin = 1024, kPortMax = 65535, kPortStep = 100, kPortDefault = 7000;
constexpr int kCodeChars = 6, kHostChars = 47, kRoomKindTag = 2;
constexpr int kDirectoryShown = 8;
constexpr u32 kDown = kGameDown | kGameDownAlt, kUp = kGameUp | kGameUpAlt;
// Typed keys (the text entry's ring) and how many a frame takes at most.
constexpr s32 kKeyBackspace = 8, kKeyEnter = 13, kKeyEscape = 27, kKeysAFrame = 64;
// The address keypad's "JOIN" button.
constexpr s32 kAddrJoinCol = 6, kAddrJoinRow = 5;
// Rule rows of the lobby page and the rule each changes (-1 refused).
constexpr s32 kRuleRows = 7;
// Indexed by the cursor row lbRight, so the order must match the rows on the page. Rows from
// kRuleRows up are buttons and must not reach this table.
constexpr s32 kVersusRule[kRuleRows] = {LOBBY_RULE_MODE,     LOBBY_RULE_BATTLE, LOBBY_RULE_TIME,      LOBBY_RULE_SPEED,
                                        LOBBY_RULE_ROLLBACK, LOBBY_RULE_DELAY,  LOBBY_RULE_BEAM_CLASH};
// Same indexing as kVersusRule, but row 1 changes the entrants and row 6 has no rule. RuleStep
// turns row 6 away before it looks here, so the -1 is not sent as a rule.
constexpr s32 kTournamentRule[kRuleRows] = {
    LOBBY_RULE_MODE, LOBBY_RULE_ENTRANTS, LOBBY_RULE_TIME, LOBBY_RULE_SPEED, LOBBY_RULE_ROLLBACK, LOBBY_RULE_DELAY, -1};

// Process lifetime: the room pages' rows, the public directory and the access page's wishes.
KrvPublicDirectory sRooms;
// sPrivacyBack is both the page to return to and what tells the access page which kind of room to
// create. It has to be set before that page opens.
s32 sDirectoryRow, sDirectoryTop, sRoomMenuRow, sPrivacyRow, sPrivacyBack, sPrivacyTournament;

PortLobbyView &V() { return Mk_LobbyViewNow(); }
u32 Pressed() { return gPad[0].gamePressed; }
u32 Repeat() { return gPad[0].gameRepeat; }

// Each value is handed over by name first and settingsWrite runs once at the end, so one call here
// costs one write, not six.
void SaveRoomRules(const MkoScreen *m) {
    const MkLobbyNeighbours &L = Mk_LN();
    L.settingSave("mko_battle", m->battle);
    L.settingSave("mko_time", m->time);
    L.settingSave("net_speed_host", m->speed);
    L.settingSave("net_port", m->port);
    L.settingSave("net_delay2", m->delay);
    L.settingSave("net_rollback2", m->roll);
    L.settingsWrite();
}

// The common gate for moving players and opening the place popup: the owner only, and only while
// phase is zero, that is between matches.
bool Editable() { return V().owner && !V().phase; }

// ---- the lobby page ----

void LobbyWaiting(MkoScreen *m, s32 live) {
    const PortLobbyView &v = V();
    Mk_CloseChat();
    m->lbPop = MK_POP_NONE;
    if (v.state == 3) Ps_Prompt(0, "OK");
    else Ps_Prompt(2, "Cancel");
    // The prompts above are set even when the page is not live; only the pad is ignored then.
    if (!live) return;
    const u32 p = Pressed();
    // State 1 can only be cancelled, which sends LOBBY_LEAVE, and state 3 can only be
    // acknowledged, which sends LOBBY_OK. The page itself does not change here: Mk_LobbyUpdate
    // goes back to the hub once the state reads 0.
    if (v.state == 1 && (p & (kGameCircle | kGameTriangle))) {
        Mk_Sound(2);
        Mk_LN().lobbyDo(LOBBY_LEAVE, 0, 0);
    } else if (v.state == 3 && (p & (kGameCircle | kGameCross | kGameTriangle))) {
        Mk_Sound(1);
        Mk_LN().lobbyDo(LOBBY_OK, 0, 0);
    }
}

// Copies the open lobby's rules back into the owner's own settings, so the next room starts from
// the last rules used. Guests return at once and keep their own values.
void KeepRoomRules(MkoScreen *m) {
    const PortLobbyView &v = V();
    if (!v.owner) return;
    // This runs every frame in state 2, so without the comparison the settings would be written
    // every frame. The delays are compared with the offset of one: a local 2 matches a view value
    // of 3.
    if (v.battle == m->battle && v.time == m->time && v.speed == m->speed && v.rollback == m->roll &&
        v.delay == m->delay + 1)
        return;
    m->battle = v.battle;
    m->time = v.time;
    m->speed = v.speed;
    m->roll = v.rollback;
    m->delay = v.delay - 1;
    SaveRoomRules(m);
}

void LobbyPrompts(const MkoScreen *m) {
    const PortLobbyView &v = V();
    // While a player is being moved, cross and triangle mean something else, so these two prompts
    // replace the whole set.
    if (m->lbPicked >= 0) {
        Ps_Prompt(0, "Move Here");
        Ps_Prompt(2, "Cancel");
        return;
    }
    const bool ruleRow = m->lbCol == 1 && m->lbRight < kRuleRows;
    if (ruleRow && Editable()) Ps_Prompt(3, "Change");
    Ps_Prompt(0, "Enter");
    // The room code comes before the address, in the same order as the square button in
    // LobbyInput; the two must stay alike or the prompt would promise the wrong copy.
    if (v.code[0]) Ps_Prompt(1, "Copy Code");
    else if (v.owner && v.port > 0 && Mk_HostAddr(v.port)[0]) Ps_Prompt(1, "Copy Address");
    if (Mk_LobbyCanStart() && !ruleRow) Ps_Prompt(7, Mk_LobbyActName(MK_ACT_START));
    Ps_Prompt(2, v.owner ? "Close Lobby" : "Leave Lobby");
}

// Sends one step of the rule under the cursor. The refusals come first, so the table lookup at the
// end is reached only by an owner, between matches, on a row that can change. The new value is not
// stored here but read back later through the view.
void RuleStep(MkoScreen *m, s32 step) {
    const PortLobbyView &v = V();
    if (!v.owner) return;
    if (v.phase) {
        Mk_Sound(2);
        Mk_Note("THE RULES CANNOT CHANGE DURING A MATCH");
        return;
    }
    const s32 row = m->lbRight;
    // Leaving tournament mode while a tournament runs would end it, so the step opens the call-off
    // popup in place of sending the rule. The popup's cursor starts on choice 1.
    if (v.mode && row == 0 && v.tour == 1) {
        Mk_Sound(0);
        m->lbPop = MK_POP_CALLOFF;
        m->lbPopCur = 1;
        m->lbPopT = m->lbPopClose = 0;
        return;
    }
    if (v.mode && ((row == 1 && v.tour == 1) || row == 6)) {
        Mk_Sound(2);
        Mk_Note("THE ENTRANTS CANNOT CHANGE DURING A TOURNAMENT");
        return;
    }
    Mk_LN().lobbyDo(LOBBY_RULE, (v.mode ? kTournamentRule : kVersusRule)[row], step);
    Mk_Sound(0);
}

// A side step on a button row (7, 9 left buttons; 8, 10 right ones).
void ButtonStep(MkoScreen *m, s32 step) {
    // Action numbers count from row 7, so the right neighbour of row 7 is action 1 and that of row
    // 9 is action 3. The cursor crosses over only if that action exists. Stepping left from a left
    // button goes to the places column.
    const s32 row = m->lbRight;
    const bool left = row == 7 || row == 9;
    if (left && step < 0) m->lbCol = 0;
    else if (left && Mk_LobbyAct(row + 1 - 7) != MK_ACT_NONE) m->lbRight = row + 1;
    else if (!left && step < 0) m->lbRight = row - 1;
    Mk_Sound(0);
}

void PlaceCross(MkoScreen *m) {
    const PortLobbyView &v = V();
    const s32 p = m->lbPlace;
    // lbPicked holds the place a player is being moved from, or -1 for none. With one picked,
    // cross names the target: the move is sent only if it is allowed and the target differs. The
    // pick ends either way.
    if (m->lbPicked >= 0) {
        if (Editable() && p != m->lbPicked) {
            Mk_Sound(1);
            Mk_LN().lobbyDo(LOBBY_MOVE, m->lbPicked, p);
        } else {
            Mk_Sound(2);
        }
        m->lbPicked = -1;
        return;
    }
    // The range test must stay before taken[p], as it guards the index. An empty place does
    // nothing for an owner between matches: no popup, sound or note.
    if (Editable() && p < kLobbyPlaces && v.taken[p]) {
        m->lbPop = MK_POP_PLACE;
        m->lbPopCur = m->lbPopT = m->lbPopClose = 0;
        m->lbPopPlace = p;
        Mk_Sound(1);
    } else if (v.owner && v.phase) {
        Mk_Sound(2);
        Mk_Note("NOT DURING A MATCH: THE PLACES CHANGE BETWEEN MATCHES");
    } else if (!v.owner) {
        Mk_Sound(2);
        Mk_Note("THE LOBBY'S OWNER CHOOSES WHO PLAYS");
    }
}

void LobbyInput(MkoScreen *m) {
    const PortLobbyView &v = V();
    const u32 p = Pressed();
    // Guests cannot stand on the rule rows, so their cursor is pushed to the first button, row 7.
    // The check is repeated below for the right column.
    if (!v.owner && m->lbRight < kRuleRows) m->lbRight = 7;
    if (p & (kGameL1 | kGameR1)) {
        m->lbCol ^= 1;
        Mk_Sound(0);
    }
    const s32 side = Ps_Side();
    if (m->lbCol == 1) {
        if (!v.owner && m->lbRight < kRuleRows) m->lbRight = 7;
        const u32 r = Repeat();
        if (r & (kDown | kUp)) {
            m->lbRight = Mk_LobbyNext(m->lbRight, r & kDown ? 1 : -1);
            Mk_Sound(0);
        } else if (side) {
            if (m->lbRight < kRuleRows) RuleStep(m, side);
            else ButtonStep(m, side);
        }
    } else {
        // The number of slots can shrink under the cursor, so it is put back in range before
        // Ps_Move uses it.
        if (m->lbPlace < 0 || m->lbPlace >= v.slots) m->lbPlace = 0;
        Ps_Move(&m->lbPlace, v.slots);
        // A side step does not leave the places while a player is picked, so the choice of a
        // target is not lost by a sideways push.
        if (side && m->lbPicked < 0) {
            m->lbCol = 1;
            Mk_Sound(0);
        }
    }
    // Cross runs the action on a button row, but on a rule row it only moves the cursor on; rules
    // change by side steps alone. It ends the frame, so square, start and triangle are not read
    // with it.
    if (p & kGameCross) {
        if (m->lbCol == 1) {
            if (m->lbRight >= kRuleRows) {
                Mk_LobbyAction(Mk_LobbyAct(m->lbRight - 7));
            } else {
                m->lbRight = Mk_LobbyNext(m->lbRight, 1);
                Mk_Sound(0);
            }
        } else {
            PlaceCross(m);
        }
        return;
    }
    if ((p & kGameSquare) && m->lbPicked < 0) {
        if (v.code[0]) {
            Mk_LN().copy(v.code);
            Mk_Sound(1);
            Mk_Note("COPIED: PASTE THE CODE TO THE OTHERS");
        } else if (v.owner && v.port > 0 && Mk_HostAddr(v.port)[0]) {
            Mk_LN().copy(Mk_HostAddr(v.port));
            Mk_Sound(1);
            Mk_Note("COPIED: PASTE THE ADDRESS TO THE OTHERS");
        }
        return;
    }
    if ((p & kGameStart) && v.owner && m->lbPicked < 0) {
        Mk_LobbyStart();
        return;
    }
    // Triangle backs out one level at a time: it first drops a picked player, and only with none
    // picked does it open the leave popup, whose cursor starts on choice 1.
    if (p & kGameTriangle) {
        if (m->lbPicked < 0) {
            m->lbPop = MK_POP_LEAVE;
            m->lbPopCur = 1;
            m->lbPopT = m->lbPopClose = 0;
            Mk_Sound(0);
        } else {
            Mk_Sound(2);
            m->lbPicked = -1;
        }
    }
}

// ---- the tournament page ----

s32 BracketRows() {
    const PortLobbyView &v = V();
    // Three rows appear only while the owner can choose a winner: a match is named and both of its
    // sides are filled. tourChoose is tested first because it indexes tourA and tourB.
    if (v.tourChoose >= 0 && Editable() && v.tourA[v.tourChoose] >= 0 && v.tourB[v.tourChoose] >= 0) return 3;
    // One row for everyone, one more for the owner and one more for a player who has a ready bit.
    // An onlooker gets 1, and an owner who plays in the current match gets 3.
    return 1 + (v.owner ? 1 : 0) + (Mk_BrReadyBit() ? 1 : 0);
}

// Text entry is switched off before the page changes, so typed keys do not keep collecting for a
// page that has been left.
void BackToLobby(MkoScreen *m) {
    m->lbHostPose = -1;
    m->typing = 0;
    Mk_N().textMode(0);
    Mk_SetMode(MKO_PAGE_LOBBY);
}

// ---- room pages ----

void CodeReset(MkoScreen *m) {
    // Clearing the whole buffer, not just its first character, keeps it terminated when
    // Mk_PublicRoomsUpdate then copies a code in without adding a zero.
    memset(m->code, 0, sizeof m->code);
    m->codeLen = 0;
    m->keyCol = m->keyRow = 0;
}

// Triangle or escape on the join-by-code page.
void JoinCodeLeave(MkoScreen *m) {
    if (m->tagJoin) {
        // Back to the tag page on its "Join Room" row.
        m->tagSetup = PortMko_TagEntryNow() != 0;
        m->tagCur = m->tagSetup ? 7 : 0;
        m->tagQuick = 0;
        Mk_SetMode(MKO_PAGE_TAG);
    } else {
        Mk_SetMode(MKO_PAGE_ROOMS);
    }
}

// The lobby chat line: typed keys and the letters keypad; sending trims trailing spaces.
void ChatSend(MkoScreen *m) {
    // The terminator is forced before strlen so the scan cannot run past the buffer. A line of
    // spaces trims down to length 0: nothing is sent, but the chat still closes.
    m->chat[sizeof m->chat - 1] = 0;
    size_t n = strlen(m->chat);
    while (n > 0 && m->chat[n - 1] == ' ') m->chat[--n] = 0;
    if (n) Mk_LN().lobbySay(m->chat);
    Mk_CloseChat();
    Mk_Sound(1);
}

// This frame's typed keys, while `on` stays true: backspace deletes, enter and escape end the
// page's frame (true), every other key is added.
enum class Typed { Added, Enter, Escape };
template <typename On, typename Back, typename Add>
Typed TypedKeys(On on, Back back, Add add) {
    const MkLobbyNeighbours &L = Mk_LN();
    // on() is asked again before each key, so a callback that ends the text entry also stops the
    // reading. The guard is tested before textRead, so after 64 keys the next one stays in the
    // ring for the following frame, not lost.
    for (s32 k, guard = 0; on() && guard < kKeysAFrame && (k = L.textRead()) != 0; guard++) {
        if (k == kKeyEnter) return Typed::Enter;
        if (k == kKeyEscape) return Typed::Escape;
        if (k == kKeyBackspace) back();
        else add(k);
    }
    return Typed::Added;
}

void ChatInput(MkoScreen *m) {
    const Typed typed = TypedKeys([m] { return m->lbChat != 0; }, Mk_ChatBack, [](s32 k) { Mk_ChatAdd(k); });
    if (typed == Typed::Enter) {
        ChatSend(m);
        return;
    }
    if (typed == Typed::Escape) {
        Mk_CloseChat();
        Mk_Sound(2);
        return;
    }
    // The keypad answers with a positive character, the negative of a button's number, or 0 when
    // nothing was pressed.
    const s32 key = Mk_PadUpdateOn(Mk_NameKeypad(m->lower));
    if (key > 0) {
        Mk_ChatAdd(key);
    } else if (key == -MK_KEY_CASE) {
        m->lower ^= 1;
        Mk_Sound(0);
    } else if (key == -MK_KEY_SPACE) {
        Mk_ChatAdd(' ');
    } else if (key == -MK_KEY_DELETE) {
        Mk_ChatBack();
    } else if (key == -MK_KEY_CONFIRM) {
        ChatSend(m);
    }
    // A press the keypad has used ends the frame here; otherwise the same press could also be
    // taken as one of the shortcuts below.
    if (key) return;
    const u32 p = Pressed();
    if (p & kGameSquare) {
        Mk_ChatBack();
    } else if (p & kGameStart) {
        ChatSend(m);
    } else if (p & kGameTriangle) {
        Mk_CloseChat();
        Mk_Sound(2);
    }
}

}  // namespace

// These accessors return references, so callers can read and change the page state in place. It
// lives outside MkoScreen and keeps its values when the screen goes away.
KrvPublicDirectory &Mk_RoomsNow() { return sRooms; }
s32 &Mk_DirectoryRow() { return sDirectoryRow; }
s32 &Mk_DirectoryTop() { return sDirectoryTop; }
s32 &Mk_RoomMenuRow() { return sRoomMenuRow; }
s32 &Mk_PrivacyRow() { return sPrivacyRow; }

// Puts every static of the room pages back to its starting value. A static added above must be
// cleared here too, or one test would leak into the next.
void Mk_LobbyResetForTest() {
    sRooms = KrvPublicDirectory{};
    sDirectoryRow = sDirectoryTop = sRoomMenuRow = sPrivacyRow = sPrivacyBack = sPrivacyTournament = 0;
}

void Mk_LobbyUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    PortLobbyView &v = V();
    Mk_LobbyClean(&v);
    // 1. A lobby asked for as a tournament becomes one once it is open.
    if (m->lbTournamentRequest && v.state == 2 && v.owner) {
        // The rule is sent only if the lobby is not in tournament mode yet, and the request is
        // dropped either way. An owner who later switches back to versus is therefore not
        // overruled on the next frame.
        if (!v.mode) Mk_LN().lobbyDo(LOBBY_RULE, LOBBY_RULE_MODE, 1);
        m->lbTournamentRequest = 0;
    }
    // When the news handler reports true it has dealt with the frame, and nothing below may run on
    // a page it may have left.
    if (Mk_LobbyNews()) return;
    m->lbHostT++;
    // Restarts the page's timer on the single frame where a waiting lobby opens. The old state
    // must be compared before it is overwritten on the next line.
    if (m->lbSeenState == 1 && v.state == 2) m->modeT = 0;
    m->lbSeenState = v.state;
    if (v.state == 0) {
        Mk_CloseChat();
        m->typing = 0;
        Mk_N().textMode(0);
        Mk_SetMode(MKO_PAGE_HUB);
        return;
    }
    if (v.state == 2) KeepRoomRules(m);
    if (v.state != 2) {
        LobbyWaiting(m, live);
        return;
    }
    // A match can start, or ownership can go, while a player is picked or the place popup is open.
    // Both are dropped here before input is read, so they cannot act on places that are now fixed.
    if (!Editable()) {
        m->lbPicked = -1;
        if (m->lbPop == MK_POP_PLACE) m->lbPop = MK_POP_NONE;
    }
    if (m->lbChat) {
        Ps_Prompt(0, "Enter");
        Ps_Prompt(1, "Delete");
        Ps_Prompt(7, "Send");
        Ps_Prompt(2, "Cancel");
        if (live) ChatInput(m);
        return;
    }
    if (m->lbPop) {
        m->lbPopT++;
        // A closing popup stays for lbPopClose more frames and takes no input: with 3 set, it is
        // gone on the third. The countdown runs even when the page is not live.
        if (m->lbPopClose > 0) {
            if (--m->lbPopClose == 0) m->lbPop = MK_POP_NONE;
        } else if (live) {
            Mk_LobbyPopUpdate();
        }
        return;
    }
    const s32 side = Mk_BrReadyBit();
    // Moves the cursor to the ready button once for each new match. The tournament's generation
    // and round are remembered, so a player who then moves away is not pulled back every frame.
    // The button is row 10 for the owner and 9 for a guest.
    if (side && !(v.tourReadySides & side) && (v.tourGen != m->lbReadyGen || v.tourCur != m->lbReadyRound)) {
        m->lbReadyGen = v.tourGen;
        m->lbReadyRound = v.tourCur;
        m->lbCol = 1;
        m->lbRight = v.owner ? 10 : 9;
    }
    LobbyPrompts(m);
    if (live) LobbyInput(m);
}

void Mk_TournamentUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    PortLobbyView &v = V();
    Mk_LobbyClean(&v);
    const s32 rows = BracketRows();
    // The number of rows changes with the tournament's state, so a cursor left over from a longer
    // list goes back to the first row.
    if (m->brCur < 0 || m->brCur >= rows) m->brCur = 0;
    if (Mk_LobbyNews()) return;
    // Any lobby state other than 2 also goes through the lobby page, whose own update handles
    // waiting, errors and the return to the hub.
    if (v.state != 2 || v.tour == 0) {
        BackToLobby(m);
        return;
    }
    Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    if (Mk_BracketCanStart()) Ps_Prompt(7, v.tour == 2 ? "New Tournament" : "Start Match");
    const bool paged = v.tourCount >= 9 && Mk_BrPages() > 1;
    if (paged) Ps_Prompt(3, "Change Bracket");
    if (!live) return;
    const u32 p = Pressed(), r = Repeat();
    if (paged && (r & (kDown | kUp) || p & kGameSquare)) {
        const s32 pages = Mk_BrPages();
        // Only up on its own turns back a page; square, down, or up together with either of them
        // goes forward.
        const s32 step = (r & kUp) && !(p & kGameSquare) && !(r & kDown) ? -1 : 1;
        // C++ keeps the sign in a remainder, so the page count is added before the second one.
        // From page 0 of 3 with step -1: -1 % 3 is -1, plus 3 is 2, the last page.
        m->brPage = ((Mk_BrPageNow() + step) % pages + pages) % pages;
        Mk_Sound(0);
    }
    const s32 side = Ps_Side();
    if (side && rows >= 2) {
        m->brCur = ((m->brCur + side) % rows + rows) % rows;
        Mk_Sound(0);
    }
    if (p & kGameCross) {
        switch (Mk_BracketAct(m->brCur)) {
        case MK_BR_READY:
            Mk_Sound(1);
            Mk_LN().lobbyDo(LOBBY_READY, 1, 0);
            break;
        case MK_BR_START: Mk_BracketStart(); break;
        case MK_BR_CHOOSE_A:
        case MK_BR_CHOOSE_B:
            Mk_Sound(1);
            // Sends 0 for side A and 1 for side B. The cursor then returns to the first row, since
            // the choice rows go away once the winner is known.
            Mk_LN().lobbyDo(LOBBY_TOUR_CHOOSE, Mk_BracketAct(m->brCur) == MK_BR_CHOOSE_A ? 0 : 1, 0);
            m->brCur = 0;
            break;
        // Every action without a case of its own leads back to the lobby.
        default:
            Mk_Sound(2);
            BackToLobby(m);
            break;
        }
        return;
    }
    if (p & (kGameCircle | kGameTriangle)) {
        Mk_Sound(2);
        BackToLobby(m);
        return;
    }
    if ((p & kGameStart) && v.owner) Mk_BracketStart();
}

// ---- room pages ----

void Mk_OpenPrivacy(s32 back, s32 tournament) {
    sPrivacyBack = back;
    sPrivacyTournament = tournament;
    sPrivacyRow = 0;
    Mk_SetMode(MKO_PAGE_ROOM_ACCESS);
    Mk_Sound(1);
}

void Mk_RoomsUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    if (!live) return;
    if (Pressed() & kGameTriangle) {
        Mk_Sound(2);
        Mk_SetMode(MKO_PAGE_HUB);
        return;
    }
    Ps_Move(&sRoomMenuRow, 2);
    if (!(Pressed() & kGameCross)) return;
    Mk_Sound(1);
    if (sRoomMenuRow == 1) {
        // An earlier tag join may have left this flag set, and it decides which path Mk_JoinTry
        // takes.
        m->tagJoin = 0;
        CodeReset(m);
        Mk_SetMode(MKO_PAGE_JOIN_CODE);
    } else {
        // Starting from an empty directory keeps rooms from an earlier visit from being shown or
        // joined before a fresh list is in.
        sRooms = KrvPublicDirectory{};
        sDirectoryTop = sDirectoryRow = 0;
        Mk_SetMode(MKO_PAGE_PUBLIC_ROOMS);
    }
}

void Mk_PublicRoomsUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(2, "Back");
    if (!live) return;
    if (Pressed() & kGameTriangle) {
        Mk_Sound(2);
        Mk_SetMode(MKO_PAGE_ROOMS);
        return;
    }
    // The count is held between 0 and the array's size before it is used as a bound. It is a
    // lambda because the refresh below can change it.
    auto count = [] {
        return sRooms.count < 0 ? 0 : sRooms.count > kKrvPublicRoomsMax ? kKrvPublicRoomsMax : sRooms.count;
    };
    // The list can change order at every refresh, so the room under the cursor is remembered by
    // its code and looked up again afterwards. The extra character keeps the copy terminated even
    // if the code fills its field.
    char kept[sizeof sRooms.rooms[0].code + 1] = {};
    if (sDirectoryRow >= 0 && sDirectoryRow < count())
        memcpy(kept, sRooms.rooms[sDirectoryRow].code, sizeof sRooms.rooms[0].code);
    Mk_LN().directory(&sRooms);
    const s32 n = count();
    bool listed = false;
    if (n == 0) {
        sDirectoryTop = sDirectoryRow = 0;
    } else {
        for (s32 i = 0; kept[0] && i < n; i++)
            if (strncmp(sRooms.rooms[i].code, kept, sizeof sRooms.rooms[0].code) == 0) {
                sDirectoryRow = i;
                listed = true;
                break;
            }
        if (sDirectoryRow >= n) sDirectoryRow = n - 1;
        if (sDirectoryRow < 0) sDirectoryRow = 0;
        Ps_Move(&sDirectoryRow, n);
        if (sDirectoryTop > sDirectoryRow) sDirectoryTop = sDirectoryRow;
        // Scrolls just far enough to keep the cursor in the window of eight: with the top at 0 and
        // the cursor on row 8, the top becomes 1.
        if (sDirectoryRow - sDirectoryTop >= kDirectoryShown) sDirectoryTop = sDirectoryRow - (kDirectoryShown - 1);
    }
    Ps_Prompt(0, "Join Room");
    // A press counts only if the remembered room was found again. If it has vanished, its row now
    // holds another room, and the press would join one the player did not choose.
    if (!(Pressed() & kGameCross) || !listed) return;
    const KrvPublicRoom &room = sRooms.rooms[sDirectoryRow];
    m->tagJoin = room.kind == kRoomKindTag;
    CodeReset(m);
    for (s32 i = 0; i < kCodeChars && room.code[i]; i++) m->code[i] = room.code[i];
    // The length is counted from what was copied, so a listing with a short code is refused by
    // Mk_JoinTry's length check.
    m->codeLen = static_cast<s32>(strlen(m->code));
    Mk_JoinTry();
}

void Mk_CreateUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(3, "Change");
    Ps_Prompt(0, m->crCur == kCreateButton ? "Create Room" : "Next");
    Ps_Prompt(2, "Back");
    if (!live) return;
    Ps_Move(&m->crCur, kCreateRows);
    const u32 r = Repeat(), p = Pressed();
    s32 step = Ps_Side();
    // The port moves by 1 with a side step and by 100 with L1 or R1; a side step wins if both come
    // in the same frame. The other rows use only the direction of the step.
    if (m->crCur == kRowPort && !step) step = r & kGameR1 ? kPortStep : r & kGameL1 ? -kPortStep : 0;
    if (step) {
        const s32 one = step > 0 ? 1 : -1;
        switch (m->crCur) {
        case kRowConnection: m->createAddress ^= 1; break;
        case kRowBattle: m->battle = Ps_Wrap(m->battle + one, 0, 4); break;
        case kRowTime: m->time = Ps_Wrap(m->time + one, 0, 4); break;
        case kRowSpeed: m->speed = Ps_Wrap(m->speed + one, kSpeedMin, kSpeedMax); break;
        case kRowRoll:
            if (Mk_N().rollCan()) {
                m->roll = Ps_Wrap(m->roll + 2 * one, 0, kRollMax);
                // Choosing the highest rollback also puts the delay back to -1. The delay row can
                // still be changed afterwards.
                if (m->roll == kRollMax) m->delay = kDelayMin;
            }
            break;
        case kRowDelay: m->delay = Ps_Wrap(m->delay + one, kDelayMin, kDelayMax); break;
        case kRowPort: m->port = Ps_Wrap(m->port + step, kPortMin, kPortMax); break;
        default: break;
        }
        if (m->crCur != kCreateButton) Mk_Sound(0);
    }
    // Start works from every row, cross only on the button. A room by address is created at once,
    // while a room by code first asks on the access page whether it is to be listed.
    if ((p & kGameCross && m->crCur == kCreateButton) || (p & kGameStart)) {
        m->lbTournamentRequest = 0;
        if (m->createAddress) {
            Mk_LobbyCreate(0, 0);
        } else {
            sPrivacyBack = MKO_PAGE_CREATE;
            sPrivacyTournament = 0;
            sPrivacyRow = 0;
            Mk_SetMode(MKO_PAGE_ROOM_ACCESS);
            Mk_Sound(1);
        }
        return;
    }
    if (p & kGameCross) {
        m->crCur = (m->crCur + 1) % kCreateRows;
        Mk_Sound(0);
        return;
    }
    if (p & kGameTriangle) {
        Mk_Sound(2);
        // Backing out keeps the edited rules. The other way out, creating a room, saves them in
        // Mk_LobbyCreate.
        SaveRoomRules(m);
        Mk_SetMode(MKO_PAGE_HUB);
    }
}

void Mk_RoomAccessUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(0, "Confirm");
    Ps_Prompt(2, "Back");
    if (!live) return;
    Ps_Move(&sPrivacyRow, 2);
    if (Pressed() & kGameTriangle) {
        Mk_SetMode(sPrivacyBack);
        Mk_Sound(2);
        return;
    }
    if (!(Pressed() & kGameCross)) return;
    // Tag rooms have their own creation and use neither the tournament request nor the lobby
    // rules.
    if (sPrivacyBack == MKO_PAGE_TAG) {
        Mk_TagRoomCreate(sPrivacyRow == 1);
        return;
    }
    // Must be set before Mk_LobbyCreate, which passes it on; Mk_LobbyUpdate reads it again once
    // the lobby is open.
    m->lbTournamentRequest = sPrivacyTournament;
    Mk_LobbyCreate(1, sPrivacyRow == 1);
}

void Mk_LobbyCreate(s32 byCode, s32 listed) {
    MkoScreen *m = Mk();
    if (!m) return;
    const MkLobbyNeighbours &L = Mk_LN();
    // A refusal ends the attempt here, before the rules are saved or lobbyCancel is called.
    if (!L.vanilla(0)) return;
    Mk_Sound(1);
    SaveRoomRules(m);
    Mk_N().lobbyCancel();
    L.netNameSet(Mk_N().netName());
    // A room by code has no port of its own choosing, so 0 is passed. The delay is raised by one,
    // so the local -1 goes out as 0.
    L.createAccess(byCode, byCode ? 0 : m->port, m->battle, m->time, m->speed, m->roll, m->delay + 1, listed,
                   m->lbTournamentRequest);
    Mk_LobbyTakeView();
    Mk_LobbyOpen();
}

void Mk_JoinTry() {
    MkoScreen *m = Mk();
    if (!m) return;
    const MkLobbyNeighbours &L = Mk_LN();
    m->code[sizeof m->code - 1] = 0;
    // The counter and the text are kept apart, so both must reach six characters; either one
    // falling short refuses the code.
    if (m->codeLen < kCodeChars || static_cast<s32>(strlen(m->code)) < kCodeChars) {
        Mk_Sound(2);
        Mk_Note(m->tagJoin ? "ROOM CODES HAVE SIX CHARACTERS." : "A ROOM CODE HAS SIX LETTERS AND NUMBERS");
        return;
    }
    Mk_Sound(1);
    // Tag rooms join at once and return here, skipping the search page. On failure the player
    // stays on the current page with a note, which is empty if there is no error text.
    if (m->tagJoin) {
        if (L.tagJoinCode(m->code)) {
            m->tagRoomCur = 0;
            m->tagMoving = -1;
            m->tagChatTyping = 0;
            Mk_SetMode(MKO_PAGE_TAG_ROOM);
        } else {
            const char *why = L.tagError();
            Mk_Note(why ? why : "");
        }
        return;
    }
    if (!L.vanilla(0)) return;
    L.netOptions(-1, -1);
    Mk_N().netName();
    if (L.startCode(0, m->code) < 0) {
        Mk_Note("THE NETWORK COULD NOT BE OPENED ON THIS PC");
        return;
    }
    m->host = 0;
    m->waitFrom = m->frames;
    m->found = 0;
    m->say = 0;
    // Going back from the search leads to the code page even when the join began in the public
    // list; the code is still filled in there.
    m->waitBack = MKO_PAGE_JOIN_CODE;
    Mk_SetMode(MKO_PAGE_SEARCHING);
}

void Mk_AddrJoin() {
    MkoScreen *m = Mk();
    if (!m) return;
    const MkLobbyNeighbours &L = Mk_LN();
    if (!L.vanilla(0)) return;
    m->addr[sizeof m->addr - 1] = 0;
    const char *text = m->addr;
    // Splits at the last colon: "host:7000" gives a host of 4 characters and port 7000. Without a
    // colon the whole text is the host and the port is 7000.
    const char *colon = strrchr(text, ':');
    const size_t hostLen = colon ? static_cast<size_t>(colon - text) : strlen(text);
    char host[kHostChars + 1];
    const size_t keep = hostLen < kHostChars ? hostLen : kHostChars;
    memcpy(host, text, keep);
    host[keep] = 0;
    s32 port = kPortDefault;
    if (colon) {
        const char *d = colon + 1;
        port = 0;
        bool ok = *d != 0;
        for (; ok && *d; d++) {
            // The limit is tested after every digit, so a long number stops at once: port is at
            // most 65535 before a digit is added, and 655359 still fits in an s32. An empty port,
            // as in "host:", and port 0 are refused too.
            if (*d < '0' || *d > '9') ok = false;
            else if ((port = port * 10 + (*d - '0')) > kPortMax) ok = false;
        }
        if (!ok || port < 1) {
            Mk_Sound(2);
            Mk_Note("THE PORT AFTER THE COLON IS A NUMBER FROM 1 TO 65535");
            return;
        }
    }
    if (!host[0]) {
        Mk_Sound(2);
        Mk_Note("TYPE THE OWNER'S ADDRESS FIRST, AS 192.168.1.20 OR 192.168.1.20:7000");
        return;
    }
    // Saved only after the host and port have passed, and as typed, port included, so a refused
    // entry does not replace the last good one.
    L.settingTextSave("net_join_addr", text);
    L.settingsWrite();
    Mk_Sound(1);
    Mk_N().lobbyCancel();
    L.netNameSet(Mk_N().netName());
    L.join(host, port);
    Mk_LobbyTakeView();
    Mk_LobbyOpen();
}

void Mk_JoinCodeUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(0, m->tagJoin ? "Confirm" : "Enter");
    Ps_Prompt(1, "Delete");
    Ps_Prompt(2, "Back");
    if (!live) return;
    // Typed keys first; enter and escape end the page's frame.
    const MkLobbyNeighbours &L = Mk_LN();
    const Typed typed = TypedKeys([m] { return m->typing != 0; }, Mk_CodeBack, [](s32 k) { Mk_CodeAdd(k); });
    if (typed == Typed::Enter) {
        Mk_JoinTry();
        return;
    }
    if (typed == Typed::Escape) {
        Mk_Sound(2);
        JoinCodeLeave(m);
        return;
    }
    const s32 key = Mk_PadUpdateOn(Mk_CodeKeypad(m->tagJoin));
    if (key > 0) {
        Mk_CodeAdd(key);
    } else if (key == -MK_KEY_CONFIRM) {
        Mk_JoinTry();
        return;
    } else if (key == -MK_KEY_PASTE) {
        // The old code is cleared before the paste is asked for, so no part of it can mix with
        // what arrives.
        memset(m->code, 0, sizeof m->code);
        m->codeLen = 0;
        Mk_Sound(1);
        L.paste();
        return;
    } else if (key == -MK_KEY_DELETE) {
        Mk_CodeBack();
    } else if (key == -MK_KEY_BY_ADDRESS && !m->tagJoin) {
        Mk_Sound(1);
        // If an address is already filled in, the keypad opens on its JOIN button, so one press
        // joins; otherwise it opens on the first key.
        m->keyCol = m->addrLen > 0 ? kAddrJoinCol : 0;
        m->keyRow = m->addrLen > 0 ? kAddrJoinRow : 0;
        Mk_SetMode(MKO_PAGE_JOIN_ADDRESS);
        return;
    }
    if (key) return;
    const u32 p = Pressed();
    if (p & kGameStart) {
        Mk_JoinTry();
    } else if (p & kGameSquare) {
        Mk_CodeBack();
    } else if (p & kGameTriangle) {
        Mk_Sound(2);
        JoinCodeLeave(m);
    }
}

void Mk_JoinAddressUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(0, "Enter");
    Ps_Prompt(1, "Delete");
    Ps_Prompt(2, "Back");
    if (!live) return;
    const MkLobbyNeighbours &L = Mk_LN();
    const Typed typed = TypedKeys([m] { return m->typing != 0; }, Mk_AddrBack, [](s32 k) { Mk_AddrAdd(k); });
    if (typed == Typed::Enter) {
        Mk_AddrJoin();
        return;
    }
    if (typed == Typed::Escape) {
        Mk_Sound(2);
        // Leaving goes back one page, to the code entry, and keeps the typed address for the next
        // visit.
        Mk_SetMode(MKO_PAGE_JOIN_CODE);
        return;
    }
    const s32 key = Mk_PadUpdateOn(Mk_AddrKeypad());
    if (key > 0) {
        Mk_AddrAdd(key);
    } else if (key == -MK_KEY_CONFIRM) {
        Mk_AddrJoin();
        return;
    } else if (key == -MK_KEY_PASTE) {
        memset(m->addr, 0, sizeof m->addr);
        m->addrLen = 0;
        Mk_Sound(1);
        L.pasteText();
        return;
    } else if (key == -MK_KEY_DELETE) {
        Mk_AddrBack();
    }
    if (key) return;
    const u32 p = Pressed();
    if (p & kGameStart) {
        Mk_AddrJoin();
    } else if (p & kGameSquare) {
        Mk_AddrBack();
    } else if (p & kGameTriangle) {
        Mk_Sound(2);
        Mk_SetMode(MKO_PAGE_JOIN_CODE);
    }
}
