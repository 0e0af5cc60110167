// One player of the two-process direct link run: a copy of this program sits in a folder of its
// own with the library stand-in in lib/. It starts the direct link against the stand-in
// coordinator's taglink with its ticket, waits for the commit, then plays the battle's exchange:
// it sends one input per frame a few frames ahead of the frames it has (the pad made of its member
// id and the frame), reads the frames the link hands on and folds each into a running hash,
// printing "frame <n> hash <h>" at every 30th. After `frames` frames it prints "done" and ends
// (the host keeps its clock running for two seconds more, so the other player gets its last
// frames). Exit status: 0 done, 2 no link, 3 the link failed, 4 out of time, 5 a frame out of order.
//
// Usage: tag_direct_peer <endpoint> <code> <ticket> <member> <epoch> <frames>
#include <SDL3/SDL_timer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/tagroom/tag_kernel.h"
#include "port/core/types.h"
#include "port/tagnet/tag_team_direct.h"

namespace {
constexpr int kLead = 6;  // inputs sent ahead of the frames received
constexpr u64 kGuardMs = 60000;
constexpr u64 kHostLingerMs = 2000;
constexpr int kReportEvery = 30;
constexpr int kRelayPingMs = 1000;  // the coordinator's round trip, as the pump would report it
constexpr u32 kHostMember = 1;

u32 Fold(u32 h, const u8 *bytes, int n) {
    for (int i = 0; i < n; i++) h = (h ^ bytes[i]) * 16777619u;
    return h;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s <endpoint> <code> <ticket> <member> <epoch> <frames>\n", argv[0]);
        return 2;
    }
    const u32 self = static_cast<u32>(strtoul(argv[4], nullptr, 10));
    const u32 epoch = static_cast<u32>(strtoul(argv[5], nullptr, 10));
    const u32 frames = static_cast<u32>(strtoul(argv[6], nullptr, 10));
    Kernel_Reset();
    if (!TagDirect_Session(argv[1], argv[2], argv[3], self)) {
        fprintf(stderr, "no direct link\n");
        return 2;
    }
    TagDirect_RelayPing(kRelayPingMs);
    const u64 start = SDL_GetTicks();
    u32 sent = 0, next = 0, hash = 2166136261u;
    u64 doneAt = 0;
    int status = 4;
    while (SDL_GetTicks() - start < kGuardMs) {
        if (TagDirect_Active() < 0) {
            status = 3;
            break;
        }
        if (TagDirect_Active() == 1) {
            while (sent < next + kLead && sent < frames + kLead) {
                u8 input[kTtwRecordBytes];
                Ttw_Request(input, TTW_INPUT, epoch);
                Ttw_Write(input + ttw::kArg0, sent);
                for (int i = 0; i < kTtPadBytes; i++) input[ttw::kArg1 + i] = static_cast<u8>(self * 31 + sent + i);
                if (!TagDirect_Send(input)) break;
                sent++;
            }
        }
        u8 rec[kTtwRecordBytes];
        while (TagDirect_Read(rec, nullptr) == 1) {
            if (next >= frames) continue;  // the host's lingering frames
            const u32 n = Ttw_Read(rec + ttw::kArg0);
            if (n != next) {
                fprintf(stderr, "frame %u after %u\n", n, next);
                return 5;
            }
            hash = Fold(hash, rec, kTtwRecordBytes);
            next++;
            if (next % kReportEvery == 0) {
                printf("frame %u hash %08x\n", next, hash);
                fflush(stdout);
            }
        }
        if (next >= frames && !doneAt) {
            printf("done %u ping %d\n", next, TagDirect_Ping());
            fflush(stdout);
            doneAt = SDL_GetTicks();
        }
        if (doneAt && (self != kHostMember || SDL_GetTicks() - doneAt >= kHostLingerMs)) {
            status = 0;
            break;
        }
        SDL_Delay(2);
    }
    TagDirect_Close();
    return status;
}
