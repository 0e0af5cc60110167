// The online hub's help captions: one English caption for the current page and row, which the
// frame translates. Captions with names or numbers are composed here from translated formats
// (Mk_Fmt takes a translation only with the English conversions) and names passed as data.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_pages.h"
#include "menu/hub/mko_tag.h"
#include "mko_private.h"
#include "port/tagnet/tag_team_net.h"

namespace {

// Turns the hub's current state into one line of help. Mk_Help goes by the screen's mode and
// answers with a fixed string or passes the page on to a helper, which looks at the row, the
// page's view or the lobby's state. Captions with names or a countdown are written into the shared
// sCaption and sTimer, so the caller frees nothing and the code suits one caller at a time. Where
// several states hold at once, the order of the tests decides which caption wins.
constexpr s32 kCaptionBytes = 224, kTimerBytes = 96;
// Composed captions live until the next call.
char sCaption[kCaptionBytes];
char sTimer[kTimerBytes];

// Row `row` of the table, or row 0 for one beyond it.
template <size_t N>
const char *RowOr0(const char *const (&table)[N], s32 row) {
    // N comes from the table itself, so the bound follows when a caption is added. With ten
    // captions, row 9 gives the last and row 10 or -1 the first.
    return row >= 0 && row < static_cast<s32>(N) ? table[row] : table[0];
}

// TagHelp indexes this by tagCur, so the captions must keep the order of the page's rows; one
// inserted in the middle shifts those after it.
const char *const kTagLocal[] = {
    "Choose solo play, two local opponents, two allied players or spectator mode.",
    "Choose one to five fighters for Team 1.",
    "Choose one to five fighters for Team 2.",
    "Set the match time limit.",
    "Set the difficulty of the CPU fighters.",
    "Allow saved Custom 1, Custom 2 and Custom 3 presets.",
    "Set each team's revival rules, CPU rescues and Tovari Herbs.",
    "Set health rules for each fighter in this local battle.",
    "Choose the referee, stage destruction and CPU transformations for this local battle.",
    "Choose the fighters and the stage.",
};
const char *const kTagRoomSetup[] = {
    "Choose team battles or Free for All with up to ten fighters.",
    "Set the number of slots on Team 1. Both teams can have up to ten fighters in total.",
    "Set the number of slots on Team 2. The teams can have different numbers of fighters.",
    "Choose a time limit or play until one team is defeated.",
    "Fill empty slots with CPU fighters or leave them open. You can also edit each slot in the room.",
    "Set the starting CPU difficulty. Each CPU slot can have its own difficulty in the room.",
    "Create a room and share its code. You can start with empty slots if both teams have a fighter.",
    "Join your friends with a six-character room code. Everyone must use the same KRV build.",
    "Search for a simultaneous 2 vs 2 battle.",
};
// FighterSettingsHelp reads entry row - 1 for rows 1 to 6, so row 3 gives index 2. That lookup has
// no fallback, so the six entries must stay.
const char *const kHealth[] = {
    "Press Confirm to cycle x1, x10, x40 and x100. Use Left/Right for other values.",
    "Exact HP overrides the multiplier or percentage.",
    "Press Confirm for half, near defeat or full health. Use Left/Right for a custom percentage.",
    "Exact HP overrides the multiplier or percentage.",
    "Choose a fighter slot to edit. Each slot has its own health settings.",
    "Copy this fighter's health settings to the active slots on the same team.",
};
// Ordered from the final outwards, by matches in the round: 1, 2, 4, 8 and 16. RoundName picks its
// index by this order.
const char *const kRoundName[] = {"Final", "Semifinal", "Quarterfinal", "Round of 16", "Round of 32"};
const char *const kSharedRules = "Set shared battle rules. The host's settings apply to everyone in this room.";

// A name of the lobby view (a field that need not hold its terminator).
void Name(char *out, const char *field) {
    // The search stops at kLobbyName, so a full field is not read past its end. The output needs
    // kLobbyName + 1 bytes.
    const size_t n = strnlen(field, kLobbyName);
    memcpy(out, field, n);
    out[n] = 0;
}

// This player's side in the current match: 1 side A, 2 side B, 0 not playing it.
s32 ReadySide(const PortLobbyView &v) {
    // A negative tourMe is turned away along with a bad tourCur, since it could equal a negative
    // entry in tourA or tourB and give this player a side.
    if (v.tourCur < 0 || v.tourCur >= kLobbyMatches || v.tourMe < 0) return 0;
    if (v.tourA[v.tourCur] == v.tourMe) return 1;
    if (v.tourB[v.tourCur] == v.tourMe) return 2;
    return 0;
}

bool Entrant(s32 e) { return e >= 0 && e < kLobbyEntrants; }

// The round name of match m in a bracket of `size` leaves.
const char *RoundName(s32 m, s32 size) {
    s32 rounds = 0;
    while ((1 << (rounds + 1)) <= size) rounds++;
    s32 r = rounds - 1;
    // Matches are numbered round by round, so size - (size >> (k + 1)) is the first match after
    // round k. With 8 leaves the limits are 4 and 6: matches 0 to 3 are in round 0, 4 and 5 in
    // round 1, and match 6 keeps the final set above.
    for (s32 k = 0; k < rounds - 1; k++)
        if (m < size - (size >> (k + 1))) {
            r = k;
            break;
        }
    // The number of matches in round r: with 8 leaves, 4, 2 and 1 give the quarterfinal, semifinal
    // and final.
    const s32 n = size >> (r + 1);
    return n >= 16  ? kRoundName[4]
           : n >= 8 ? kRoundName[3]
           : n >= 4 ? kRoundName[2]
           : n >= 2 ? kRoundName[1]
                    : kRoundName[0];
}

const char *BracketHelp(const PortLobbyView &v) {
    char a[kLobbyName + 1], b[kLobbyName + 1];
    // Mk_Cat appends, so the last caption must be emptied first; the branch without a champion
    // starts with Mk_Cat and would otherwise add to the old text.
    sCaption[0] = 0;
    if (v.tour == 2) {
        if (Entrant(v.tourChamp)) {
            Name(a, v.tourName[v.tourChamp]);
            snprintf(sCaption, sizeof sCaption, Mk_Fmt("%s is the champion! Congratulations!"), a);
        } else {
            Mk_Cat(sCaption, sizeof sCaption, Mk_Fmt("The tournament is over."));
        }
        if (v.owner) {
            Mk_Cat(sCaption, sizeof sCaption, " ");
            Mk_Cat(sCaption, sizeof sCaption, Mk_Fmt("New Tournament draws another of the player places."));
        }
        return sCaption;
    }
    // A match being played comes before one that awaits a choice, and that before the current one.
    // With tourOn -1, tourChoose 3 and tourCur 4 the caption is about match 3.
    const s32 m = v.tourOn >= 0 ? v.tourOn : v.tourChoose >= 0 ? v.tourChoose : v.tourCur;
    const s32 size = v.tourSize;
    // A bracket of size leaves has size - 1 matches, so 8 leaves allow 0 to 6. The tests on m must
    // stand before the reads of tourA and tourB, and both entrants must be valid before their
    // numbers index tourName and tourDrop.
    if (m < 0 || m >= kLobbyMatches || size < 2 || size > kLobbyEntrants || m >= size - 1 || !Entrant(v.tourA[m]) ||
        !Entrant(v.tourB[m]))
        return "Waiting for the next match...";
    Name(a, v.tourName[v.tourA[m]]);
    Name(b, v.tourName[v.tourB[m]]);
    if (v.tourOn < 0 && v.tourChoose >= 0) {
        snprintf(sCaption, sizeof sCaption, Mk_Fmt("%s vs %s"), a, b);
        Mk_Cat(sCaption, sizeof sCaption, ": ");
        Mk_Cat(sCaption, sizeof sCaption,
               Mk_Fmt(v.owner ? "The two games disagree on this match: choose the winner."
                              : "The owner is choosing the winner."));
        return sCaption;
    }
    snprintf(sCaption, sizeof sCaption, Mk_Fmt(v.tourOn >= 0 ? "Now: %s vs %s" : "Next: %s vs %s"), a, b);
    Mk_Cat(sCaption, sizeof sCaption, " (");
    Mk_Cat(sCaption, sizeof sCaption, Mk_Fmt(RoundName(m, size)));
    Mk_Cat(sCaption, sizeof sCaption, ").");
    if (v.tourOn >= 0) return sCaption;
    Mk_Cat(sCaption, sizeof sCaption, " ");
    const bool dropA = v.tourDrop[v.tourA[m]] >= 1, dropB = v.tourDrop[v.tourB[m]] >= 1;
    if (!dropA && !dropB) {
        Mk_Cat(sCaption, sizeof sCaption, Mk_Fmt(v.owner ? "Start it when both are here!" : "The owner starts it."));
    } else {
        // This sentence needs its own snprintf for the name, so it is built apart and then
        // appended. If both players have dropped, it names only the first.
        char wait[kTimerBytes];
        snprintf(wait, sizeof wait, Mk_Fmt("Waiting for %s to come back."), dropA ? a : b);
        Mk_Cat(sCaption, sizeof sCaption, wait);
    }
    return sCaption;
}

// The tests run from the lobby being closed or still opening, through a chat line being typed, to
// its mode, so someone typing sees the chat caption even when a Ready is due.
const char *LobbyHelp(const MkoScreen *m, const PortLobbyView &v) {
    if (v.state == 3) return "You are out of that lobby. OK takes you back to the online menu.";
    if (v.state == 1)
        return v.owner ? "Opening your lobby! The others join it with its code." : "Knocking at the lobby's door...";
    if (m->lbChat) return "Type a line for everyone in the lobby, then Done! Start sends it too.";
    // An empty code stands for a lobby joined by address, which changes what the owner is told to
    // share.
    const bool byAddress = strnlen(v.code, sizeof v.code) == 0;
    if (v.mode == 0) {
        if (!v.owner)
            return "Welcome to the lobby! Its owner picks who plays and starts the match. Chat while you wait!";
        return byAddress ? "Your lobby is open! The others join with your address and port. Then put two of you in 1P "
                           "and 2P."
                         : "Your lobby is open! Give the others its code: they join with Join Room. Then put two of "
                           "you in 1P and 2P.";
    }
    const s32 side = ReadySide(v);
    // tourReadySides is a bit mask with the values of ReadySide. If it is 2 and this player is
    // side A, 2 & 1 is 0 and the Ready prompt follows; once the player's own bit is set, the
    // general captions return.
    if (side == 0 || (v.tourReadySides & side)) {
        if (v.tour) return "Open the bracket to see who's up next. Spectator slots can watch the match.";
        if (!v.owner) return "Players in numbered slots enter the draw. The other slots are for spectators.";
        return byAddress ? "Share your address and port. Players in numbered slots enter the draw."
                         : "Share the room code. Players in numbered slots enter the draw.";
    }
    if (v.tourReadySeconds < 1) return "Confirm Ready for your next match.";
    snprintf(sTimer, sizeof sTimer, Mk_Fmt("Confirm Ready within %d s"), v.tourReadySeconds);
    return sTimer;
}

const char *TagHelp(const MkoScreen *m) {
    if (m->tagSection == TAG_LOCAL) return RowOr0(kTagLocal, m->tagCur);
    // Row 9 is taken here because kTagRoomSetup ends at row 8.
    if (m->tagCur == 9) return kSharedRules;
    if (!m->tagSetup) {
        if (m->tagCur == 0) return "Search for a simultaneous 2 vs 2 battle.";
        if (m->tagCur == 1) return "Create a team battle or Free for All room for up to ten fighters.";
        return "Join a room with its code.";
    }
    return RowOr0(kTagRoomSetup, m->tagCur);
}

const char *TagRoomHelp(const MkoScreen *m) {
    // This comes first, so while the phase is under 2 a quick match hides the chat, host and
    // moving captions.
    if (m->tagQuick && Mk_N().tagPhase() < 2) return "Waiting for four players to join the 2 vs 2 battle.";
    if (m->tagChatTyping) return "Type your message with the keyboard. ENTER sends it and ESC closes the chat.";
    if (!Port_TagHost()) return "The host arranges the teams and starts character selection.";
    if (m->tagMoving >= 0) return "Choose a destination slot for this player.";
    return "Arrange the teams and choose your fighters.";
}

const char *FighterSettingsHelp() {
    const s32 row = Mk_PageRow(MKO_PAGE_TAG_FIGHTERS);
    // The view changes what a row means: row 5 picks a fighter slot in view 0 and copies combat
    // settings in the other.
    if (Mk_PageView(MKO_PAGE_TAG_FIGHTERS) == 0) {
        if (row >= 1 && row <= 6) return kHealth[row - 1];
        return "Choose a fighter slot to edit. Each slot has its own health settings.";
    }
    if (row == 1)
        return "Boss preset: no flinching, 150% damage dealt and 50% damage received. Health is set separately.";
    if (row == 5) return "Copy this fighter's combat settings to the active slots on the same team.";
    return "Tune each fighter's damage, resistance and reaction to hits.";
}

const char *RecoveryHelp() {
    const s32 row = Mk_PageRow(MKO_PAGE_TAG_RECOVERY);
    if (row == 0 || row == 1)
        return "Enable revival independently for each team. A fully defeated team cannot revive itself.";
    if (row == 7)
        return "CPU allies assess nearby enemies before approaching a downed teammate. Interrupted progress is "
               "retained.";
    if (row == 8) return "Set the number of Tovari Herbs each fighter can use. Hold L2 and press SELECT to heal.";
    return "Stay near a downed ally to revive them. Extra helpers speed up recovery; movement and hits interrupt your "
           "contribution.";
}

const char *BattleRulesHelp() {
    const s32 row = Mk_PageRow(MKO_PAGE_TAG_RULES);
    const bool fromRoom = Mk_PageView(MKO_PAGE_TAG_RULES) == MKO_PAGE_TAG_ROOM;
    // Prediction is set for one's own game, so row 5 is answered before the guest test, which
    // gives guests in a room one caption for the other rows.
    if (row == 5) return "Set how many frames your game can predict in online Rar Aver battles.";
    if (fromRoom && !Port_TagHost()) return "These are the host's battle rules. All players use the same settings.";
    if (row == 0) return "Choose who announces the fight.";
    if (row == 1) return "Allow powerful attacks to destroy stages that have a destroyed version.";
    if (row == 4)
        return fromRoom ? "The minimum input delay was set when the room was created."
                        : "Set the minimum input delay in frames. Automatic adapts to the connection.";
    if (row == 2 || row == 3)
        return "Allow CPU fighters on this team to transform. Players and cooperative fusion have their own controls.";
    return "";
}

const char *ReplaysHelp() {
    char a[100], b[100];
    // One size is passed for both names, so a and b must stay equally long.
    if (!Mk_QuelmTubeSelectedNames(a, b, sizeof a))
        return "Watch the featured fights of the last 24 hours. The listing is renewed on Sunday at 23:59 (Argentina "
               "time).";
    // The names are data: they fill the translated format, never become one.
    snprintf(sCaption, sizeof sCaption, Mk_Fmt("Enjoy the fight of %s against %s!"), a[0] ? a : Mk_Fmt("Player 1"),
             b[0] ? b : Mk_Fmt("Player 2"));
    return sCaption;
}

}  // namespace

const char *Mk_Help() {
    const MkoScreen *m = Mk();
    // No screen gives an empty string, not null, as does a mode without a caption.
    if (!m) return "";
    switch (m->mode) {
    case MKO_PAGE_HUB: return Mk_HubRowHelp(m->hubCur);
    case MKO_PAGE_CREATE:
        // With a delay already set, row 5 falls through to the general captions below.
        if (m->crCur == 5 && m->delay < 0)
            return "Automatic input delay uses the ping and the room's rollback setting.";
        if (m->createAddress) return "Host a lobby by address. Share your address and port with the other players.";
        return "Choose the match rules, create a room and share its code.";
    case MKO_PAGE_JOIN_CODE:
        return "Enter the six-character room code or paste it from the clipboard, then confirm to join.";
    case MKO_PAGE_SEARCHING:
        if (m->found) return "Here we go! The match is starting!";
        if (m->host == 2)
            return "Quick Match searches its public queue. It only matches players using the same battle type. To "
                   "enter a room code, choose Join Room.";
        if (m->host == 0) return "Joining the private room with this code. Wait for the host to connect.";
        if (m->host == 1)
            return "Your private room is open. Share its code; your rival must choose Join Room and enter it. Quick "
                   "Match does not use room codes.";
        return "";
    case MKO_PAGE_PROFILE: return "Choose the player name shown to opponents and other players in your rooms.";
    case MKO_PAGE_NICKNAME:
        return "Enter your player name, then choose Done. SQUARE deletes a character; START confirms.";
    case MKO_PAGE_QUICK:
        if (m->qkCur == 1)
            return "Auto: rivals near you first. A region: players there first, everyone after 40 s. Anywhere: the "
                   "fastest.";
        return "Press Search to enter the public queue. It only matches players searching the same battle type. To "
               "use a room code, choose Join Room.";
    case MKO_PAGE_SPARRING: return "Warm up at the tournament while we search! Pick yourself and a sparring partner.";
    case MKO_PAGE_BLOCKED:
        // The code page serves both kinds of room, so tagJoin tells whether it was opened for a
        // team battle.
        if (m->blockBack == MKO_PAGE_TAG || (m->blockBack == MKO_PAGE_JOIN_CODE && m->tagJoin))
            return "Every player needs the same KRV B14 Rev2 build and verified game data.";
        return "Online fights require the same KRV B14 Rev2 build and verified data on both computers.";
    case MKO_PAGE_TAG: return TagHelp(m);
    case MKO_PAGE_TAG_ROOM: return TagRoomHelp(m);
    case MKO_PAGE_LOBBY: return LobbyHelp(m, Mk_LobbyViewNow());
    case MKO_PAGE_JOIN_ADDRESS: return "Enter the host address and port, then choose Join.";
    case MKO_PAGE_TOURNAMENT: return BracketHelp(Mk_LobbyViewNow());
    case MKO_PAGE_RANKED:
        if (m->rankedPage == 2) return "Ranked rules, monthly seasons and rewards.";
        return "Play one-on-one Ranked matches and view the global standings.";
    case MKO_PAGE_TAG_SETTINGS:
        if (Mk_PageRow(MKO_PAGE_TAG_SETTINGS) == 7)
            return "Local battles: hold L2 and press R3 near a CPU ally to coordinate your energy attacks. Both "
                   "fighters need ki and compatible techniques.";
        return "Set the camera for your Rar Aver battles.";
    case MKO_PAGE_TAG_FIGHTERS: return FighterSettingsHelp();
    case MKO_PAGE_TAG_RECOVERY: return RecoveryHelp();
    case MKO_PAGE_TAG_FUSION:
        return "Use R3 + direction near a compatible ally; R3 accepts. Control is random and both players help in "
               "clashes. The spectator follows only the fusion. L3 + R3 separates temporary fusions; the timer also "
               "ends them.";
    case MKO_PAGE_TAG_RULES: return BattleRulesHelp();
    case MKO_PAGE_TAG_ROOM_SETTINGS: return kSharedRules;
    case MKO_PAGE_TRAINING:
    case MKO_PAGE_TAG_TUTORIAL: return Mk_TagHelp();
    case MKO_PAGE_PUBLIC_ROOMS: return "Select an open room to join it.";
    case MKO_PAGE_ROOM_ACCESS: {
        const s32 row = Mk_PageRow(MKO_PAGE_ROOM_ACCESS);
        return row == 0   ? "Share the room code with the people you invite."
               : row == 1 ? "Anyone can find and join this room."
                          : "";
    }
    case MKO_PAGE_ROOMS: {
        const s32 row = Mk_PageRow(MKO_PAGE_ROOMS);
        return row == 0   ? "Browse open duel, tournament and Rar Aver rooms."
               : row == 1 ? "Enter the code shared by the host."
                          : "";
    }
    case MKO_PAGE_REPLAYS: return ReplaysHelp();
    default: return "";
    }
}

// Appends text to a buffer of size bytes and cuts it rather than overrun. The two must not
// overlap, since memcpy copies between them.
void Mk_Cat(char *out, size_t size, const char *text) {
    if (!out || size < 1 || !text) return;
    // If out has no terminator in its first size - 1 bytes, nothing is added and its last byte
    // becomes the terminator.
    const size_t at = strnlen(out, size - 1);
    size_t n = strlen(text);
    // A cut is moved back to the start of a UTF-8 character. With size 8, abcde in out and a text
    // of x, é and y, 2 bytes are left, but the second is half of é, so only x is added.
    if (at + n > size - 1) {
        n = size - 1 - at;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
    }
    memcpy(out + at, text, n);
    out[at + n] = 0;
}
