// The online hub's speech cues: after each page's update the focus of the page (and the text
// being typed) is said when the page, the focus or the text changes; notices are queued once and
// new lobby log lines are said as they come. Names and typed texts are data: they are joined to
// the lines as they are, never used as formats.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_front.h"
#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_pages.h"
#include "mko_private.h"
#include "port/a11y/speech.h"
#include "port/tagnet/tag_team_net.h"

namespace {

// Each update boils the current hub page down to two short strings, the focus and the text being
// typed, and speaks only what differs from the copies kept from the update before. Mk_Speech
// drives it: Focus fills both strings by page mode, with helpers for the keypad, lobby and
// tournament, then the strings are compared, spoken and stored. A notice and the lobby log follow,
// so they go out after the line that interrupts. The kept copies are statics shared by all calls,
// so the code relies on one caller running it once per update.
constexpr s32 kFocusBytes = 160, kTypedBytes = 40;
// kLineBytes holds the longest changed line: a six-character prefix, 39 typed characters spelled
// out (77 bytes), ". " and a 159-byte focus come to 244. Raising kFocusBytes or kTypedBytes means
// raising it too.
constexpr s32 kEnterBytes = 224, kLineBytes = 256, kLogBytes = 200;
constexpr s32 kFighterNameBytes = 48, kCharaCount = 161;

// Process lifetime: what was said last.
s32 sLastPage = -1;
// Focus and typed text are kept apart so that moving the cursor does not repeat the typed text,
// and typing does not repeat the key.
char sLastFocus[kFocusBytes];
char sLastTyped[kTypedBytes];
// Nonzero while the notice seen in the previous update was still running; it falls back to 0 once
// m->note reaches 0, which lets the next notice be said.
s32 sNoteSaid;
u32 sHeardTotal;
// sLog serves twice: LobbyFocus builds the closed-lobby error in it and copies it out at once, and
// LobbyLog later clears it for the log line.
char sEnter[kEnterBytes], sLine[kLineBytes], sLog[kLogBytes];
void (*sSayRecord)(const char *, int);

// A recorder, when set, takes the place of the real speech output; it does not run beside it.
void Say(const char *text, int flags) {
    if (sSayRecord) sSayRecord(text, flags);
    else PortA11y_Say(text, flags);
}

// A field of `bytes` that need not hold its terminator, appended.
void CatField(char *out, size_t size, const char *field, size_t bytes) {
    char tmp[kLineBytes];
    // The length stops at the first terminator or at the field's end, and at 255 at the latest, so
    // the terminator written below stays inside tmp.
    const size_t n = strnlen(field, bytes < sizeof tmp ? bytes : sizeof tmp - 1);
    memcpy(tmp, field, n);
    tmp[n] = 0;
    Mk_Cat(out, size, tmp);
}
// The characters of `text` with a space between them.
void CatSpelled(char *out, size_t size, const char *text, size_t bytes) {
    // Spaces go before each character but the first, so "AB12" becomes "A B 1 2" and is read
    // character by character.
    const size_t n = strnlen(text, bytes);
    for (size_t i = 0; i < n; i++) {
        const char c[2] = {text[i], 0};
        if (i) Mk_Cat(out, size, " ");
        Mk_Cat(out, size, c);
    }
}

// The keypad's focus: the key under the cursor, or the button's label.
void KeypadFocus(char *out, size_t size, const MkoScreen *m, const MkKeypad &pad) {
    // The upper rows hold single keys. A blank key or a column off the grid adds nothing, and the
    // return keeps the button search from running for these rows.
    if (m->keyRow >= 0 && m->keyRow < pad.rows) {
        if (m->keyCol < 0 || m->keyCol >= kMkKeyCols) return;
        const char key = pad.keys[m->keyRow][m->keyCol];
        if (key != ' ' && key != 0) {
            const char c[2] = {key, 0};
            Mk_Cat(out, size, c);
        }
        return;
    }
    // Button rows are counted from the first row under the keys, so with four key rows a button
    // with row 0 sits at keyRow 4. Its span c0 to c1 includes both ends.
    for (s32 k = 0; k < pad.count; k++) {
        const MkKeyBtn &b = pad.buttons[k];
        if (m->keyRow == pad.rows + b.row && m->keyCol >= b.c0 && m->keyCol <= b.c1) {
            Mk_Cat(out, size, b.label);
            return;
        }
    }
}

void FighterName(char *out, size_t size, s32 id) {
    // Valid ids run from 0 to 160. An id outside them, a missing fighterName hook or a result of 0
    // or less is spoken as "-".
    if (id < 0 || id >= kCharaCount) {
        Mk_Cat(out, size, "-");
        return;
    }
    char name[kFighterNameBytes] = "";
    if (Mk_F().fighterName && Mk_F().fighterName(id, name, sizeof name) > 0) {
        // Forces a terminator in the last byte in case the hook filled the whole buffer.
        name[sizeof name - 1] = 0;
        Mk_Cat(out, size, name);
    } else {
        Mk_Cat(out, size, "-");
    }
}

// Gives the local entrant's side in the current match as a bit: 1 for tourA, 2 for tourB, 0 when
// not playing. TournamentFocus masks tourReadySides with it. A negative tourMe is refused first,
// since it could otherwise equal a negative entry in the bracket.
s32 ReadySide(const PortLobbyView &v) {
    if (v.tourCur < 0 || v.tourCur >= kLobbyMatches || v.tourMe < 0) return 0;
    return v.tourA[v.tourCur] == v.tourMe ? 1 : v.tourB[v.tourCur] == v.tourMe ? 2 : 0;
}

void LobbyFocus(char *out, size_t size, const MkoScreen *m, const PortLobbyView &v) {
    // The order of the tests matters: a closed or connecting lobby hides everything else, then the
    // chat keypad, then the pop-ups, and only then the seat under the cursor.
    if (v.state == 3) {
        char error[sizeof v.error];
        // Copies at most one byte less than the field, so the text is terminated even if the field
        // is full.
        const size_t n = strnlen(v.error, sizeof v.error - 1);
        memcpy(error, v.error, n);
        error[n] = 0;
        Mk_LobbyLine(sLog, sizeof sLog, error[0] ? error : "The lobby is closed.");
        Mk_Cat(out, size, sLog);
        return;
    }
    if (v.state == 1) {
        Mk_Cat(out, size, v.owner ? "Opening the lobby" : "Joining the lobby");
        return;
    }
    if (m->lbChat) {
        KeypadFocus(out, size, m, Mk_NameKeypad(m->lower));
        return;
    }
    const bool yes = m->lbPopCur == 0;
    if (m->lbPop == 2) {
        Mk_Cat(out, size, v.owner ? "Close the lobby? " : "Leave the lobby? ");
        Mk_Cat(out, size, yes ? "Yes" : "No");
        return;
    }
    if (m->lbPop == 3) {
        Mk_Cat(out, size, "Call off the tournament? ");
        Mk_Cat(out, size, yes ? "Yes" : "No");
        return;
    }
    // Limits the seat count to the size of the view's arrays; every seat index below is checked
    // against it before use.
    const s32 slots = v.slots < 0 ? 0 : v.slots > kLobbyPlaces ? kLobbyPlaces : v.slots;
    if (m->lbPop == 1) {
        const s32 p = m->lbPopPlace;
        if (p >= 0 && p < slots) CatField(out, size, v.name[p], kLobbyName);
        Mk_Cat(out, size, ": ");
        // The owner's seat has no remove row, so its menu reads Move, Back, while other seats read
        // Move, Remove from the Lobby, Back.
        const bool ownersPlace = p >= 0 && p < slots && v.isOwner[p];
        Mk_Cat(out, size,
               m->lbPopCur == 0                   ? "Move"
               : m->lbPopCur == 1 && !ownersPlace ? "Remove from the Lobby"
                                                  : "Back");
        return;
    }
    if (m->lbCol != 0) return;  // the right column's actions and rules speak with the lobby page
    const s32 p = m->lbPlace;
    if (p < 0 || p >= slots) return;
    // Seats below this count are players and the rest are spectators, numbered from 1 again. In
    // mode 0 there are two players, so seat 1 is "Player 2" and seat 3 is "Spectator 2" (3 - 2 +
    // 1).
    const s32 players = v.mode == 0 ? 2 : v.entrants < 0 ? 0 : v.entrants > slots ? slots : v.entrants;
    // While a seat is picked up the line names the target, for example "Move to Player 2: empty".
    if (m->lbPicked >= 0) Mk_Cat(out, size, "Move to ");
    char number[64];
    if (p < players) snprintf(number, sizeof number, Mk_Fmt("Player %d"), p + 1);
    else snprintf(number, sizeof number, Mk_Fmt("Spectator %d"), p - players + 1);
    Mk_Cat(out, size, number);
    Mk_Cat(out, size, ": ");
    if (v.taken[p]) CatField(out, size, v.name[p], kLobbyName);
    else Mk_Cat(out, size, "empty");
    if (v.isOwner[p]) Mk_Cat(out, size, ", owner");
    // The ready flag is spoken only for player seats, even if it is set on a spectator's.
    if (v.ready[p] && p < players) Mk_Cat(out, size, ", ready");
}

void TournamentFocus(char *out, size_t size, const MkoScreen *m, const PortLobbyView &v) {
    const s32 c = v.tourChoose;
    // With no match on and a valid tourChoose, the owner sees a different list: the two entrants
    // of that match, then the way back.
    if (v.owner && v.tourOn < 0 && c >= 0 && c < kLobbyMatches) {
        if (m->brCur == 0 || m->brCur == 1) {
            Mk_Cat(out, size, "Choose the winner: ");
            const s32 e = m->brCur == 0 ? v.tourA[c] : v.tourB[c];
            if (e >= 0 && e < kLobbyEntrants) CatField(out, size, v.tourName[e], kLobbyName);
        } else {
            Mk_Cat(out, size, "Back to the Lobby");
        }
        return;
    }
    // The list starts with optional rows. Each one present takes row 0 and then lowers row by one,
    // so an owner who also plays has Ready, the match action and Back at 0, 1 and 2, while a mere
    // viewer has Back at 0.
    s32 row = m->brCur;
    const s32 side = ReadySide(v);
    if (side) {
        if (row == 0) {
            Mk_Cat(out, size, (v.tourReadySides & side) ? "Ready Confirmed" : "Ready");
            return;
        }
        row--;
    }
    if (v.owner) {
        if (row == 0) {
            // A nonzero phase wins over tour, so "New Tournament" is offered only with phase at 0.
            Mk_Cat(out, size, v.phase ? "Match On" : v.tour == 2 ? "New Tournament" : "Start Match");
            return;
        }
        row--;
    }
    Mk_Cat(out, size, "Back to the Lobby");
}

// Appends to both buffers, which the caller must hand over empty. typed stays empty on pages
// without text entry.
void Focus(char *focus, char *typed, const MkoScreen *m) {
    const size_t fs = kFocusBytes, ts = kTypedBytes;
    switch (m->mode) {
    case MKO_PAGE_HUB: Mk_Cat(focus, fs, Mk_HubRowName(m->hubCur)); break;
    case MKO_PAGE_CREATE: {
        static const char *const kLabels[] = {"Connection", "Battle",      "Time Limit", "Game Speed",
                                              "Rollback",   "Input Delay", "Port",       "Create Room"};
        if (m->crCur >= 0 && m->crCur < 8) Mk_Cat(focus, fs, kLabels[m->crCur]);
        break;
    }
    case MKO_PAGE_JOIN_CODE: {
        const MkKeypad pad = Mk_CodeKeypad(m->tagJoin);
        if (m->keyRow < pad.rows) {
            KeypadFocus(focus, fs, m, pad);
        } else if (m->keyRow == pad.rows) {
            // The button row under the code keys is split by column: 0 to 2 DELETE, 3 to 5 PASTE,
            // the rest JOIN.
            Mk_Cat(focus, fs, m->keyCol <= 2 ? "DELETE" : m->keyCol <= 5 ? "PASTE" : "JOIN");
        }
        CatField(typed, ts, m->code, sizeof m->code);
        break;
    }
    case MKO_PAGE_SEARCHING:
        // A found rival is tested first, so the announcement replaces the searching line and is
        // spoken as a change of focus.
        if (m->found) {
            Mk_Cat(focus, fs, "Your rival is here! The match begins.");
            const char *region = Mk_F().rivalRegion ? Mk_F().rivalRegion() : nullptr;
            if (region && *region) {
                Mk_Cat(focus, fs, " Your rival is from ");
                CatField(focus, fs, region, 64);
            }
        } else if (m->host == 2) {
            Mk_Cat(focus, fs, m->queue == 0 ? "Quick match, one on one: searching" : "Quick match, teams: searching");
        } else {
            Mk_Cat(focus, fs, "Joining lobby ");
            CatSpelled(focus, fs, m->code, sizeof m->code);
        }
        break;
    case MKO_PAGE_NICKNAME: {
        const MkKeypad pad = Mk_NameKeypad(m->lower);
        // Same scheme as the code page with other widths: columns 0 and 1 Aa, 2 to 4 SPACE, 5 and
        // 6 DELETE, the rest DONE.
        if (m->keyRow < pad.rows) KeypadFocus(focus, fs, m, pad);
        else if (m->keyRow == pad.rows)
            Mk_Cat(focus, fs, m->keyCol <= 1 ? "Aa" : m->keyCol <= 4 ? "SPACE" : m->keyCol <= 6 ? "DELETE" : "DONE");
        CatField(typed, ts, m->typed, sizeof m->typed);
        break;
    }
    case MKO_PAGE_QUICK:
        if (m->qkCur == 0) {
            Mk_Cat(focus, fs, m->queue == 0 ? "Battle: one on one" : "Battle: teams");
        } else if (m->qkCur == 1) {
            Mk_Cat(focus, fs, "Region: ");
            Mk_Cat(focus, fs, Mk_RegionName(m->region));
        } else {
            Mk_Cat(focus, fs, "Search");
        }
        break;
    case MKO_PAGE_SPARRING:
        if (m->spCur == 0) {
            Mk_Cat(focus, fs, "You: ");
            FighterName(focus, fs, m->spMe);
        } else if (m->spCur == 1) {
            Mk_Cat(focus, fs, "Partner: ");
            FighterName(focus, fs, m->spFoe);
        } else {
            Mk_Cat(focus, fs, "Start training");
        }
        break;
    case MKO_PAGE_BLOCKED:
        Mk_Cat(focus, fs, "Cannot go online. Online matches are only between two matching KRV B14 Rev2 builds.");
        break;
    case MKO_PAGE_TAG: Mk_Cat(focus, fs, "Rar Aver"); break;
    case MKO_PAGE_TAG_ROOM: {
        char line[96];
        // The counts are part of the focus, so the line is spoken again whenever a fighter joins
        // or leaves.
        snprintf(line, sizeof line, Mk_Fmt("Rar Aver Room, %d of %d fighters"), Port_TagCount(), Mk_N().tagCapacity());
        Mk_Cat(focus, fs, line);
        break;
    }
    case MKO_PAGE_LOBBY:
        LobbyFocus(focus, fs, m, Mk_LobbyViewNow());
        if (m->lbChat) CatField(typed, ts, m->chat, sizeof m->chat);
        break;
    case MKO_PAGE_JOIN_ADDRESS: Mk_Cat(focus, fs, "Join by Address"); break;
    case MKO_PAGE_TOURNAMENT: TournamentFocus(focus, fs, m, Mk_LobbyViewNow()); break;
    case MKO_PAGE_RANKED: {
        static const char *const kActions[] = {"Find Ranked Match", "Global Top", "How Ranked Works"};
        // On the first ranked page the cursor picks the label; on a sub-page its own number does,
        // so page 1 says "Global Top".
        const s32 i = m->rankedPage == 0 ? m->rankedCur : m->rankedPage;
        if (i >= 0 && i < 3) Mk_Cat(focus, fs, kActions[i]);
        break;
    }
    case MKO_PAGE_TAG_SETTINGS:
    case MKO_PAGE_TAG_FIGHTERS:
    case MKO_PAGE_TAG_RECOVERY:
    case MKO_PAGE_TAG_FUSION:
    case MKO_PAGE_TAG_RULES:
    case MKO_PAGE_TAG_ROOM_SETTINGS:
    case MKO_PAGE_TRAINING:
    case MKO_PAGE_TAG_TUTORIAL:
    case MKO_PAGE_PUBLIC_ROOMS:
    case MKO_PAGE_ROOM_ACCESS:
    case MKO_PAGE_ROOMS: break;  // their labels speak with their own pages
    // A mode with no case of its own is treated as a page showing the player's name.
    default: {
        Mk_Cat(focus, fs, "Name: ");
        const char *name = Mk_N().netName ? Mk_N().netName() : nullptr;
        if (name) CatField(focus, fs, name, 32);
        break;
    }
    }
}

void LobbyLog(const MkoScreen *m) {
    const PortLobbyView &v = Mk_LobbyViewNow();
    if (m->mode == MKO_PAGE_LOBBY && v.state == 2 && v.logTotal != sHeardTotal && v.logCount > 0) {
        // Only the last held line is said: if the total goes from 5 to 7 in one update, the line
        // before it stays unspoken.
        const s32 i = (v.logCount > kLobbyLogLines ? kLobbyLogLines : v.logCount) - 1;
        sLog[0] = 0;
        char text[kLobbyLine + 1];
        const size_t n = strnlen(v.logText[i], kLobbyLine);
        memcpy(text, v.logText[i], n);
        text[n] = 0;
        // A line without a sender goes through Mk_LobbyLine; one with a sender is joined as "name:
        // text".
        if (strnlen(v.logName[i], kLobbyName)) {
            CatField(sLog, sizeof sLog, v.logName[i], kLobbyName);
            Mk_Cat(sLog, sizeof sLog, ": ");
            Mk_Cat(sLog, sizeof sLog, text);
        } else {
            Mk_LobbyLine(sLog, sizeof sLog, text);
        }
        if (sLog[0]) Say(sLog, 0);
    }
    // Runs on every page, not only in the lobby, so lines that arrived elsewhere count as heard
    // and are not read out on entry.
    sHeardTotal = v.logTotal;
}

}  // namespace

void Mk_Speech() {
    const MkoScreen *m = Mk();
    if (!m) return;
    // At frame 0 the page is forgotten, so the title is said again even if the hub reopens on the
    // page it was left on.
    if (m->frames == 0) {
        sLastPage = -1;
        sLastTyped[0] = 0;
    }
    char focus[kFocusBytes] = "", typed[kTypedBytes] = "";
    Focus(focus, typed, m);
    // On a new page the title and focus are said, while the typed text is only stored; otherwise
    // the next update would announce it as a change.
    if (m->mode != sLastPage) {
        sLastPage = m->mode;
        sEnter[0] = 0;
        Mk_Cat(sEnter, sizeof sEnter, Mk_Title(m->mode));
        Mk_Cat(sEnter, sizeof sEnter, ". ");
        Mk_Cat(sEnter, sizeof sEnter, focus);
        Say(sEnter, kA11yInterrupt);
        // Both buffers have the same size, so the whole array is copied, terminator included.
        memcpy(sLastFocus, focus, sizeof focus);
        memcpy(sLastTyped, typed, sizeof typed);
    } else {
        sLine[0] = 0;
        // Typed text comes before the focus, so a new character with a moved cursor gives "Code: A
        // B. C". If neither changed, sLine stays empty and nothing is said.
        if (strcmp(typed, sLastTyped) != 0) {
            memcpy(sLastTyped, typed, sizeof typed);
            Mk_Cat(sLine, sizeof sLine,
                   m->mode == MKO_PAGE_JOIN_CODE ? "Code: "
                   : m->mode == MKO_PAGE_LOBBY   ? "Chat: "
                                                 : "Name: ");
            if (!typed[0]) Mk_Cat(sLine, sizeof sLine, "empty");
            else if (m->mode == MKO_PAGE_JOIN_CODE) CatSpelled(sLine, sizeof sLine, typed, sizeof typed);
            else Mk_Cat(sLine, sizeof sLine, typed);
        }
        if (strcmp(focus, sLastFocus) != 0) {
            memcpy(sLastFocus, focus, sizeof focus);
            if (sLine[0] && focus[0]) Mk_Cat(sLine, sizeof sLine, ". ");
            Mk_Cat(sLine, sizeof sLine, focus);
        }
        if (sLine[0]) Say(sLine, kA11yInterrupt);
    }
    if (m->note > 0 && !sNoteSaid && m->noteLine[0]) {
        char note[kMkoNoteBytes + 1];
        const size_t n = strnlen(m->noteLine, kMkoNoteBytes);
        memcpy(note, m->noteLine, n);
        note[n] = 0;
        Say(note, 0);
    }
    LobbyLog(m);
    // Must come after the test above; set earlier, it would silence each notice before it was
    // spoken.
    sNoteSaid = m->note > 0;
}

// Passing null puts the real speech output back.
void Mk_SetSayForTest(void (*record)(const char *text, int flags)) { sSayRecord = record; }
// Puts the memory back to its start values but leaves a recorder in place.
void Mk_SpeechResetForTest() {
    sLastPage = -1;
    sLastFocus[0] = sLastTyped[0] = 0;
    sNoteSaid = 0;
    sHeardTotal = 0;
}
