// The room record codec. Decoders treat every record as hostile: they check the whole record
// before touching the caller's room, and commit in one copy at the end.
#include "common/tagroom/tag_team_wire.h"

#include <cstring>

namespace {

// Translates rooms, options and requests to and from fixed-size records of little-endian words.
// Ttw_Snapshot writes the room without its options and items, and Ttw_OptionsSnapshot writes those
// separately under the same epoch, revision and hash. On the receiving side Ttw_Decode must come
// first, since Ttw_ApplyOptions accepts an options record only if it matches the room just
// decoded. The small read and write helpers carry the byte order for the rest.
constexpr int kOptionWordsV1 = kTtCombatFirst;
constexpr std::uint32_t kFlagConfirmed = 1u << 0;
constexpr std::uint32_t kFlagLoaded = 1u << 1;
constexpr std::uint32_t kFlagArmed = 1u << 2;
constexpr std::uint32_t kFlagCpu = 1u << 3;
constexpr std::uint32_t kFlagTeam = 1u << 4;
// A seat's lobby slot takes four bits above the flags: confirmed, team 1 and slot 3 make 1 + 16 +
// 96 = 113.
constexpr int kFlagSlotShift = 5;
constexpr std::uint32_t kFlagSlotMask = 0xf;
constexpr std::uint32_t kFlagEnded = 1u << 9;
// Bits 0 to 9 all set; a larger value would carry a bit with no meaning here.
constexpr std::uint32_t kFlagsLimit = 1023;
// Seat block offsets.
constexpr int kSeatMember = 0;
constexpr int kSeatName = 4;
constexpr int kSeatChara = 24;
constexpr int kSeatCostume = 28;
constexpr int kSeatFlags = 32;
constexpr int kSeatDifficulty = 36;
// Room fields of the snapshot past the seats.
constexpr int kHost = 24;
constexpr int kPhase = 28;
constexpr int kTeamSize = 32;
constexpr int kTime = 36;
constexpr int kDelay = 40;
constexpr int kRollback = 44;
constexpr int kContent = 48;
constexpr int kDigest = 56;
constexpr int kStage = 476;
constexpr int kBgm = 480;
constexpr int kAttacks = 484;
constexpr int kSeed = 488;
constexpr int kResultChoice = 492;
constexpr int kFreeForAll = 496;
constexpr int kRules = 500;
constexpr int kOptionsHash = 504;
constexpr char kNameFirst = 32;
constexpr char kNameLast = 126;

// An unknown version gets the shorter length, so the amount read stays bounded until
// Tt_OptionsValid rejects it.
int OptionWords(std::uint32_t version) { return version == 2 ? kTtOptionWords : kOptionWordsV1; }
std::int32_t ReadS(const std::uint8_t *p) { return static_cast<std::int32_t>(Ttw_Read(p)); }

// The name of a snapshot seat: 19 bytes at most, stops at the first zero, unprintable bytes '?'.
void SnapshotName(char out[kTtNameBytes], const std::uint8_t *p) {
    std::memset(out, 0, kTtNameBytes);
    for (int i = 0; i < kTtNameBytes - 1 && p[i]; i++) {
        char c = static_cast<char>(p[i]);
        out[i] = (c < kNameFirst || c > kNameLast) ? '?' : c;
    }
}

}  // namespace

// Reads byte by byte, so p needs no alignment. The casts come before the shifts because a byte
// promotes to signed int, where shifting by 24 could reach the sign bit.
std::uint32_t Ttw_Read(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Ttw_Write(std::uint8_t *p, std::uint32_t v) {
    for (int b = 0; b < 4; b++) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

std::uint64_t Ttw_Read64(const std::uint8_t *p) {
    return static_cast<std::uint64_t>(Ttw_Read(p)) | static_cast<std::uint64_t>(Ttw_Read(p + 4)) << 32;
}

void Ttw_Write64(std::uint8_t *p, std::uint64_t v) {
    Ttw_Write(p, static_cast<std::uint32_t>(v));
    Ttw_Write(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Starts a request with zeroed arguments and no seat chosen. The whole record is cleared, so
// arguments have to be written after this call.
void Ttw_Request(std::uint8_t *p, std::uint32_t command, std::uint32_t epoch) {
    std::memset(p, 0, kTtwRecordBytes);
    Ttw_Write(p + ttw::kMagic, kTtwMagic);
    Ttw_Write(p + ttw::kKind, command);
    Ttw_Write(p + ttw::kEpoch, epoch);
    Ttw_Write(p + ttw::kArg2, kTtwNoSeat);
}

// A null name yields an empty field, and the last byte stays zero. Characters are copied
// unchanged; replacing unprintable ones is left to the reader.
void Ttw_PutName(std::uint8_t *p, const char *name) {
    std::memset(p, 0, kTtNameBytes);
    for (int i = 0; name && i < kTtNameBytes - 1 && name[i]; i++) p[i] = static_cast<std::uint8_t>(name[i]);
}

// Version 1 writes fewer words and leaves the bytes behind them as they were, so callers clear the
// record first if those matter.
void Ttw_PutOptions(std::uint8_t *p, const TtOptions *o) {
    Ttw_Write(p, o->version);
    int words = OptionWords(o->version);
    for (int i = 0; i < words; i++) Ttw_Write(p + 4 + 4 * i, static_cast<std::uint32_t>(o->value[i]));
}

// Reads into a zeroed local and copies it out once valid, so a refused record leaves *o untouched.
// For version 1 the combat words therefore come out as zero, and two equal records compare equal
// byte for byte.
int Ttw_GetOptions(const std::uint8_t *p, TtOptions *o) {
    TtOptions read;
    std::memset(&read, 0, sizeof read);
    read.version = Ttw_Read(p);
    int words = OptionWords(read.version);
    for (int i = 0; i < words; i++) read.value[i] = ReadS(p + 4 + 4 * i);
    if (!Tt_OptionsValid(&read)) return 0;
    *o = read;
    return 1;
}

// Writes the room as seen by one member, along with the result of that member's request. Options
// and items are represented by options_hash alone.
void Ttw_Snapshot(std::uint8_t *p, const TtRoom *r, TtMember member, int result, const char *code) {
    std::memset(p, 0, kTtwRecordBytes);
    Ttw_Write(p + ttw::kMagic, kTtwMagic);
    Ttw_Write(p + ttw::kKind, TTW_STATE);
    Ttw_Write(p + ttw::kEpoch, r->epoch);
    Ttw_Write(p + ttw::kStateMember, member);
    Ttw_Write(p + ttw::kStateResult, static_cast<std::uint32_t>(result));
    Ttw_Write(p + ttw::kStateRevision, r->revision);
    Ttw_Write(p + kHost, r->host);
    Ttw_Write(p + kPhase, static_cast<std::uint32_t>(r->phase));
    Ttw_Write(p + kTeamSize, static_cast<std::uint32_t>(r->team_size));
    Ttw_Write(p + kTime, static_cast<std::uint32_t>(r->time));
    Ttw_Write(p + kDelay, static_cast<std::uint32_t>(r->delay));
    Ttw_Write(p + kRollback, static_cast<std::uint32_t>(r->rollback));
    Ttw_Write64(p + kContent, r->content);
    Ttw_Write64(p + kDigest, r->load_digest);
    // A code of full length has no terminator in the record; Ttw_Decode adds one.
    for (int i = 0; code && i < kTtwCodeChars && code[i]; i++) p[ttw::kStateCode + i] = static_cast<std::uint8_t>(code[i]);
    for (int i = 0; i < kTtSeats; i++) {
        const TtPlayer &s = r->players[i];
        std::uint8_t *b = p + ttw::kStateSeats + ttw::kSeatBytes * i;
        Ttw_Write(b + kSeatMember, s.member);
        std::memcpy(b + kSeatName, s.name, kTtNameBytes);
        Ttw_Write(b + kSeatChara, static_cast<std::uint32_t>(s.chara));
        Ttw_Write(b + kSeatCostume, static_cast<std::uint32_t>(s.costume));
        // The ints are reduced to single bits, so a nonzero team arrives as team 1.
        std::uint32_t flags = (s.confirmed ? kFlagConfirmed : 0) | (s.loaded ? kFlagLoaded : 0) |
                              (s.armed ? kFlagArmed : 0) | (s.cpu ? kFlagCpu : 0) | (s.team ? kFlagTeam : 0) |
                              (static_cast<std::uint32_t>(s.lobby_slot) & kFlagSlotMask) << kFlagSlotShift |
                              (s.ended ? kFlagEnded : 0);
        Ttw_Write(b + kSeatFlags, flags);
        Ttw_Write(b + kSeatDifficulty, static_cast<std::uint32_t>(s.difficulty));
    }
    Ttw_Write(p + ttw::kStateSlotCount, static_cast<std::uint32_t>(r->slot_count));
    Ttw_Write(p + kStage, static_cast<std::uint32_t>(r->stage));
    Ttw_Write(p + kBgm, static_cast<std::uint32_t>(r->bgm));
    Ttw_Write(p + kAttacks, static_cast<std::uint32_t>(r->attacks));
    Ttw_Write(p + kSeed, r->seed);
    Ttw_Write(p + kResultChoice, static_cast<std::uint32_t>(r->result_choice));
    Ttw_Write(p + kFreeForAll, static_cast<std::uint32_t>(r->free_for_all));
    Ttw_Write(p + kRules, r->battle_rules);
    Ttw_Write(p + kOptionsHash, r->options_hash);
}

// Carries the revision and hash of the same room state as the snapshot, which is how the receiver
// pairs the two.
void Ttw_OptionsSnapshot(std::uint8_t *p, const TtRoom *r) {
    std::memset(p, 0, kTtwRecordBytes);
    Ttw_Write(p + ttw::kMagic, kTtwMagic);
    Ttw_Write(p + ttw::kKind, TTW_OPTIONS_STATE);
    Ttw_Write(p + ttw::kEpoch, r->epoch);
    Ttw_Write(p + ttw::kOptHash, r->options_hash);
    Ttw_Write(p + ttw::kOptRevision, r->revision);
    Ttw_Write(p + ttw::kArg2, kTtwNoSeat);
    Ttw_PutOptions(p + ttw::kOptOptions, &r->options);
    // The items follow the option words, so their place depends on how many words the version has.
    std::uint8_t *items = p + (r->options.version == 2 ? ttw::kOptItemsV2 : ttw::kOptItemsV1);
    for (int i = 0; i < kTtSeats; i++)
        for (int k = 0; k < kTtItems; k++) {
            std::uint16_t v = r->players[i].items[k];
            std::uint8_t *at = items + 2 * (i * kTtItems + k);
            at[0] = static_cast<std::uint8_t>(v);
            at[1] = static_cast<std::uint8_t>(v >> 8);
        }
}

// Builds the room in a local and copies it to *r after the last check, so 0 means the caller's
// room is unchanged. Fields are compared as unsigned, which makes negative values fail the upper
// limits. member, result and code may be null.
int Ttw_Decode(const std::uint8_t *p, TtRoom *r, TtMember *member, int *result, char *code) {
    if (!p || !r) return 0;
    if (Ttw_Read(p + ttw::kMagic) != kTtwMagic || Ttw_Read(p + ttw::kKind) != TTW_STATE) return 0;
    std::uint32_t phase = Ttw_Read(p + kPhase);
    std::uint32_t teamSize = Ttw_Read(p + kTeamSize);
    std::uint32_t slots = Ttw_Read(p + ttw::kStateSlotCount);
    std::uint32_t rules = Ttw_Read(p + kRules);
    if (phase > TT_ABORTED) return 0;
    // A closed room has no size, seats or rules, so the usual minimums cannot apply to it.
    if (phase == TT_CLOSED) {
        if (teamSize != 0 || slots != 0 || rules != 0) return 0;
    } else if (teamSize < kTtTeamSizeMin || teamSize > kTtTeamSizeMax || slots < 2 || slots > kTtSeats) {
        return 0;
    }
    if (rules >= kTtRulesLimit || Ttw_Read(p + kFreeForAll) > 1 || Ttw_Read(p + kStage) > kTtStageMax ||
        Ttw_Read(p + kBgm) > kTtBgmMax || Ttw_Read(p + kAttacks) > 1)
        return 0;
    // Beyond the layout's own checks: time, delay and the result choice index the game's tables.
    std::int32_t choice = ReadS(p + kResultChoice);
    if (Ttw_Read(p + kTime) > kTtTimeMax || Ttw_Read(p + kDelay) > kTtDelayMax || choice < -1 || choice > 2) return 0;

    TtRoom d;
    // The record holds no options or items, so these stay zero. A successful decode therefore
    // wipes the options the caller's room had, until Ttw_ApplyOptions brings them back.
    std::memset(&d, 0, sizeof d);
    std::uint32_t slotsSeen = 0;
    for (int i = 0; i < kTtSeats; i++) {
        const std::uint8_t *b = p + ttw::kStateSeats + ttw::kSeatBytes * i;
        TtPlayer &s = d.players[i];
        std::uint32_t flags = Ttw_Read(b + kSeatFlags);
        std::uint32_t difficulty = Ttw_Read(b + kSeatDifficulty);
        std::uint32_t costume = Ttw_Read(b + kSeatCostume);
        std::int32_t chara = ReadS(b + kSeatChara);
        if (difficulty > kTtDifficultyMax || flags > kFlagsLimit || costume > kTtCostumeMax || chara < -1 ||
            chara > kTtCharaMax)
            return 0;
        s.member = Ttw_Read(b + kSeatMember);
        s.chara = chara;
        s.costume = static_cast<int>(costume);
        s.difficulty = static_cast<int>(difficulty);
        s.confirmed = (flags & kFlagConfirmed) != 0;
        s.loaded = (flags & kFlagLoaded) != 0;
        s.armed = (flags & kFlagArmed) != 0;
        s.cpu = (flags & kFlagCpu) != 0;
        s.team = (flags & kFlagTeam) != 0;
        s.lobby_slot = static_cast<int>(flags >> kFlagSlotShift & kFlagSlotMask);
        s.ended = (flags & kFlagEnded) != 0;
        // Four bits can hold up to 15, but the slot is used as an array index by
        // Tt_RestoreLobbySlots.
        if (s.lobby_slot >= kTtSeats) return 0;
        // Loaded and armed require confirmed, and a confirmed seat needs both an occupant and a
        // character.
        if ((s.confirmed || s.loaded || s.armed) && (s.chara == -1 || s.member == 0 || !s.confirmed)) return 0;
        if (s.member != 0) {
            if (static_cast<std::uint32_t>(i) >= slots) return 0;
            // The CPU flag and the CPU bit in the id state the same fact twice and must agree.
            if (s.cpu != ((s.member & kTtCpuBit) != 0)) return 0;
            // Tt_Seat returns the first match, so a second seat with the same id could not be
            // reached.
            for (int j = 0; j < i; j++)
                if (d.players[j].member == s.member) return 0;
        }
        // Lobby slots of seats in use must be distinct: 0, 3, 1, 2 passes, while 0, 3, 3, 2 fails
        // at the second 3. Otherwise restoring the lobby order would lose a player.
        if (static_cast<std::uint32_t>(i) < slots) {
            std::uint32_t bit = 1u << s.lobby_slot;
            if (slotsSeen & bit) return 0;
            slotsSeen |= bit;
        }
        SnapshotName(s.name, b + kSeatName);
    }
    d.epoch = Ttw_Read(p + ttw::kEpoch);
    d.revision = Ttw_Read(p + ttw::kStateRevision);
    d.host = Ttw_Read(p + kHost);
    d.phase = static_cast<int>(phase);
    // Checked after the seats are filled, since it searches them. Aborted rooms are exempt because
    // Tt_Leave clears the departing host's seat but keeps the host id.
    if (d.phase != TT_CLOSED && d.phase != TT_ABORTED && (d.host == 0 || Tt_Seat(&d, d.host) < 0)) return 0;
    d.team_size = static_cast<int>(teamSize);
    d.time = static_cast<int>(Ttw_Read(p + kTime));
    d.delay = static_cast<int>(Ttw_Read(p + kDelay));
    d.rollback = ReadS(p + kRollback);
    d.slot_count = static_cast<int>(slots);
    d.stage = static_cast<int>(Ttw_Read(p + kStage));
    d.bgm = static_cast<int>(Ttw_Read(p + kBgm));
    d.attacks = static_cast<int>(Ttw_Read(p + kAttacks));
    d.result_choice = choice;
    d.free_for_all = static_cast<int>(Ttw_Read(p + kFreeForAll));
    d.seed = Ttw_Read(p + kSeed);
    d.battle_rules = rules;
    d.options_hash = Ttw_Read(p + kOptionsHash);
    d.content = Ttw_Read64(p + kContent);
    d.load_digest = Ttw_Read64(p + kDigest);
    *r = d;
    if (member) *member = Ttw_Read(p + ttw::kStateMember);
    if (result) *result = ReadS(p + ttw::kStateResult);
    // The caller's buffer needs kTtwCodeChars + 1 bytes for the added terminator.
    if (code) {
        std::memcpy(code, p + ttw::kStateCode, kTtwCodeChars);
        code[kTtwCodeChars] = 0;
    }
    return 1;
}

// Completes a decoded room with its options and items, working on a copy so that a refusal leaves
// the room as it was.
int Ttw_ApplyOptions(const std::uint8_t *p, TtRoom *r) {
    if (!p || !r) return 0;
    if (Ttw_Read(p + ttw::kMagic) != kTtwMagic || Ttw_Read(p + ttw::kKind) != TTW_OPTIONS_STATE) return 0;
    std::uint32_t hash = Ttw_Read(p + ttw::kOptHash);
    // An options record from another layout or revision is refused here, even if it is well
    // formed.
    if (Ttw_Read(p + ttw::kEpoch) != r->epoch || hash != r->options_hash ||
        Ttw_Read(p + ttw::kOptRevision) != r->revision)
        return 0;
    TtRoom copy = *r;
    if (!Ttw_GetOptions(p + ttw::kOptOptions, &copy.options)) return 0;
    const std::uint8_t *items = p + (copy.options.version == 2 ? ttw::kOptItemsV2 : ttw::kOptItemsV1);
    for (int i = 0; i < kTtSeats; i++)
        for (int k = 0; k < kTtItems; k++) {
            const std::uint8_t *at = items + 2 * (i * kTtItems + k);
            std::uint16_t v = static_cast<std::uint16_t>(at[0] | at[1] << 8);
            // The same rule as in Tt_ChooseItems: nonzero items need presets switched on.
            if (v > kTtItemMax || (v != 0 && copy.options.value[TT_OPT_PRESETS] == 0)) return 0;
            copy.players[i].items[k] = v;
        }
    // The first hash test compared two stated values; this one checks the contents themselves.
    // Ttw_GetOptions admits just versions 1 and 2, so the hash is truly computed and not the
    // stored value handed back.
    if (Tt_OptionsHash(&copy) != hash) return 0;
    *r = copy;
    return 1;
}
