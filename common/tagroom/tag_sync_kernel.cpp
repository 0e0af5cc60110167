// The authority's comparison of the members' state hashes: every 30 frames each seated human
// reports a hash (and optionally ten words per actor); once all have reported, the reports are
// compared and a run of differences 30 frames apart aborts the room.
#include <cstdlib>
#include <cstring>

#include "common/tagroom/tag_kernel.h"

namespace {

// Collects state hashes per seat in a ring of slots, one sampled frame to a slot, and judges a
// frame once the last required seat has reported. TagKernel_SyncReset prepares the shared state in
// k->sync; TagKernel_SyncSample then reads one request from k->input, stores it and, when the slot
// is complete, compares the lowest required seat with the others. The outcome stays in k->sync,
// and a long enough streak of differences moves the room to TT_ABORTED.
constexpr std::uint32_t kSyncFrameStep = kTtwHashFrameStep;
constexpr int kPositionWords = 3;    // words 0..2 of an actor: x, y, z
constexpr std::int64_t kRoundingTolerance = 2;
constexpr int kWholeHash = -1;  // field and actor of a comparison of plain hashes

std::uint32_t SeatBit(int seat) { return 1u << seat; }

}  // namespace

void TagKernel_SyncReset(TagKernel *k) {
    std::memset(&k->sync, 0, sizeof k->sync);
    k->sync.actor = -1;
    k->sync.field = -1;
    k->sync.a = -1;
    k->sync.b = -1;
}

int TagKernel_SyncSample(TagKernel *k, TtMember member) {
    const std::uint8_t *in = k->input;
    TtRoom &r = k->room;
    TagKernelSync &s = k->sync;
    if (r.phase != TT_FIGHT || Ttw_Read(in + ttw::kEpoch) != r.epoch) return TT_BAD_PHASE;
    int seat = Tt_Seat(&r, member);
    if (seat < 0) return TT_BAD_MEMBER;
    std::uint32_t frame = Ttw_Read(in + ttw::kArg0);
    std::uint32_t hash = Ttw_Read(in + ttw::kArg1);
    if (static_cast<std::int32_t>(frame) < 0 || frame % kSyncFrameStep != 0) return TT_BAD_CHOICE;
    // Frames up to the last compared one are settled, so a late report is accepted without being
    // stored.
    if (s.have_last && frame <= s.last) return TT_OK;
    int w = static_cast<int>((frame / kSyncFrameStep) % kTkSyncSlots);
    bool sameFrame = s.frame[w] == frame;
    // A repeat must carry the same hash; a changed one is refused and the first report stands.
    if (sameFrame && (s.mask[w] & SeatBit(seat))) return s.hash[w][seat] == hash ? TT_OK : TT_BAD_CHOICE;
    int count = Tt_Count(&r);
    bool details = Ttw_Read(in + ttw::kHashDetailTag) == kTtwPacedTag;
    if (details && (Ttw_Read(in + ttw::kArg2) != static_cast<std::uint32_t>(count) || count < 2 || count > kTtSeats))
        return TT_BAD_CHOICE;
    // The slot still holds another frame, so its reports are dropped before this one goes in.
    if (!sameFrame) {
        s.frame[w] = frame;
        s.mask[w] = 0;
        s.detail[w] = 0;
    }
    if (details) {
        std::uint32_t *words = s.words[w][seat];
        std::memset(words, 0, sizeof s.words[w][seat]);
        for (int i = 0; i < count * ttw::kHashWordsPerActor; i++) words[i] = Ttw_Read(in + ttw::kHashDetails + 4 * i);
        s.detail[w] |= SeatBit(seat);
    }
    s.mask[w] |= SeatBit(seat);
    s.hash[w][seat] = hash;

    std::uint32_t required = 0;
    for (int i = 0; i < count && i < kTtSeats; i++)
        if (r.players[i].member != 0 && !r.players[i].cpu && !(k->inactive_mask & SeatBit(i))) required |= SeatBit(i);
    if (required == 0 || (s.mask[w] & required) != required) return TT_OK;
    int first = __builtin_ctz(required);

    bool rounding = false, different = false;
    for (int j = first + 1; j < kTtSeats && !different; j++) {
        if (!(required & SeatBit(j))) continue;
        // Words decide when both seats sent them, and the plain hashes are then not consulted;
        // otherwise the hashes decide.
        if ((s.detail[w] & SeatBit(first)) && (s.detail[w] & SeatBit(j))) {
            for (int i = 0; i < kTkSyncActorWords && !different; i++) {
                std::uint32_t a = s.words[w][first][i], b = s.words[w][j][i];
                if (a == b) continue;
                // Subtracting in 64 bits keeps the gap exact even between the two ends of the
                // 32-bit range.
                std::int64_t gap = std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(a)) -
                                              static_cast<std::int32_t>(b));
                // With ten words per actor, word 12 is z of actor 1 and may differ by 2; word 13
                // is field 3 of that actor and must match exactly.
                if (i % ttw::kHashWordsPerActor < kPositionWords && gap <= kRoundingTolerance) {
                    rounding = true;
                    continue;
                }
                different = true;
                s.field = i % ttw::kHashWordsPerActor;
                s.actor = i / ttw::kHashWordsPerActor;
                s.value_a = a;
                s.value_b = b;
            }
        } else if (s.hash[w][first] != s.hash[w][j]) {
            different = true;
            s.field = kWholeHash;
            s.actor = kWholeHash;
            s.value_a = s.hash[w][first];
            s.value_b = s.hash[w][j];
        }
        if (different) {
            s.a = first;
            s.b = j;
        }
    }
    int result = TT_OK;
    if (!different) {
        s.kind = rounding ? TT_SYNC_ROUNDING : TT_SYNC_EQUAL;
        s.streak = 0;
        s.actor = s.field = s.a = s.b = -1;
        s.value_a = s.value_b = 0;
    } else {
        s.kind = TT_SYNC_DIFFERENT;
        // Differences at 30, 60 and 90 count 1, 2, 3; if frame 60 was never completed, 90 starts
        // again at 1.
        s.streak = (s.have_last && frame == s.last + kSyncFrameStep) ? s.streak + 1 : 1;
        if (s.streak > kTkDesyncStreak) {
            r.revision++;
            r.phase = TT_ABORTED;
            result = TT_DESYNC;
        }
    }
    s.serial++;
    s.last = frame;
    s.have_last = 1;
    s.at = frame;
    return result;
}
