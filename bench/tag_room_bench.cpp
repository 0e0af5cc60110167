// The tag room authority's per-frame work for a ten-seat fight (ten inputs, the deadline and the
// take) and the decoding of one room snapshot, each without a host allocation. Budget: 1 us each,
// about 1 % of a two-fighter battle frame (battle_frame's BM_BattleUpdateAndDraw/2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "alloc_count.h"
#include "bench_budget.h"
#include "common/tagroom/tag_kernel.h"

namespace {

constexpr double kBudgetUs = 1.0;
constexpr TtMember kHost = 1;

// Host and nine guests fighting with no input delay and paced input.
void TenSeatFight(TagKernel *k) {
    TagKernel_Reset(k);
    // The epoch is read from the room at each call, so a request built after a command carries
    // whatever epoch that command left. Arguments are written after this call and before
    // TagKernel_Command, since both work on the one input record.
    auto request = [k](std::uint32_t kind) { Ttw_Request(k->input, kind, k->room.epoch); };
    request(TTW_OPEN);
    Ttw_Write(k->input + ttw::kArg0, kTtTeamSizeMax);
    k->input[ttw::kArg2] = 0;
    TagKernel_Command(k, kHost);
    for (TtMember m = 2; m <= kTtSeats; m++) {
        request(TTW_JOIN);
        TagKernel_Command(k, m);
    }
    request(TTW_SELECT);
    TagKernel_Command(k, kHost);
    // Choices go in team by team, team 0 first, and by seat within a team. The sender is looked up
    // from the seat, so nothing here assumes which member sits where.
    for (int team = 0; team < 2; team++)
        for (int seat = 0; seat < kTtSeats; seat++) {
            if (k->room.players[seat].team != team) continue;
            request(TTW_CHOOSE);
            Ttw_Write(k->input + ttw::kArg0, 1);
            TagKernel_Command(k, k->room.players[seat].member);
        }
    request(TTW_LOAD);
    TagKernel_Command(k, kHost);
    // The kind is the outer loop: all ten members send one kind before the first of them sends the
    // next. Replies are not checked here; callers test the resulting phase.
    for (std::uint32_t kind : {TTW_LOADED, TTW_ARM, TTW_ACK, TTW_START})
        for (TtMember m = 1; m <= kTtSeats; m++) {
            request(kind);
            TagKernel_Command(k, m);
        }
    k->paced_input = 1;
}

void BM_TagKernelTenSeatFrame(benchmark::State &state) {
    auto k = std::make_unique<TagKernel>();
    TenSeatFight(k.get());
    if (k->room.phase != TT_FIGHT) state.SkipWithError("the room did not reach the fight");
    std::uint32_t frame = 0;
    long taken = 0;
    RunFramesCountingAllocs(state, [&] {
        for (int seat = 0; seat < kTtSeats; seat++) {
            Ttw_Request(k->input, TTW_INPUT, k->room.epoch);
            Ttw_Write(k->input + ttw::kArg0, frame);
            // The byte differs between seats and changes every frame, wrapping at 256: seat 9 in
            // frame 250 gives 259, stored as 3.
            k->input[ttw::kArg1] = static_cast<std::uint8_t>(seat + frame);
            TagKernel_Command(k.get(), k->room.players[seat].member);
        }
        // The deadline comes after all ten inputs and before the take, and the frame number moves
        // on only after both.
        TagKernel_DeadlineFrame(k.get());
        taken += TagKernel_TakeFrame(k.get());
        frame++;
    });
    if (taken != static_cast<long>(state.iterations())) state.SkipWithError("a frame was not taken");
    Bench_Budget(state, kBudgetUs);
}
BENCHMARK(BM_TagKernelTenSeatFrame);

void BM_TagRoomDecode(benchmark::State &state) {
    auto k = std::make_unique<TagKernel>();
    TenSeatFight(k.get());
    TagKernel_Snapshot(k.get(), 3, TT_OK, "ABC234");
    std::uint8_t record[kTtwRecordBytes];
    // The record is copied out of the kernel once, so the timed loop decodes the same bytes each
    // pass.
    std::memcpy(record, k->output, sizeof record);
    TtRoom room;
    long decoded = 0;
    RunFramesCountingAllocs(state, [&] {
        decoded += Ttw_Decode(record, &room, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(room);
    });
    if (decoded != static_cast<long>(state.iterations())) state.SkipWithError("the snapshot was refused");
    Bench_Budget(state, kBudgetUs);
}
BENCHMARK(BM_TagRoomDecode);

}  // namespace
