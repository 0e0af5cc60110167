// The tag-team room model: every operation validates first and changes the room only once all
// checks passed, so a refused request leaves the room byte for byte as it was.
#include "common/tagroom/tag_team.h"

#include <cstring>

namespace {

// Runs a room from lobby through character select, loading and arming to the fight, as plain
// functions over one TtRoom. Requests pass through Valid or Owner, which compare epoch, phase and
// sender, and a successful change then raises the revision, or revision and epoch together when
// older requests must lapse. Seats are packed on entering select and put back by their lobby slots
// on return. Separate helpers hash the options and the load state, so that members can prove they
// agree, and a ring of input frames hands out a frame once the pads of its seats are complete.
constexpr std::uint32_t kFnv32Basis = 2166136261u;
constexpr std::uint32_t kFnv32Prime = 16777619u;
constexpr std::uint64_t kFnv64Basis = 14695981039346656037ull;
constexpr std::uint64_t kFnv64Prime = 1099511628211ull;
constexpr std::uint32_t kWireMagic = 0x54540009u;
constexpr int kOptionWordsV1 = kTtCombatFirst;
constexpr int kHealthKeyCount = kTtSeats * kTtHealthWords;
// Five players of five health words each: the stride between the two teams' blocks in the option
// words.
constexpr int kHealthKeysPerTeam = 25;
constexpr int kTeams = 2;
constexpr int kTargetCountMin = 4;
constexpr int kPercentMin = 1;
constexpr int kPercentMax = 100;
constexpr std::int32_t kHealthPointsMax = 9999999;
constexpr std::uint32_t kCombatPercentMin = 25;
constexpr std::uint32_t kCombatPercentMax = 400;
// A combat word holds damage in bits 0 to 8 and resistance in bits 9 to 17, both as percentages.
constexpr std::uint32_t kCombatPercentMask = 0x1ff;
constexpr int kCombatResistShift = 9;
constexpr std::uint32_t kCombatLimit = 1u << 19;  // bit 18 is the last one used
constexpr std::uint8_t kNeutralStick = 0x7f;
constexpr int kNeutralStickFirst = 4;
constexpr int kNeutralStickLast = 5;
constexpr char kNameFirst = 32;
constexpr char kNameLast = 126;

const char *const kOptionKeys[kTtScalarOptions] = {
    "tag_off_custom",    "tag_off_tovari",    "tag_off_joint",      "tag_off_fusion",  "tag_fusion_seconds",
    "tag_revive_team1",  "tag_revive_team2",  "tag_revive_seconds", "tag_revive_charge", "tag_revive_health",
    "tag_revive_radius", "tag_revive_cpu",    "tag_revive_opacity",
};
const std::int32_t kOptionDefaults[kTtScalarOptions] = {1, 0, 1, 1, 150, 0, 0, 10, 0, 25, 40, 1, 30};
const std::int32_t kOptionMin[kTtScalarOptions] = {0, 0, 0, 0, 10, 0, 0, 5, 0, 1, 20, 0, 10};
const std::int32_t kOptionMax[kTtScalarOptions] = {1, 5, 1, 1, 600, 1, 1, 20, 1, 100, 100, 1, 80};
const char *const kHealthFields[kTtHealthWords] = {"scale", "max", "start", "percent", "freeze"};
const std::int32_t kHealthMin[kTtHealthWords] = {kPercentMin, 0, 0, kPercentMin, 0};
const std::int32_t kHealthMax[kTtHealthWords] = {kPercentMax, kHealthPointsMax, kHealthPointsMax, kPercentMax, 1};
const std::int32_t kHealthDefault[kTtHealthWords] = {1, 0, 0, kPercentMax, 0};

// Indexed directly by result code in Tt_ResultText, so the order must follow the codes from TT_OK
// to TT_DESYNC.
const char *const kResultTexts[] = {
    "",
    "Wrong room phase.",
    "Room or player not found.",
    "This room is full.",
    "Only the host can do that.",
    "Wait for your team's turn.",
    "Invalid fighter or room settings.",
    "Waiting for all players.",
    "The room changed. Try again.",
    "The room setup or base game data does not match.",
    "The battle states remained different. A synchronization report was saved in mko/logs.",
};

// Read as signed, zero and ids with the top bit set are not positive, which keeps empty seats and
// such ids out of the human range.
bool IsHumanId(TtMember m) { return static_cast<std::int32_t>(m) > 0; }
bool Occupied(const TtPlayer &p) { return p.member != 0; }
bool Human(const TtPlayer &p) { return p.member != 0 && !p.cpu; }

// The epoch is tested first, so a request from before a layout change reports TT_STALE even when
// the phase has moved on as well.
int Valid(const TtRoom *r, TtMember sender, std::uint32_t epoch, int phase) {
    if (epoch != r->epoch) return TT_STALE;
    if (r->phase != phase) return TT_BAD_PHASE;
    if (sender == 0 || Tt_Seat(r, sender) < 0) return TT_BAD_MEMBER;
    return TT_OK;
}

int Owner(const TtRoom *r, TtMember sender, std::uint32_t epoch, int phase) {
    int v = Valid(r, sender, epoch, phase);
    if (v != TT_OK) return v;
    return sender == r->host ? TT_OK : TT_NOT_OWNER;
}

// Cleared seat: nobody, no character, keeps its team, sits at its own lobby slot.
void ClearSeat(TtRoom *r, int seat) {
    TtPlayer &p = r->players[seat];
    int team = p.team;
    std::memset(&p, 0, sizeof p);
    p.chara = -1;
    p.team = team;
    p.lobby_slot = seat;
}

// Returns the seats to "nothing picked" without touching who sits where. The hash is taken last
// because the items just cleared are part of it. Callers raise the revision themselves.
void ClearChoices(TtRoom *r) {
    for (TtPlayer &p : r->players) {
        p.chara = -1;
        p.costume = 0;
        p.confirmed = 0;
        p.loaded = 0;
        p.armed = 0;
        p.ended = 0;
        std::memset(p.items, 0, sizeof p.items);
    }
    r->load_digest = 0;
    r->options_hash = Tt_OptionsHash(r);
}

// The epoch stays, so requests already on their way for this layout are still accepted.
void Changed(TtRoom *r) { r->revision++; }
// With the new epoch, Valid answers requests made for the old layout with TT_STALE.
void LayoutChanged(TtRoom *r) {
    r->epoch++;
    r->revision++;
}

// Moves occupied seats to the front and keeps their relative order: with seats 0 and 3 of four
// taken, the new order is 0, 3, 1, 2. The lobby slots are written first, since they are what
// Tt_RestoreLobbySlots later uses to undo the move. Entries past slot_count come out zeroed, and
// the ClearChoices that follows in Tt_BeginSelect gives them chara -1.
void PackSeats(TtRoom *r) {
    TtPlayer packed[kTtSeats];
    std::memset(packed, 0, sizeof packed);
    int n = 0;
    for (int i = 0; i < r->slot_count; i++) r->players[i].lobby_slot = i;
    for (int i = 0; i < r->slot_count; i++)
        if (Occupied(r->players[i])) packed[n++] = r->players[i];
    for (int i = 0; i < r->slot_count; i++)
        if (!Occupied(r->players[i])) packed[n++] = r->players[i];
    std::memcpy(r->players, packed, sizeof packed);
}

// The member pointer lets one walk serve confirmed, loaded and armed. Empty seats do not hold the
// room back.
bool AllOccupied(const TtRoom *r, int TtPlayer::*flag) {
    // Team 0 first, then team 1: the first unready seat is the one the players are told about.
    for (int team = 0; team < kTeams; team++)
        for (int i = 0; i < r->slot_count; i++) {
            const TtPlayer &p = r->players[i];
            if (Occupied(p) && p.team == team && !(p.*flag)) return false;
        }
    for (int i = 0; i < r->slot_count; i++) {
        const TtPlayer &p = r->players[i];
        if (Occupied(p) && !(p.*flag)) return false;  // a team outside 0..1 still counts
    }
    return true;
}

// Collects digits from the lowest up and writes them out reversed; the do loop makes 0 print as
// "0". Negative values are not handled, and no terminator is written, so the target must be zeroed
// beforehand.
void PutDigits(char *&out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) *out++ = digits[--n];
}

// Advances the caller's pointer past the text and writes no terminator, so pieces can be chained
// into a zeroed buffer.
void PutText(char *&out, const char *text) {
    while (*text) *out++ = *text++;
}

// The seat is cleared before the id is chosen, so a CPU being replaced frees its own id for reuse.
void MakeCpu(TtRoom *r, int seat, int difficulty) {
    ClearSeat(r, seat);
    TtPlayer &p = r->players[seat];
    p.member = Tt_CpuId(r);
    p.difficulty = difficulty;
    p.cpu = 1;
}

// For 100 percent each way the word is 100 + (100 << 9) = 51300. A zero word fails, because both
// percentages must reach 25.
bool ValidCombat(std::uint32_t w) {
    std::uint32_t damage = w & kCombatPercentMask;
    std::uint32_t resist = (w >> kCombatResistShift) & kCombatPercentMask;
    return w < kCombatLimit && damage >= kCombatPercentMin && damage <= kCombatPercentMax &&
           resist >= kCombatPercentMin && resist <= kCombatPercentMax;
}

// One FNV-1a step for each byte, lowest byte first, so the result does not depend on the machine's
// byte order.
std::uint64_t LoadWord(std::uint64_t h, std::uint32_t v) {
    for (int b = 0; b < 4; b++) {
        h ^= (v >> (8 * b)) & 0xff;
        h *= kFnv64Prime;
    }
    return h;
}

}  // namespace

const char *Tt_ResultText(int code) {
    if (code < TT_OK || code > TT_DESYNC) return "";
    return kResultTexts[code];
}

void Tt_NeutralPad(std::uint8_t pad[kTtPadBytes]) {
    std::memset(pad, 0, kTtPadBytes);
    for (int i = kNeutralStickFirst; i <= kNeutralStickLast; i++) pad[i] = kNeutralStick;
}

// Zero fills the whole field and copies at most kTtNameBytes - 1 characters, so the name is
// terminated and has no leftovers behind it. Bytes above 126 become '?' whether char is signed or
// not: they are either negative or above kNameLast.
void Tt_NameCopy(char out[kTtNameBytes], const char *name) {
    std::memset(out, 0, kTtNameBytes);
    if (!name || !name[0]) name = "Player";
    for (int i = 0; i < kTtNameBytes - 1 && name[i]; i++)
        out[i] = (name[i] < kNameFirst || name[i] > kNameLast) ? '?' : name[i];
}

// Finds the lowest CPU id not seated. The search ends because the room has a fixed number of seats
// to collide with.
TtMember Tt_CpuId(const TtRoom *r) {
    TtMember id = kTtFirstCpu;
    while (Tt_Seat(r, id) >= 0) id++;
    return id;
}

// Puts seats back at their lobby slots, the reverse of PackSeats. It builds a separate array
// because source and target positions overlap. Two seats with the same slot would overwrite each
// other, so slots must stay distinct. Calling it on seats already in lobby order moves nothing.
void Tt_RestoreLobbySlots(TtRoom *r) {
    TtPlayer restored[kTtSeats];
    std::memset(restored, 0, sizeof restored);
    for (int i = 0; i < r->slot_count && i < kTtSeats; i++) {
        int slot = r->players[i].lobby_slot;
        if (slot >= 0 && slot < kTtSeats) restored[slot] = r->players[i];
    }
    std::memcpy(r->players, restored, sizeof restored);
}

void Tt_Open(TtRoom *r, TtMember host, const char *name, int size, std::uint64_t content) {
    std::memset(r, 0, sizeof *r);
    // A bad size or host leaves the room zeroed, with no host and no seats.
    if (size < kTtTeamSizeMin || size > kTtTeamSizeMax || !IsHumanId(host)) return;
    r->host = host;
    r->phase = TT_LOBBY;
    r->result_choice = -1;
    r->team_size = size;
    r->epoch = 1;
    r->revision = 1;
    r->slot_count = 2 * size;
    for (int i = 0; i < kTtSeats; i++) {
        // Even seats go to team 0 and odd seats to team 1, the same parity Tt_Target uses to tell
        // opponents apart.
        r->players[i].team = i % 2;
        r->players[i].lobby_slot = i;
    }
    r->delay = 2;
    r->content = content;
    // Runs while options.version is still 0, so the options hash stays 0 until options are set.
    ClearChoices(r);
    r->players[0].member = host;
    Tt_NameCopy(r->players[0].name, name);
}

// Takes the lowest seat that is empty or held by a CPU, so a human pushes a CPU out. The seat's
// team is kept, and the epoch too, so a join does not invalidate the host's pending requests.
int Tt_Join(TtRoom *r, TtMember member, const char *name, std::uint64_t content) {
    if (r->phase != TT_LOBBY) return TT_BAD_PHASE;
    if (!IsHumanId(member) || Tt_Seat(r, member) >= 0) return TT_BAD_MEMBER;
    if (content != r->content) return TT_MISMATCH;
    int seat = -1;
    for (int i = 0; i < r->slot_count && seat < 0; i++)
        if (!Occupied(r->players[i]) || r->players[i].cpu) seat = i;
    if (seat < 0) return TT_FULL;
    ClearSeat(r, seat);
    r->players[seat].member = member;
    Tt_NameCopy(r->players[seat].name, name);
    r->options_hash = Tt_OptionsHash(r);
    Changed(r);
    return TT_OK;
}

// Needs no epoch, so a member can leave whatever the state. Leaving by the host, or by anyone
// after character select, aborts the room; otherwise it falls back to the lobby with choices
// cleared.
int Tt_Leave(TtRoom *r, TtMember member) {
    if (member == 0 || Tt_Seat(r, member) < 0) return TT_BAD_MEMBER;
    // Restoring moves the seats, so the member's seat has to be looked up again afterwards.
    if (r->phase == TT_SELECT) Tt_RestoreLobbySlots(r);
    int seat = Tt_Seat(r, member);
    // The seat keeps its lobby slot: past character select the seats are packed, and the seat's
    // own index may be another seat's slot (in the lobby both are the same).
    int slot = r->players[seat].lobby_slot;
    ClearSeat(r, seat);
    // ClearSeat set the slot to the seat index, which could duplicate another seat's slot;
    // Ttw_Decode refuses a snapshot with such a pair.
    r->players[seat].lobby_slot = slot;
    if (member == r->host || r->phase > TT_SELECT) {
        r->phase = TT_ABORTED;
    } else {
        r->phase = TT_LOBBY;
        ClearChoices(r);
    }
    r->options_hash = Tt_OptionsHash(r);
    LayoutChanged(r);
    return TT_OK;
}

// Seats 0 and 1 anchor the two teams; the rest fill team 0 up to left, then team 1. For left 3 and
// right 2 the teams read 0, 1, 0, 0, 1. CPUs past the new total are dropped, but a human there
// blocks the change. team_size is not altered; slot_count carries the new capacity.
int Tt_SetTeams(TtRoom *r, TtMember sender, std::uint32_t epoch, int left, int right) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (left < 1 || left > kTtTeamSizeMax || right < 1 || right > kTtTeamSizeMax) return TT_BAD_CHOICE;
    int total = left + right;
    for (int i = total; i < kTtSeats; i++)
        if (Human(r->players[i])) return TT_NOT_READY;
    int onLeft = 0;
    for (int i = 0; i < total; i++) {
        TtPlayer &p = r->players[i];
        p.lobby_slot = i;
        if (i == 0) p.team = 0;
        else if (i == 1) p.team = 1;
        else p.team = onLeft < left ? 0 : 1;
        if (p.team == 0) onLeft++;
    }
    for (int i = total; i < kTtSeats; i++) {
        std::memset(&r->players[i], 0, sizeof r->players[i]);
        r->players[i].chara = -1;
    }
    r->slot_count = total;
    ClearChoices(r);
    LayoutChanged(r);
    return TT_OK;
}

int Tt_SetMode(TtRoom *r, TtMember sender, std::uint32_t epoch, int free_for_all) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (free_for_all < 0 || free_for_all > 1) return TT_BAD_CHOICE;
    // Repeating the current mode succeeds without a new epoch, so no choices or pending requests
    // are lost.
    if (free_for_all == r->free_for_all) return TT_OK;
    r->free_for_all = free_for_all;
    ClearChoices(r);
    LayoutChanged(r);
    return TT_OK;
}

// Turns a seat into a CPU, or empties it when cpu is 0. A seat held by a human is refused with
// TT_NOT_OWNER, even for the host.
int Tt_SetSlot(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int cpu, int difficulty) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (seat < 0 || seat >= r->slot_count || cpu < 0 || cpu > 1 || difficulty < 0 || difficulty > kTtDifficultyMax)
        return TT_BAD_CHOICE;
    if (Human(r->players[seat])) return TT_NOT_OWNER;
    ClearSeat(r, seat);
    if (cpu) {
        MakeCpu(r, seat, difficulty);
        char *out = r->players[seat].name;
        PutText(out, "CPU ");
        // Seat 4 becomes "CPU 05" and seat 9 "CPU 10"; ClearSeat zeroed the name, so the text ends
        // properly.
        if (seat + 1 < 10) *out++ = '0';
        PutDigits(out, seat + 1);
    }
    r->options_hash = Tt_OptionsHash(r);
    LayoutChanged(r);
    return TT_OK;
}

// Seats already held by a CPU are made anew with the given difficulty; human seats are skipped.
// The number in the name is the seat number and not a count within the team, so seat 2 on team 0
// is "CPU Blue 3".
int Tt_FillCPU(TtRoom *r, TtMember sender, std::uint32_t epoch, int difficulty) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (difficulty < 0 || difficulty > kTtDifficultyMax) return TT_BAD_CHOICE;
    for (int i = 0; i < r->slot_count; i++) {
        if (Occupied(r->players[i]) && !r->players[i].cpu) continue;
        MakeCpu(r, i, difficulty);
        char *out = r->players[i].name;
        PutText(out, r->players[i].team == 0 ? "CPU Blue " : "CPU Red ");
        PutDigits(out, i + 1);
    }
    r->options_hash = Tt_OptionsHash(r);
    Changed(r);
    return TT_OK;
}

int Tt_SetBattleRules(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint32_t rules) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (rules >= kTtRulesLimit) return TT_BAD_CHOICE;
    if (rules == r->battle_rules) return TT_OK;
    r->battle_rules = rules;
    LayoutChanged(r);
    return TT_OK;
}

int Tt_SetOptions(TtRoom *r, TtMember sender, std::uint32_t epoch, const TtOptions *o) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (!o || !Tt_OptionsValid(o)) return TT_BAD_CHOICE;
    // Once a room has options their version is fixed; a different version is a mismatch, not an
    // upgrade.
    if (r->options.version != 0 && r->options.version != o->version) return TT_MISMATCH;
    if (std::memcmp(&r->options, o, sizeof *o) == 0) return TT_OK;
    r->options = *o;
    // Comes after the assignment, since it also recomputes the hash over the new options.
    ClearChoices(r);
    LayoutChanged(r);
    return TT_OK;
}

// Swaps two seats. Only the from seat must hold a human; the other may be empty, a CPU or another
// human. Team and lobby slot belong to the position, so they are written back after the swap and
// the player changes side when the seats differ in team.
int Tt_MovePlayer(TtRoom *r, TtMember sender, std::uint32_t epoch, int from, int to) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (from < 0 || from >= r->slot_count || to < 0 || to >= r->slot_count || !Human(r->players[from]))
        return TT_BAD_CHOICE;
    TtPlayer a = r->players[from];
    TtPlayer b = r->players[to];
    int teamFrom = a.team, teamTo = b.team;
    r->players[from] = b;
    r->players[to] = a;
    r->players[from].team = teamFrom;
    r->players[to].team = teamTo;
    r->players[from].lobby_slot = from;
    r->players[to].lobby_slot = to;
    r->options_hash = Tt_OptionsHash(r);
    LayoutChanged(r);
    return TT_OK;
}

// Both teams need at least one occupant, CPUs included, also in free for all. Packing must happen
// while seats are still in lobby order, because PackSeats records the current index as the lobby
// slot.
int Tt_BeginSelect(TtRoom *r, TtMember sender, std::uint32_t epoch) {
    int v = Owner(r, sender, epoch, TT_LOBBY);
    if (v != TT_OK) return v;
    if (Tt_TeamCount(r, 0, 1) + Tt_TeamCount(r, 1, 1) < 2 || Tt_TeamCount(r, 0, 1) < 1 || Tt_TeamCount(r, 1, 1) < 1)
        return TT_NOT_READY;
    PackSeats(r);
    ClearChoices(r);
    r->phase = TT_SELECT;
    Changed(r);
    return TT_OK;
}

int Tt_CancelSelect(TtRoom *r, TtMember sender, std::uint32_t epoch) {
    int v = Owner(r, sender, epoch, TT_SELECT);
    if (v != TT_OK) return v;
    Tt_RestoreLobbySlots(r);
    ClearChoices(r);
    r->phase = TT_LOBBY;
    LayoutChanged(r);
    return TT_OK;
}

// The host picks for CPUs and humans pick for themselves. Character -1 withdraws a confirmed pick
// and is handled before the turn rule, so it works out of turn. With version 2 options seats pick
// in any order, once each; otherwise a team picks in seat order, independently of the other team.
int Tt_ChooseSeat(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int chara, int costume) {
    int v = Valid(r, sender, epoch, TT_SELECT);
    if (v != TT_OK) return v;
    if (seat < 0 || seat >= r->slot_count || !Occupied(r->players[seat])) return TT_BAD_MEMBER;
    TtPlayer &p = r->players[seat];
    if (p.cpu ? sender != r->host : sender != p.member) return TT_NOT_OWNER;
    if (chara == -1) {
        if (!p.confirmed) return TT_NOT_READY;
        p.chara = -1;
        p.costume = 0;
        p.confirmed = 0;
        std::memset(p.items, 0, sizeof p.items);
        r->options_hash = Tt_OptionsHash(r);
        Changed(r);
        return TT_OK;
    }
    if (r->options.version == 2) {
        // A confirmed seat has to withdraw before it can pick again.
        if (p.confirmed) return TT_NOT_TURN;
    } else if (Tt_Turn(r, p.team) != seat) {
        return TT_NOT_TURN;
    }
    if (costume < 0 || costume > kTtCostumeMax || chara < 0 || chara > kTtCharaMax) return TT_BAD_CHOICE;
    p.chara = chara;
    p.costume = costume;
    p.confirmed = 1;
    Changed(r);
    return TT_OK;
}

// Picks a character together with its items. The item checks precede Tt_ChooseSeat because that
// call already changes the room, and a refusal after it would leave half a choice. Nonzero items
// need options with presets switched on; an all-zero list is accepted without them.
int Tt_ChooseItems(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int chara, int costume,
                   const std::uint16_t items[kTtItems]) {
    int v = Valid(r, sender, epoch, TT_SELECT);
    if (v != TT_OK) return v;
    bool any = false;
    for (int i = 0; i < kTtItems; i++) {
        if (items[i] > kTtItemMax) return TT_BAD_CHOICE;
        any = any || items[i] != 0;
    }
    if (any && (r->options.version == 0 || r->options.value[TT_OPT_PRESETS] == 0)) return TT_BAD_CHOICE;
    v = Tt_ChooseSeat(r, sender, epoch, seat, chara, costume);
    if (v != TT_OK) return v;
    std::memcpy(r->players[seat].items, items, sizeof r->players[seat].items);
    r->options_hash = Tt_OptionsHash(r);
    return TT_OK;
}

int Tt_Choose(TtRoom *r, TtMember sender, std::uint32_t epoch, int chara, int costume) {
    return Tt_ChooseSeat(r, sender, epoch, Tt_Seat(r, sender), chara, costume);
}

int Tt_SetArena(TtRoom *r, TtMember sender, std::uint32_t epoch, int stage, int bgm, int attacks) {
    int v = Owner(r, sender, epoch, TT_SELECT);
    if (v != TT_OK) return v;
    if (stage < 0 || stage > kTtStageMax || bgm < 0 || bgm > kTtBgmMax || attacks < 0 || attacks > 1)
        return TT_BAD_CHOICE;
    if (!AllOccupied(r, &TtPlayer::confirmed)) return TT_NOT_READY;
    r->stage = stage;
    r->bgm = bgm;
    r->attacks = attacks;
    Changed(r);
    return TT_OK;
}

// Stores the digest the host supplies; Tt_Loaded then holds the members to that value.
int Tt_BeginLoad(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint64_t digest) {
    int v = Owner(r, sender, epoch, TT_SELECT);
    if (v != TT_OK) return v;
    if (!AllOccupied(r, &TtPlayer::confirmed)) return TT_NOT_READY;
    r->phase = TT_LOADING;
    r->load_digest = digest;
    Changed(r);
    return TT_OK;
}

int Tt_Loaded(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint64_t digest) {
    int v = Valid(r, sender, epoch, TT_LOADING);
    if (v != TT_OK) return v;
    if (digest != r->load_digest) return TT_MISMATCH;
    r->players[Tt_Seat(r, sender)].loaded = 1;
    // CPUs send no reports of their own, so the host's report counts for them; without this Tt_Arm
    // would wait forever.
    if (sender == r->host)
        for (int i = 0; i < r->slot_count; i++)
            if (r->players[i].cpu && Occupied(r->players[i])) r->players[i].loaded = 1;
    Changed(r);
    return TT_OK;
}

int Tt_Arm(TtRoom *r, TtMember sender, std::uint32_t epoch) {
    int v = Owner(r, sender, epoch, TT_LOADING);
    if (v != TT_OK) return v;
    if (!AllOccupied(r, &TtPlayer::loaded)) return TT_NOT_READY;
    r->phase = TT_ARMED;
    Changed(r);
    return TT_OK;
}

int Tt_ArmAck(TtRoom *r, TtMember sender, std::uint32_t epoch) {
    int v = Valid(r, sender, epoch, TT_ARMED);
    if (v != TT_OK) return v;
    r->players[Tt_Seat(r, sender)].armed = 1;
    // As with loading, the host acknowledges on behalf of the CPUs.
    if (sender == r->host)
        for (TtPlayer &p : r->players)
            if (p.cpu && Occupied(p)) p.armed = 1;
    Changed(r);
    return TT_OK;
}

int Tt_Start(TtRoom *r, TtMember sender, std::uint32_t epoch) {
    int v = Owner(r, sender, epoch, TT_ARMED);
    if (v != TT_OK) return v;
    if (!AllOccupied(r, &TtPlayer::armed)) return TT_NOT_READY;
    r->result_choice = -1;
    r->phase = TT_FIGHT;
    Changed(r);
    return TT_OK;
}

int Tt_Count(const TtRoom *r) {
    int n = 0;
    for (const TtPlayer &p : r->players) n += Occupied(p);
    return n;
}

int Tt_Seat(const TtRoom *r, TtMember member) {
    // Empty seats hold member 0, so searching for 0 would find one of them.
    if (member == 0) return -1;
    for (int i = 0; i < kTtSeats; i++)
        if (r->players[i].member == member) return i;
    return -1;
}

int Tt_Humans(const TtRoom *r) {
    int n = 0;
    for (int i = 0; i < r->slot_count && i < kTtSeats; i++) n += Human(r->players[i]);
    return n;
}

int Tt_Capacity(const TtRoom *r) { return r->slot_count; }

// With occupied at 0 it counts the team's seats, otherwise just those taken.
int Tt_TeamCount(const TtRoom *r, int team, int occupied) {
    if (team < 0 || team > 1) return 0;
    int n = 0;
    for (int i = 0; i < r->slot_count && i < kTtSeats; i++)
        if (r->players[i].team == team && (!occupied || Occupied(r->players[i]))) n++;
    return n;
}

// The first unconfirmed occupant of the team, or -1 outside select or when the whole team has
// picked.
int Tt_Turn(const TtRoom *r, int team) {
    if (r->phase != TT_SELECT || team < 0 || team > 1) return -1;
    for (int i = 0; i < r->slot_count && i < kTtSeats; i++) {
        const TtPlayer &p = r->players[i];
        if (p.team == team && Occupied(p) && !p.confirmed) return i;
    }
    return -1;
}

// Finds the next living opponent from current in the given direction; opponents differ from the
// actor in parity. With four actors alive, actor 0, current 1 and direction 1, it passes 2 and
// returns 3. An actor that is out, or a count below 4, gives -1.
int Tt_Target(int actor, int current, int direction, int count, std::uint32_t alive) {
    if (count < kTargetCountMin || count > kTtSeats || actor < 0 || actor >= count || !(alive >> actor & 1)) return -1;
    if (current < 0 || current >= count) current = actor;
    int step = direction < 0 ? -1 : 1;
    // The count-th step lands on the start again, so a sole living opponent stays selected.
    for (int i = 0; i < count; i++) {
        // Adding count keeps the sum from going negative: stepping back from 0 of 4 gives 3.
        current = (count + current + step) % count;
        if ((current % 2) != (actor % 2) && (alive >> current & 1)) return current;
    }
    return -1;
}

void Tt_OptionsDefault(TtOptions *o) {
    // The combat words stay zero, which version 1 does not check; a version 2 record needs them
    // filled in to be valid.
    std::memset(o, 0, sizeof *o);
    o->version = 1;
    for (int i = 0; i < kTtScalarOptions; i++) o->value[i] = kOptionDefaults[i];
    for (int j = 0; j < kTtSeats; j++)
        for (int f = 0; f < kTtHealthWords; f++) o->value[kTtHealthFirst + j * kTtHealthWords + f] = kHealthDefault[f];
}

int Tt_OptionsValid(const TtOptions *o) {
    if (!o || (o->version != 1 && o->version != 2)) return 0;
    for (int i = 0; i < kTtScalarOptions; i++)
        if (o->value[i] < kOptionMin[i] || o->value[i] > kOptionMax[i]) return 0;
    for (int n = 0; n < kHealthKeyCount; n++) {
        std::int32_t w = o->value[kTtHealthFirst + n];
        int f = n % kTtHealthWords;
        if (w < kHealthMin[f] || w > kHealthMax[f]) return 0;
    }
    if (o->version == 2)
        for (int j = 0; j < kTtSeats; j++)
            if (!ValidCombat(static_cast<std::uint32_t>(o->value[kTtCombatFirst + j]))) return 0;
    return 1;
}

int Tt_OptionIndex(const char *key) {
    if (!key) return -1;
    for (int i = 0; i < kTtScalarOptions; i++)
        if (std::strcmp(key, kOptionKeys[i]) == 0) return i;
    static const char kHealthPrefix[] = "tag_hp";
    const std::size_t prefix = sizeof kHealthPrefix - 1;
    if (std::strncmp(key, kHealthPrefix, prefix) != 0) return -1;
    const char *p = key + prefix;
    // The tests run left to right and stop at a terminator, so a short key is not read past its
    // end.
    if (p[0] < '1' || p[0] > '2' || p[1] < '1' || p[1] > '5' || p[2] != '_') return -1;
    for (int f = 0; f < kTtHealthWords; f++)
        if (std::strcmp(p + 3, kHealthFields[f]) == 0)
            return kTtHealthFirst + (p[0] - '1') * kHealthKeysPerTeam + (p[1] - '1') * kTtHealthWords + f;
    return -1;
}

// Inverse of Tt_OptionIndex. Health word 36 gives team 36 / 25 + 1 = 2, player (36 / 5) % 5 + 1 =
// 3 and field 36 % 5 = 1, so "tag_hp23_max". Combat words have no key and return 0.
int Tt_OptionKey(int index, char *out, int size) {
    if (!out || size < kTtNameBytes + 4 || index < 0 || index >= kTtCombatFirst) return 0;
    std::memset(out, 0, static_cast<std::size_t>(size));
    if (index < kTtScalarOptions) {
        std::strncpy(out, kOptionKeys[index], static_cast<std::size_t>(size) - 1);
        return 1;
    }
    int n = index - kTtHealthFirst;
    char *w = out;
    PutText(w, "tag_hp");
    *w++ = static_cast<char>('1' + n / kHealthKeysPerTeam);
    *w++ = static_cast<char>('1' + (n / kTtHealthWords) % 5);
    *w++ = '_';
    PutText(w, kHealthFields[n % kTtHealthWords]);
    return 1;
}

// Covers the option words of the version in use and the items of the seats in their current order.
// With version 0 there is nothing to hash, so the stored value is returned, which lets a decoded
// snapshot keep the hash it arrived with.
std::uint32_t Tt_OptionsHash(const TtRoom *r) {
    if (r->options.version == 0) return r->options_hash;
    std::uint32_t h = (r->options.version ^ kFnv32Basis) * kFnv32Prime;
    int words = r->options.version == 2 ? kTtOptionWords : kOptionWordsV1;
    for (int i = 0; i < words; i++) {
        std::uint32_t w = static_cast<std::uint32_t>(r->options.value[i]);
        for (int b = 0; b < 4; b++) {
            h ^= (w >> (8 * b)) & 0xff;
            h *= kFnv32Prime;
        }
    }
    for (const TtPlayer &p : r->players)
        for (std::uint16_t item : p.items) {
            h ^= item & 0xff;
            h *= kFnv32Prime;
            h ^= item >> 8;
            h *= kFnv32Prime;
        }
    // Zero is reserved for a room without options, which Tt_LoadDigest leaves out.
    return h == 0 ? 1 : h;
}

// Fingerprints what members must share before a fight. Options hash and battle rules enter when
// nonzero, and the stage only along with battle rules. Names, member ids and music are left out,
// so differences there go unnoticed. Changing the order or set of words changes the digest.
std::uint64_t Tt_LoadDigest(const TtRoom *r) {
    std::uint64_t h = kFnv64Basis;
    auto word = [&h](int v) { h = LoadWord(h, static_cast<std::uint32_t>(v)); };
    h = LoadWord(h, kWireMagic);
    word(r->free_for_all);
    h = LoadWord(h, static_cast<std::uint32_t>(r->content));
    h = LoadWord(h, static_cast<std::uint32_t>(r->content >> 32));
    word(r->team_size);
    word(r->time);
    word(r->delay);
    word(r->slot_count);
    if (r->options_hash != 0) h = LoadWord(h, r->options_hash);
    if (r->battle_rules != 0) {
        h = LoadWord(h, r->battle_rules);
        word(r->stage);
    }
    for (int i = 0; i < r->slot_count && i < kTtSeats; i++) {
        const TtPlayer &p = r->players[i];
        word(i);
        word(p.team);
        word(p.chara);
        word(p.costume);
        word(p.cpu);
        word(p.difficulty);
        word(p.confirmed);
    }
    return h;
}

void Tt_InputsReset(TtInputs *q, std::uint32_t epoch, int seats) {
    std::memset(q, 0, sizeof *q);
    q->epoch = epoch;
    // With 0 seats the queue is inert: puts report TT_BAD_MEMBER and takes TT_NOT_READY.
    q->seats = (seats >= 2 && seats <= kTtSeats) ? seats : 0;
}

int Tt_InputPut(TtInputs *q, std::uint32_t epoch, int seat, std::uint32_t frame, const std::uint8_t *pad) {
    // The unsigned difference refuses both sides of the window at once: with next at 10, frame 9
    // wraps to 0xffffffff and is stale, like a frame too far ahead.
    if (epoch != q->epoch || frame - q->next >= static_cast<std::uint32_t>(kTtRingFrames)) return TT_STALE;
    if (!pad || seat < 0 || seat >= q->seats) return TT_BAD_MEMBER;
    TtInputFrame &slot = q->ring[frame % kTtRingFrames];
    std::uint32_t bit = 1u << seat;
    if (slot.frame != frame) {
        slot.frame = frame;
        slot.mask = 0;
    } else if (slot.mask & bit) {
        // A resent pad is fine if identical; a different one is refused and the first stays.
        return std::memcmp(slot.pad[seat], pad, kTtPadBytes) == 0 ? TT_OK : TT_MISMATCH;
    }
    std::memcpy(slot.pad[seat], pad, kTtPadBytes);
    slot.mask |= bit;
    return TT_OK;
}

// Hands out frames strictly in order. For four seats the mask must be 0b1111; until then nothing
// changes and the caller can try again. The out buffer must hold pads for the full seat array, not
// just the seats in use.
int Tt_InputTake(TtInputs *q, std::uint8_t *out) {
    if (q->seats == 0 || !out) return TT_NOT_READY;
    TtInputFrame &slot = q->ring[q->next % kTtRingFrames];
    std::uint32_t all = (1u << q->seats) - 1;
    if (slot.frame != q->next || slot.mask != all) return TT_NOT_READY;
    std::memcpy(out, slot.pad, sizeof slot.pad);
    slot.mask = 0;
    q->next++;
    return TT_OK;
}
