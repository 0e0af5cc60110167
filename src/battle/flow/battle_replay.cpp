// The replay record: the setup of the recorded battle and one input track per side, recorded and
// played by the fighters' input stage; stored replays and shared clips coming in; the ranked
// statistics and the generator state that a shared clip carries.
#include <cstdio>
#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud.h"
#include "maths/rand.h"
#include "menu/core/items.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/online/replay_clip.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {
// Keeps one replay record, a setup with two input tracks, and moves it between recording,
// playback, stored blobs and shared clips. BattleReplay_BeginRecord clears it for recording;
// stored blobs and clips pass BlobFault before TakeBlob installs them and turns playback on.
// BtlReplay_Rewind resets a side's track, then each call of BtlReplay_Record or BtlReplay_Play
// handles one input and moves on. Bit 0 of the flags marks a full recording or finished playback.
// Ranked counters and a saved random state are held beside the record.
BtlReplay sReplay;
s32 sQuelmTubeHits, sQuelmTubeCounters, sQuelmTubeLongest;
// The generator's state array comes first, word 624 is its index, and words 625 and 626 are the
// low and high halves of gPortRandNext.
u32 sQuelmRandom[kQuelmRandomWords];
s32 sQuelmRestoreRandom;
s32 sReplayHudMode;

// -1 leaves the answer to the port's own state; 0 or 1 forces it.
int sRankedForTest = -1, sViewerForTest = -1;
bool Ranked() { return sRankedForTest >= 0 ? sRankedForTest != 0 : Port_RankedActive() != 0; }
bool Viewer() { return sViewerForTest >= 0 ? sViewerForTest != 0 : Port_QuelmViewerActive() != 0; }

// Highest stage number a stored replay may name.
constexpr s32 kMaxStage = 98;

void Refuse(const char *what, const char *why) {
    Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err, "qor: replay: %s refused: %s\n", what, why);
}

// Every field of a stored or downloaded replay that later selects or indexes something must be in
// range: the blob comes from other machines and files.
const char *BlobFault(const BtlReplay &r) {
    // Checked first, since the other fields can only be read as meant if the layout is the
    // expected one.
    if (std::memcmp(r.setup.magic, "btls", 4) != 0 || r.setup.version != kBattleSetupVersion)
        return "wrong magic or version";
    for (const BtlReplayTrack &t : r.track) {
        // A count equal to kReplayFrames is valid: it is a full track, and the last index used is
        // one less.
        if (t.count < 0 || t.count > kReplayFrames) return "track length out of range";
        if (t.pos < 0 || t.pos > kReplayFrames) return "track position out of range";
    }
    const BattleRule &rule = r.setup.rule;
    if (rule.mode < 0 || rule.mode > 9) return "mode out of range";
    if (rule.timeLimit < 0 || rule.timeLimit > 7) return "time limit out of range";
    if (rule.stage < 0 || rule.stage > kMaxStage || rule.curStage < 0 || rule.curStage > kMaxStage)
        return "stage out of range";
    if (r.setup.script != 0 && (rule.mode != 1 || r.setup.script < 0)) return "script outside a scripted battle";
    for (const BattleSide &s : r.setup.sides) {
        if (s.memberCount < 1 || s.memberCount > 5) return "member count out of range";
        // The lead is an index, so with three members 0 to 2 pass and 3 is refused.
        if (s.lead < 0 || s.lead >= s.memberCount) return "lead member out of range";
        if (s.pad < 0 || s.pad > 1) return "pad out of range";
        // Entries past memberCount are not looked at. The count was limited to 5 above, which
        // bounds this loop.
        for (int i = 0; i < s.memberCount; i++) {
            const s32 outfit[2] = {s.members[i].chara, s.members[i].costume};
            if (!Krv_QuelmTubeValidOutfit(outfit)) return "invalid outfit";
        }
    }
    return nullptr;
}

// Takes a checked blob: the setup becomes the battle's, the record starts over from it.
void TakeBlob(const BtlReplay &blob) {
    std::memcpy(&gBattleWork.setup, &blob.setup, sizeof(BattleSetup));
    // The blob must lie outside sReplay, because the record is wiped before the setup and tracks
    // are copied from the blob. Wiping also clears the flags, so playback does not start as
    // already finished.
    std::memset(&sReplay, 0, sizeof sReplay);
    sReplay.setup = blob.setup;
    // One copy starting at the first track takes in both tracks, so they have to lie next to each
    // other in the record.
    std::memcpy(&sReplay.track[0], &blob.track[0], kReplayTracksBytes);
    sReplay.active = 1;
    sReplay.loaded = 1;
}

// Returns null for a missing fighter or a player other than 0 and 1, and the three track functions
// then do nothing.
BtlReplayTrack *Track(const BtlReplayChr *chr) {
    if (!chr || chr->player < 0 || chr->player > 1) return nullptr;
    return &sReplay.track[chr->player];
}
}  // namespace

BtlReplay *BattleReplay_Record() { return &sReplay; }
GAddr BattleReplay_GetData() { return Port_Addr(&sReplay.track[0]); }

GAddr BattleReplay_GetBuffer(s32 *size) {
    if (size) *size = kReplayBlobSize;
    // The caller gets the address of the live record and can overwrite it, so it no longer counts
    // as loaded until TakeBlob sets the mark again.
    sReplay.loaded = 0;
    return Port_Addr(&sReplay);
}

s32 BattleReplay_Load(GAddr replay, s32 size) {
    // The size has to match exactly and is tested before the data is read as a BtlReplay. A
    // refusal leaves the current record unchanged.
    if (!replay || size != kReplayBlobSize) {
        Refuse("stored replay", "no data or wrong size");
        return 0;
    }
    const BtlReplay *blob = Port_Ptr<const BtlReplay>(replay);
    if (const char *why = BlobFault(*blob)) {
        Refuse("stored replay", why);
        return 0;
    }
    TakeBlob(*blob);
    return 1;
}

void BattleReplay_SetActive(int v) { sReplay.active = v; }
int BattleReplay_IsActive() { return sReplay.active; }
int BattleReplay_IsLoaded() { return sReplay.loaded; }
int BtlGame_IsReplay() { return sReplay.active != 0; }
// With no playback running the answer is 1, the same as for a playback that has ended.
int BattleReplay_TestDataFlag() { return sReplay.active ? static_cast<int>(sReplay.flags & 1) : 1; }
void BattleReplay_ClearDataFlag() { sReplay.flags &= ~1u; }

void BattleReplay_BeginRecord(const BattleSetup *setup) {
    // Also leaves active at 0, which makes the next BtlReplay_Rewind empty the tracks for
    // recording.
    std::memset(&sReplay, 0, sizeof sReplay);
    sReplay.setup = *setup;
    sQuelmTubeHits = sQuelmTubeCounters = sQuelmTubeLongest = 0;
}

// ---- tracks ----

void BtlReplay_Rewind(const BtlReplayChr *chr) {
    BtlReplayTrack *t = Track(chr);
    if (!t) return;
    t->pos = 0;
    // When recording, the old inputs are dropped so that new ones start at index 0. In playback
    // the count must stay, as it marks the end of the track.
    if (!sReplay.active) t->count = 0;
}

void BtlReplay_Record(const BtlReplayChr *chr, u32 buttons, u32, const u8 stick[2]) {
    BtlReplayTrack *t = Track(chr);
    if (!t) return;
    // A full track keeps what it has; further input is dropped and bit 0 is set. The test for a
    // negative count keeps the writes below from landing before the arrays.
    if (t->count >= kReplayFrames || t->count < 0) {
        sReplay.flags |= 1;
        return;
    }
    t->stick[t->count][0] = stick[0];
    t->stick[t->count][1] = stick[1];
    t->buttons[t->count] = buttons;
    t->count++;
}

void BtlReplay_Play(const BtlReplayChr *chr, u32 *buttons, u8 stick[2]) {
    BtlReplayTrack *t = Track(chr);
    if (!t) return;
    // count is checked at load; the bound keeps a record changed since then inside the track.
    if (t->pos >= 0 && t->pos < t->count && t->pos < kReplayFrames) {
        stick[0] = t->stick[t->pos][0];
        stick[1] = t->stick[t->pos][1];
        *buttons = t->buttons[t->pos];
        t->pos++;
        return;
    }
    *buttons = 0;
    // Past the end the fighter gets no buttons and a stick value near the middle of 0..255, so it
    // stands without input.
    stick[0] = stick[1] = 0x7F;
    const BtlReplayTrack &other = sReplay.track[1 - chr->player];
    // The viewer waits for the longer track. With 300 and 400 inputs, the shorter side runs out
    // first without setting the flag, and the end is marked only once the other has played all
    // 400.
    if (Viewer() && other.pos < other.count) return;
    sReplay.flags |= 1;
}

// ---- viewer ----

void BtlReplay_ResetViewer() {
    if (Viewer()) sReplayHudMode = 1;
    if (BtlChars *h = BtlChar_Header()) h->viewer = BtlReplayViewer{};
}

void BtlReplay_UpdateViewer() {
    BtlChars *h = BtlChar_Header();
    // Once the end of the data is marked, the viewer's controls stop responding.
    if (!h || !sReplay.active || (sReplay.flags & 1)) return;
    const u32 pressed = gPad[0].gamePressed;
    if ((gBattleWork.flags & kBwPaused) || BtlMenu_IsActive()) return;
    int mode = sReplayHudMode;
    if (pressed & kGameUp) mode--;
    if (pressed & kGameDown) mode++;
    // Wraps within 0 to 2: up from 0 gives -1 and becomes 2, down from 2 gives 3 and becomes 0.
    sReplayHudMode = mode > 2 ? 0 : mode < 0 ? 2 : mode;
    Hud_SetReplayMode(sReplayHudMode);
    int side = h->viewer.side;
    if (pressed & kGameLeft) side--;
    if (pressed & kGameRight) side++;
    h->viewer.row = 0;
    // With only sides 0 and 1, left and right both switch to the other side; pressing both at once
    // cancels out.
    h->viewer.side = side > 1 ? 0 : side < 0 ? 1 : side;
}

int BtlReplay_GetViewSide() {
    const BtlChars *h = BtlChar_Header();
    if (!h || h->viewer.row != 0) return 0;
    return h->viewer.side;
}

int BtlReplay_GetHudMode() { return sReplayHudMode; }

// ---- ranked statistics and inputs ----

void BattleReplay_RankedHit(int combo) {
    // Hits count only in ranked play and while the battle sequence is in state 3.
    if (!Ranked() || BtlSeq_GetState() != 3) return;
    if (sQuelmTubeHits < 1000) sQuelmTubeHits++;
    // The longest combo is stored as at most 100, so a combo of 130 is kept as 100.
    if (combo > sQuelmTubeLongest) sQuelmTubeLongest = combo < 100 ? combo : 100;
}

void BattleReplay_RankedCounter() {
    if (!Ranked() || BtlSeq_GetState() != 3) return;
    if (sQuelmTubeCounters < 128) sQuelmTubeCounters++;
}

void BattleReplay_RankedStats(s32 out[3]) {
    out[0] = sQuelmTubeHits;
    out[1] = sQuelmTubeCounters;
    out[2] = sQuelmTubeLongest;
}

// Gives the tracks only for a recorded battle in mode 0 with no script and one member on each
// side. The address is 0 otherwise, also while a replay is being played.
GAddr BattleReplay_RankedInputs() {
    const BattleSetup &s = sReplay.setup;
    if (s.rule.mode != 0 || s.script != 0 || s.sides[0].memberCount != 1 || s.sides[1].memberCount != 1 ||
        sReplay.active)
        return 0;
    return BattleReplay_GetData();
}

// Reads the recorded setup, not the running battle's; numbers outside 0..5 give -1.
int BattleReplay_RankedField(int n) {
    const BattleSetup &s = sReplay.setup;
    switch (n) {
    case 0: return s.rule.stage;
    case 1: return s.sides[0].members[0].chara;
    case 2: return s.sides[0].members[0].costume;
    case 3: return s.sides[1].members[0].chara;
    case 4: return s.sides[1].members[0].costume;
    case 5: return s.rule.timeLimit;
    default: return -1;
    }
}

// ---- generator state ----

u32 *BattleReplay_QuelmRandom() { return sQuelmRandom; }
int BattleReplay_QuelmRestorePending() { return sQuelmRestoreRandom; }

void BattleReplay_QuelmRandomAtLoad() {
    // A pending restore is used once and goes before saving, so a clip's own state is not
    // overwritten by the current one. A ranked battle without a restore saves the state it starts
    // from.
    if (sQuelmRestoreRandom == 1) {
        std::memcpy(gRandState, sQuelmRandom, sizeof gRandState);
        gRandIndex = static_cast<s32>(sQuelmRandom[624]);
        gPortRandNext = u64{sQuelmRandom[625]} | (u64{sQuelmRandom[626]} << 32);
        sQuelmRestoreRandom = 0;
    } else if (Ranked()) {
        std::memcpy(sQuelmRandom, gRandState, sizeof gRandState);
        sQuelmRandom[624] = static_cast<u32>(gRandIndex);
        // The 64-bit value is split into words: 0x100000002 is stored as 2 here and 1 in the next
        // word, and the restore above joins them in the same order.
        sQuelmRandom[625] = static_cast<u32>(gPortRandNext);
        sQuelmRandom[626] = static_cast<u32>(gPortRandNext >> 32);
    }
}

// ---- shared clips ----

namespace {
const char *ClipFault(const KrvQuelmReplay &c) {
    // The cast turns a negative stage into a very large number, so one comparison refuses both
    // ends: -1 becomes 4294967295.
    if (static_cast<u32>(c.stage) > 34) return "stage out of range";
    if (c.time < 0 || c.time > 7) return "time limit out of range";
    if (c.frames < 30 || c.frames > kReplayFrames) return "frame capacity out of range";
    if (!Krv_QuelmTubeValidOutfit(c.fighters[0])) return "invalid outfit of side 0";
    if (c.trackFrames[0] < 30 || c.trackFrames[0] > c.frames) return "side 0 length out of range";
    if (!Krv_QuelmTubeValidOutfit(c.fighters[1])) return "invalid outfit of side 1";
    if (c.trackFrames[1] < 30 || c.trackFrames[1] > c.frames) return "side 1 length out of range";
    // The index may equal 624, one past the last state word, but not go beyond it, since it is
    // later copied into gRandIndex.
    if (c.hasRandom && c.random[624] > 624) return "generator index out of range";
    // Each name must have its terminating zero inside its own array, or reading it as a string
    // would run past the end.
    for (const char *name : c.hud.names)
        if (!std::memchr(name, 0, sizeof c.hud.names[0])) return "player name not ended";
    return nullptr;
}

void ClipSide(int side, const s32 fighter[2]) {
    BattleSetup_SetSide(side, 0, side, 1, 1, 1, 0, nullptr);
    // Full health: the value is 100.0 as float bits.
    BattleSetup_SetMember(side, 0, fighter[0], fighter[1], 0, 0, F32(0x42C80000), nullptr);
}
}  // namespace

int Krv_QuelmTubePrepareReplay(const KrvQuelmReplay *clip) {
    if (!clip) {
        Refuse("shared clip", "no data");
        return 0;
    }
    if (const char *why = ClipFault(*clip)) {
        Refuse("shared clip", why);
        return 0;
    }
    // The clip check and this allocation come before Battle_ClearWork, so a refusal up to here
    // leaves the current setup as it was.
    const GAddr blobAddr = Heap_Alloc(kReplayBlobSize, 64, 0, 2);
    if (!blobAddr) {
        Refuse("shared clip", "no memory for the work copy");
        return 0;
    }
    BtlReplay *blob = Port_Ptr<BtlReplay>(blobAddr);

    Battle_ClearWork();
    BattleSetup_SetRule(0, 0, 8, clip->time, 1, clip->stage, 0);
    ClipSide(0, clip->fighters[0]);
    ClipSide(1, clip->fighters[1]);
    BattleSetup_FinishEx(0);

    // The setup comes from sReplay, so the record must hold the clip's setup by now; BlobFault
    // tests it below.
    std::memcpy(blob, &sReplay, sizeof sReplay);
    const int frames = clip->frames;
    for (int i = 0; i < 2; i++) {
        // Each side takes 6 bytes a frame, first all sticks at 2 bytes, then all buttons at 4.
        // With 100 frames, side 1 starts at byte 600 and its buttons at byte 800. Offsets follow
        // the clip's frame capacity, while only the side's own length is copied.
        const u8 *sticks = clip->inputs + static_cast<size_t>(i) * frames * 6;
        const u8 *buttons = sticks + static_cast<size_t>(frames) * 2;
        const int n = clip->trackFrames[i];
        std::memcpy(blob->track[i].stick, sticks, static_cast<size_t>(n) * 2);
        std::memcpy(blob->track[i].buttons, buttons, static_cast<size_t>(n) * 4);
        blob->track[i].count = n;
    }
    if (const char *why = BlobFault(*blob)) {
        Heap_Free(blobAddr);
        Refuse("shared clip", why);
        return 0;
    }
    TakeBlob(*blob);
    if (clip->hasRandom) {
        std::memcpy(sQuelmRandom, clip->random, sizeof sQuelmRandom);
        // The state is not put into the generator yet; BattleReplay_QuelmRandomAtLoad does that
        // when the battle loads.
        sQuelmRestoreRandom = 1;
    }
    Heap_Free(blobAddr);
    return 1;
}

// The forced ranked and viewer answers are kept; BattleReplay_SetOnlineForTest with -1 for both
// takes them back.
void BattleReplay_ResetForTest() {
    std::memset(&sReplay, 0, sizeof sReplay);
    sQuelmTubeHits = sQuelmTubeCounters = sQuelmTubeLongest = 0;
    std::memset(sQuelmRandom, 0, sizeof sQuelmRandom);
    sQuelmRestoreRandom = 0;
    sReplayHudMode = 0;
}

void BattleReplay_SetOnlineForTest(int ranked, int viewer) {
    sRankedForTest = ranked;
    sViewerForTest = viewer;
}
