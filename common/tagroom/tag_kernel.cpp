// The room authority: request application, frame deadlines, taking frames, leaves and the
// import of an armed room. Every refused request leaves the kernel as it was.
#include "common/tagroom/tag_kernel.h"

#include <cstring>

namespace {

constexpr int kDelayByte = ttw::kArg2;  // TTW_OPEN carries the delay as one byte
constexpr int kLateButtonsA = 6;        // a stand-in pad drops these bytes' presses
constexpr int kLateButtonsB = 8;
// Difficulty given to the computer that takes over a departed player's seat when the next round is
// set up.
constexpr int kRejoinDifficulty = 2;
// Argument values of TTW_RESULT. RoundResult checks only the upper end, so kChoiceEnd must stay
// the largest.
constexpr int kChoiceRematch = 0;
constexpr int kChoiceSelect = 1;
constexpr int kChoiceEnd = 2;
// Capability levels are ordered: a client of a higher level also meets the lower requirements, so
// Join compares with less-than.
constexpr int kCapsRules = 1;
constexpr int kCapsOptionsV1 = 2;
constexpr int kCapsOptionsV2 = 3;

// Process state: the game's single authority (peer room host or direct-link host).
TagKernel gKernel;

// Signed view of a wire word, so that kTtwNoSeat reads as -1.
std::int32_t ReadS(const std::uint8_t *p) { return static_cast<std::int32_t>(Ttw_Read(p)); }

// The field comes from a client and may lack a terminator. Forcing the last byte to zero bounds
// the name at 19 characters.
void RequestName(char out[kTtNameBytes], const std::uint8_t *p) {
    std::memcpy(out, p, kTtNameBytes);
    out[kTtNameBytes - 1] = 0;
}

std::uint32_t SeatBit(int seat) { return 1u << seat; }

// Restarts the input ring for the room's present epoch and seat count, so it must run after those
// have changed. Clearing last_pad_valid is enough to retire the remembered pads; their bytes may
// stay.
void ResetRing(TagKernel *k) {
    Tt_InputsReset(&k->frames, k->room.epoch, Tt_Count(&k->room));
    k->last_pad_valid = 0;
    k->last_late_mask = 0;
}

// Checks the whole request before Tt_Open writes to the room, so a refusal changes nothing.
int Open(TagKernel *k, TtMember member) {
    const std::uint8_t *in = k->input;
    if (k->room.phase != TT_CLOSED) return TT_BAD_PHASE;
    std::int32_t size = ReadS(in + ttw::kArg0);
    std::uint32_t time = Ttw_Read(in + ttw::kArg1);
    std::uint32_t delay = in[kDelayByte];
    std::uint32_t fill = Ttw_Read(in + ttw::kOpenFill);
    std::uint32_t difficulty = Ttw_Read(in + ttw::kOpenDifficulty);
    std::uint32_t ffa = Ttw_Read(in + ttw::kOpenFreeForAll);
    std::uint32_t quick = Ttw_Read(in + ttw::kOpenQuick);
    std::uint32_t rules = Ttw_Read(in + ttw::kOpenRules);
    // Size is read signed and needs both bounds. The other words are unsigned, so a negative value
    // from the client arrives as a huge one and fails its upper limit.
    if (size < kTtTeamSizeMin || size > kTtTeamSizeMax || time > kTtTimeMax || delay > kTtDelayMax || fill > 1 ||
        difficulty > kTtDifficultyMax || ffa > 1 || rules >= kTtRulesLimit || (rules != 0 && quick != 0))
        return TT_BAD_CHOICE;
    TtOptions options;
    // Version 0 stands for a room without options, and stays so when the first options word of the
    // request is zero.
    std::memset(&options, 0, sizeof options);
    if (Ttw_Read(in + ttw::kOpenOptions) != 0) {
        if (!Ttw_GetOptions(in + ttw::kOpenOptions, &options)) return TT_BAD_CHOICE;
        // A quick room takes options only if they equal the defaults with the presets word set to
        // 0, compared byte for byte.
        if (quick) {
            TtOptions plain;
            Tt_OptionsDefault(&plain);
            plain.value[TT_OPT_PRESETS] = 0;
            if (std::memcmp(&plain, &options, sizeof plain) != 0) return TT_BAD_CHOICE;
        }
    }
    // As a signed number, 0 (nobody) and computer ids (top bit set) are both refused; only a human
    // may open a room.
    if (static_cast<std::int32_t>(member) <= 0) return TT_BAD_MEMBER;
    char name[kTtNameBytes];
    RequestName(name, in + ttw::kName);
    TtRoom &r = k->room;
    Tt_Open(&r, member, name, size, Ttw_Read64(in + ttw::kWide));
    r.time = static_cast<int>(time);
    r.delay = static_cast<int>(delay);
    if (options.version != 0) {
        r.options = options;
        // The hash is computed from the room, so the options must already be stored there.
        r.options_hash = Tt_OptionsHash(&r);
    }
    r.battle_rules = rules;
    // These calls go through the same checks as client requests, hence the opener as sender and
    // the room's own epoch.
    Tt_SetMode(&r, member, r.epoch, static_cast<int>(ffa));
    if (fill) Tt_FillCPU(&r, member, r.epoch, static_cast<int>(difficulty));
    return TT_OK;
}

int Join(TagKernel *k, TtMember member) {
    const std::uint8_t *in = k->input;
    TtRoom &r = k->room;
    if (r.phase == TT_CLOSED) return TT_BAD_MEMBER;
    // A client too old for the room's settings is turned away before it gets a seat. Options of
    // version 2 need level 3, so a client reporting 2 gets TT_MISMATCH, while version 1 would
    // admit it.
    std::uint32_t caps = Ttw_Read(in + ttw::kJoinCaps);
    if (r.battle_rules != 0 && caps < kCapsRules) return TT_MISMATCH;
    if (r.options_hash != 0 && caps < static_cast<std::uint32_t>(r.options.version == 2 ? kCapsOptionsV2 : kCapsOptionsV1))
        return TT_MISMATCH;
    char name[kTtNameBytes];
    RequestName(name, in + ttw::kName);
    return Tt_Join(&r, member, name, Ttw_Read64(in + ttw::kWide));
}

// A seat of -1 means the sender's own seat; a host can name another one, and the room operation
// decides whether that is allowed. Items are read only when the room has options, since the
// simpler call carries none.
int Choose(TagKernel *k, TtMember member, std::uint32_t epoch) {
    const std::uint8_t *in = k->input;
    std::int32_t seat = ReadS(in + ttw::kArg2);
    if (seat == -1) seat = Tt_Seat(&k->room, member);
    std::int32_t chara = ReadS(in + ttw::kArg0);
    std::int32_t costume = ReadS(in + ttw::kArg1);
    if (k->room.options.version == 0) return Tt_ChooseSeat(&k->room, member, epoch, seat, chara, costume);
    std::uint16_t items[kTtItems];
    for (int i = 0; i < kTtItems; i++)
        items[i] = static_cast<std::uint16_t>(in[ttw::kWide + 2 * i] | in[ttw::kWide + 2 * i + 1] << 8);
    return Tt_ChooseItems(&k->room, member, epoch, seat, chara, costume, items);
}

int Input(TagKernel *k, TtMember member, std::uint32_t epoch) {
    TtRoom &r = k->room;
    if (r.phase != TT_FIGHT) return TT_BAD_PHASE;
    int seat = Tt_Seat(&r, member);
    // The seat is tested for negative first, because SeatBit cannot shift by a negative count.
    if (seat < 0 || (k->inactive_mask & SeatBit(seat))) return TT_BAD_MEMBER;
    std::uint32_t frame = Ttw_Read(k->input + ttw::kArg0);
    if (k->paced_input && epoch == r.epoch && frame < k->frames.next) return TT_OK;  // late: dropped
    int rc = Tt_InputPut(&k->frames, epoch, seat, frame, k->input + ttw::kArg1);
    if (rc != TT_OK) return rc;
    // Computers send no pads and departed members are refused above, so each accepted pad also
    // files neutral pads for those seats in the same frame. Otherwise the frame would lack them.
    for (int i = 0; i < k->frames.seats; i++)
        if ((k->inactive_mask & SeatBit(i)) || r.players[i].cpu)
            Tt_InputPut(&k->frames, epoch, i, frame, k->neutral);
    return TT_OK;
}

int Start(TagKernel *k, TtMember member, std::uint32_t epoch) {
    int rc = Tt_Start(&k->room, member, epoch);
    if (rc != TT_OK) return rc;
    // The input delay leaves the first frames without real input, so they are filled in advance.
    // With delay 3, frames 0, 1 and 2 get neutral pads for each seat.
    for (int f = 0; f < k->room.delay; f++)
        for (int i = 0; i < k->frames.seats; i++)
            Tt_InputPut(&k->frames, k->frames.epoch, i, static_cast<std::uint32_t>(f), k->neutral);
    return TT_OK;
}

int ResultEnded(TagKernel *k, TtMember member, std::uint32_t epoch) {
    TtRoom &r = k->room;
    if (r.phase != TT_FIGHT || epoch != r.epoch) return TT_BAD_PHASE;
    int seat = Tt_Seat(&r, member);
    if (seat < 0) return TT_BAD_MEMBER;
    r.players[seat].ended = 1;
    // Computers cannot report the end of a round, so the host's report counts for them too.
    if (member == r.host)
        for (TtPlayer &p : r.players)
            if (p.member != 0 && p.cpu) p.ended = 1;
    r.revision++;
    return TT_OK;
}

int RoundResult(TagKernel *k, TtMember member, std::uint32_t epoch) {
    TtRoom &r = k->room;
    if (r.phase != TT_FIGHT || epoch != r.epoch) return TT_BAD_PHASE;
    if (member != r.host) return TT_NOT_OWNER;
    std::uint32_t choice = Ttw_Read(k->input + ttw::kArg0);
    if (choice > kChoiceEnd) return TT_BAD_CHOICE;
    // Waits for each occupied seat. Departed members do not hold this up, since TagKernel_Leave
    // marks them ended.
    for (const TtPlayer &p : r.players)
        if (p.member != 0 && !p.ended) return TT_NOT_READY;
    // Moving the epoch on makes requests still under way from the finished round stale.
    r.epoch++;
    r.revision++;
    r.result_choice = static_cast<int>(choice);
    for (int i = 0; i < kTtSeats; i++) {
        if (!(k->inactive_mask & SeatBit(i))) continue;
        TtPlayer &p = r.players[i];
        // Each new id is stored before the next one is sought, so two departed seats cannot
        // receive the same computer id.
        p.member = Tt_CpuId(&r);
        p.cpu = 1;
        p.difficulty = kRejoinDifficulty;
    }
    k->inactive_mask = 0;
    for (TtPlayer &p : r.players) {
        if (p.member == 0) continue;
        p.loaded = 0;
        p.armed = 0;
        p.ended = 0;
        // Only a return to selection discards the fighters. A rematch keeps chara and confirmed,
        // because it goes straight to loading.
        if (choice == kChoiceSelect) {
            p.confirmed = 0;
            p.chara = -1;
        }
    }
    TagKernel_SyncReset(k);
    if (choice == kChoiceRematch) {
        r.phase = TT_LOADING;
        // Computed after the takeovers and resets above, so it describes the seats as they enter
        // loading.
        r.load_digest = Tt_LoadDigest(&r);
    } else {
        r.phase = choice == kChoiceSelect ? TT_SELECT : TT_ABORTED;
    }
    // Comes last, as it reads the new epoch and the final seat count.
    ResetRing(k);
    return TT_OK;
}

}  // namespace

// Zero bytes already give a closed room with empty seats. The neutral pad and the sync state need
// their own setup after the clearing.
void TagKernel_Reset(TagKernel *k) {
    std::memset(k, 0, sizeof *k);
    Tt_NeutralPad(k->neutral);
    TagKernel_SyncReset(k);
}

int TagKernel_Command(TagKernel *k, TtMember member) {
    const std::uint8_t *in = k->input;
    if (Ttw_Read(in + ttw::kMagic) != kTtwMagic) return TT_MISMATCH;
    std::uint32_t epoch = Ttw_Read(in + ttw::kEpoch);
    TtRoom &r = k->room;
    switch (Ttw_Read(in + ttw::kKind)) {
    case TTW_OPEN:
        return Open(k, member);
    case TTW_JOIN:
        return Join(k, member);
    case TTW_SELECT:
        return Tt_BeginSelect(&r, member, epoch);
    case TTW_CHOOSE:
        return Choose(k, member, epoch);
    case TTW_LOAD: {
        int rc = Tt_BeginLoad(&r, member, epoch, Ttw_Read64(in + ttw::kWide));
        // Old inputs and sync samples are dropped only once the load is accepted, so a refused
        // request cannot disturb them.
        if (rc == TT_OK) {
            ResetRing(k);
            TagKernel_SyncReset(k);
        }
        return rc;
    }
    case TTW_LOADED:
        return Tt_Loaded(&r, member, epoch, Ttw_Read64(in + ttw::kWide));
    case TTW_ARM:
        return Tt_Arm(&r, member, epoch);
    case TTW_ACK:
        return Tt_ArmAck(&r, member, epoch);
    case TTW_START:
        return Start(k, member, epoch);
    case TTW_PING:
        // Accepted for any member in any phase without touching the room.
        return TT_OK;
    case TTW_INPUT:
        return Input(k, member, epoch);
    case TTW_CANCEL_SELECT:
        return Tt_CancelSelect(&r, member, epoch);
    case TTW_TEAMS:
        return Tt_SetTeams(&r, member, epoch, ReadS(in + ttw::kArg0), ReadS(in + ttw::kArg1));
    case TTW_SLOT:
        return Tt_SetSlot(&r, member, epoch, ReadS(in + ttw::kArg0), ReadS(in + ttw::kArg1), ReadS(in + ttw::kArg2));
    case TTW_ARENA:
        return Tt_SetArena(&r, member, epoch, ReadS(in + ttw::kArg0), ReadS(in + ttw::kArg1), ReadS(in + ttw::kArg2));
    case TTW_HASH:
        return TagKernel_SyncSample(k, member);
    case TTW_RESULT:
        return RoundResult(k, member, epoch);
    case TTW_MOVE:
        return Tt_MovePlayer(&r, member, epoch, ReadS(in + ttw::kArg0), ReadS(in + ttw::kArg1));
    case TTW_RESULT_ENDED:
        return ResultEnded(k, member, epoch);
    case TTW_RULES:
        return Tt_SetBattleRules(&r, member, epoch, Ttw_Read(in + ttw::kArg0));
    case TTW_OPTIONS: {
        TtOptions o;
        if (!Ttw_GetOptions(in + ttw::kWide, &o)) return TT_BAD_CHOICE;
        return Tt_SetOptions(&r, member, epoch, &o);
    }
    default:
        return TT_BAD_CHOICE;
    }
}

void TagKernel_Snapshot(TagKernel *k, TtMember member, int result, const char *code) {
    Ttw_Snapshot(k->output, &k->room, member, result, code);
}

void TagKernel_OptionsSnapshot(TagKernel *k) { Ttw_OptionsSnapshot(k->output, &k->room); }

std::uint32_t TagKernel_DeadlineFrame(TagKernel *k) {
    if (k->room.phase != TT_FIGHT) return 0;
    k->last_late_mask = 0;
    std::uint32_t next = k->frames.next;
    const TtInputFrame &slot = k->frames.ring[next % kTtRingFrames];
    int count = Tt_Count(&k->room);
    for (int i = 0; i < count && i < k->frames.seats; i++) {
        const TtPlayer &p = k->room.players[i];
        // The mask counts only if the slot really holds this frame. Frame 600 shares slot 88 with
        // frame 88, whose leftover bits would otherwise pass for fresh pads.
        if (p.member == 0 || (slot.frame == next && (slot.mask & SeatBit(i)))) continue;
        std::uint8_t filler[kTtPadBytes];
        // A human's last real pad is repeated for at most kTkLastPadMaxAge frames; after that, and
        // for computers and departed members, the neutral pad is used. Repeating bridges a short
        // gap without a visible break in movement, and the two button bytes are cleared so that a
        // press is not repeated.
        bool recent = !(k->inactive_mask & SeatBit(i)) && !p.cpu && (k->last_pad_valid & SeatBit(i)) &&
                      next - k->last_pad_frame[i] <= static_cast<std::uint32_t>(kTkLastPadMaxAge);
        if (recent) {
            std::memcpy(filler, k->last_pad[i], kTtPadBytes);
            filler[kLateButtonsA] = 0;
            filler[kLateButtonsB] = 0;
        } else {
            std::memcpy(filler, k->neutral, kTtPadBytes);
        }
        Tt_InputPut(&k->frames, k->frames.epoch, i, next, filler);
        if (!p.cpu) k->last_late_mask |= SeatBit(i);
    }
    return k->last_late_mask;
}

// Returns 0 with the output untouched while the pending frame cannot be taken; otherwise leaves a
// TTW_FRAME record in the output and returns 1.
int TagKernel_TakeFrame(TagKernel *k) {
    std::uint8_t pads[kTtSeats][kTtPadBytes];
    if (Tt_InputTake(&k->frames, &pads[0][0]) != TT_OK) return 0;
    // Tt_InputTake has already moved next on, so the frame just taken is one behind it.
    std::uint32_t frame = k->frames.next - 1;
    int count = Tt_Count(&k->room);
    for (int i = 0; i < count && i < kTtSeats; i++) {
        const TtPlayer &p = k->room.players[i];
        if (p.member == 0 || p.cpu || (k->last_late_mask & SeatBit(i)) || (k->inactive_mask & SeatBit(i))) continue;
        std::memcpy(k->last_pad[i], pads[i], kTtPadBytes);
        k->last_pad_frame[i] = frame;
        k->last_pad_valid |= SeatBit(i);
    }
    Ttw_Request(k->output, TTW_FRAME, k->room.epoch);
    Ttw_Write(k->output + ttw::kArg0, frame);
    std::memcpy(k->output + ttw::kFramePads, pads, sizeof pads);
    Ttw_Write(k->output + ttw::kFramePaced, k->paced_input ? kTtwPacedTag : 0);
    Ttw_Write(k->output + ttw::kFrameLate, k->last_late_mask);
    return 1;
}

// Outside a fight the room removes the member. During a fight the seat must stay, because pads and
// masks are indexed by seat; it is only marked inactive, and RoundResult later hands it to a
// computer.
void TagKernel_Leave(TagKernel *k, TtMember member) {
    TtRoom &r = k->room;
    int seat = Tt_Seat(&r, member);
    if (r.phase != TT_FIGHT || seat < 0) {
        Tt_Leave(&r, member);
        return;
    }
    if (k->inactive_mask & SeatBit(seat)) return;  // already gone
    r.revision++;
    k->inactive_mask |= SeatBit(seat);
    r.players[seat].ended = 1;
    // Withdraws pads the member had already sent for frames not yet taken, so that neutral ones
    // replace them.
    for (TtInputFrame &f : k->frames.ring) f.mask &= ~SeatBit(seat);
    k->last_pad_valid &= ~SeatBit(seat);
    if (member != r.host) return;
    r.host = 0;
    // The host role passes to the lowest seat with a human still present. If the host in seat 0
    // leaves, seat 1 is a computer and seat 2 a human, seat 2 becomes host.
    for (int i = 0; i < kTtSeats && r.host == 0; i++) {
        const TtPlayer &p = r.players[i];
        if (p.member != 0 && !p.cpu && !(k->inactive_mask & SeatBit(i))) r.host = p.member;
    }
    // With no human left the fight cannot go on.
    if (r.host == 0) r.phase = TT_ABORTED;
}

void TagKernel_Abort(TagKernel *k) {
    // A room never opened stays closed: an aborted room without seats has no valid snapshot.
    if (k->room.phase == TT_ABORTED || k->room.phase == TT_CLOSED) return;
    k->room.phase = TT_ABORTED;
    k->room.revision++;
}

// Takes over a room that another authority has brought to the armed phase. The packet is decoded
// into a local copy, so the kernel keeps its state unless each check passes.
int TagKernel_ImportArmed(TagKernel *k, const std::uint8_t *packet) {
    TtRoom d;
    int result = -1;
    if (!Ttw_Decode(packet, &d, nullptr, &result, nullptr)) return 0;
    // Needs at least two humans and no input delay. The digest is recomputed from the decoded
    // room, which refuses a packet whose contents disagree with it.
    if (result != TT_OK || d.phase != TT_ARMED || Tt_Humans(&d) <= 1 || d.delay != 0 ||
        d.load_digest != Tt_LoadDigest(&d))
        return 0;
    for (const TtPlayer &p : d.players)
        if (p.member != 0 && !(p.confirmed && p.loaded && p.armed)) return 0;
    k->room = d;
    // Follows the room assignment, since the ring takes its epoch and seat count from there.
    ResetRing(k);
    k->inactive_mask = 0;
    std::memset(k->last_pad, 0, sizeof k->last_pad);
    std::memset(k->last_pad_frame, 0, sizeof k->last_pad_frame);
    k->paced_input = 1;
    TagKernel_SyncReset(k);
    return 1;
}

// Unlike the check in RoundResult, this looks at the first Tt_Count seats, so it relies on
// occupied seats lying together from seat 0.
int TagKernel_RoundEnded(const TagKernel *k) {
    if (k->room.phase != TT_FIGHT) return 0;
    int count = Tt_Count(&k->room);
    for (int i = 0; i < count; i++)
        if (!k->room.players[i].ended) return 0;
    return 1;
}

// Must run before the other Kernel_ calls: the zeroed static state has no neutral pad yet and its
// sync state is not set up.
void Kernel_Reset() { TagKernel_Reset(&gKernel); }
// The caller writes a request record here and then calls Kernel_Command, which reads it in place.
std::uint8_t *Kernel_Input() { return gKernel.input; }
// Snapshots and taken frames share this one buffer, so a record must be sent or copied before the
// next is produced.
std::uint8_t *Kernel_Output() { return gKernel.output; }
int Kernel_Command(TtMember member) { return TagKernel_Command(&gKernel, member); }
void Kernel_Snapshot(TtMember member, int result, const char *code) { TagKernel_Snapshot(&gKernel, member, result, code); }
void Kernel_OptionsSnapshot() { TagKernel_OptionsSnapshot(&gKernel); }
std::uint32_t Kernel_DeadlineFrame() { return TagKernel_DeadlineFrame(&gKernel); }
int Kernel_TakeFrame() { return TagKernel_TakeFrame(&gKernel); }
// Number of the next frame to be taken, not of the last one taken.
std::uint32_t Kernel_PendingFrame() { return gKernel.frames.next; }
void Kernel_Leave(TtMember member) { TagKernel_Leave(&gKernel, member); }
void Kernel_Abort() { TagKernel_Abort(&gKernel); }
void Kernel_Pacing(int on) { gKernel.paced_input = on != 0; }
// Written directly, without a phase check or a new revision.
void Kernel_Seed(std::uint32_t seed) { gKernel.room.seed = seed; }
int Kernel_ImportArmed(const std::uint8_t *packet) { return TagKernel_ImportArmed(&gKernel, packet); }
int Kernel_Phase() { return gKernel.room.phase; }
std::uint32_t Kernel_Epoch() { return gKernel.room.epoch; }
TtMember Kernel_Host() { return gKernel.room.host; }
std::uint32_t Kernel_BattleRules() { return gKernel.room.battle_rules; }
std::uint32_t Kernel_OptionsHash() { return gKernel.room.options_hash; }
std::uint32_t Kernel_OptionsVersion() { return gKernel.room.options.version; }
int Kernel_Seat(TtMember member) { return Tt_Seat(&gKernel.room, member); }
int Kernel_Humans() { return Tt_Humans(&gKernel.room); }
int Kernel_RoundEnded() { return TagKernel_RoundEnded(&gKernel); }
std::uint32_t Kernel_SyncSerial() { return gKernel.sync.serial; }
int Kernel_SyncKind() { return gKernel.sync.kind; }
std::uint32_t Kernel_SyncFrame() { return gKernel.sync.at; }
int Kernel_SyncStreak() { return gKernel.sync.streak; }
int Kernel_SyncActor() { return gKernel.sync.actor; }
int Kernel_SyncField() { return gKernel.sync.field; }
int Kernel_SyncSeatA() { return gKernel.sync.a; }
int Kernel_SyncSeatB() { return gKernel.sync.b; }
std::uint32_t Kernel_SyncValueA() { return gKernel.sync.value_a; }
std::uint32_t Kernel_SyncValueB() { return gKernel.sync.value_b; }
// Points at the live state and not at a copy, so its contents change with later calls.
const TagKernel *Kernel_State() { return &gKernel; }
