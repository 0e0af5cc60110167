// DMA chain walk and the VIF1 command interpreter, and the end-of-frame work.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "gs/draw/gs_draw.h"
#include "gs_mem.h"
#include "gs_private.h"
#include "gs_vif.h"
#include "gs_vu1.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/gs/gs_entry.h"

// Follows the game's DMA chain, interprets its data as VIF1 commands and closes the frame.
// GsVif_WalkChain checks each tag and hands its block to a handler; GsVif_ChainBlock and
// GsVif_BlockRun pass the words to GsVif_Run, which feeds the GIF reader and vector unit 1. A
// command cut by a block's end waits in sVif, and sCut drops the rest of a frame. GsVif_ChainEnd
// belongs after the frame's last block: it reports and clears the counters and moves the frame
// number on.
u32 gGsStat[kStatCount];

namespace {
// VIF interpreter state: kept across blocks and frames so that a command's data may continue
// in the next block. Never reset except for tests.
struct VifState {
    u32 direct;  // DIRECT quadwords still to send to the GIF
    u32 pend;    // the last VIF code read
    u32 need;    // data words the pending command still takes
    u32 have;    // words of that data gathered in buf
    // Gathers data that is split between blocks. A full program load needs 256 * 2 = 512 words and
    // fits; data over 2048 words is counted but not run.
    u32 buf[2048];
};
VifState sVif;
// Set when the vector unit's frame budget ran out: the rest of the frame's blocks are dropped.
// Cleared at the frame end.
bool sCut;

// End-of-frame switches, read once.
struct FrameEndSwitches {
    bool read;
    bool verbose;
    int shotEvery;  // "QOR_SHOT"
    bool hasFrom, hasTo;
    int shotFrom, shotTo;
};
FrameEndSwitches sFe;
u64 sLastShotFrame;  // FRAME value of the previous screenshot

void ReadFrameEndSwitches() {
    if (sFe.read) return;
    sFe.verbose = Port_GetEnv(Sw::GsVerbose) != nullptr;
    const char *s = Port_GetEnv(Sw::Shot);
    // Without the variable the interval is 0, which turns screenshots off.
    sFe.shotEvery = s ? atoi(s) : 0;
    s = Port_GetEnv(Sw::ShotFrom);
    sFe.hasFrom = s != nullptr;
    sFe.shotFrom = s ? atoi(s) : 0;
    s = Port_GetEnv(Sw::ShotTo);
    sFe.hasTo = s != nullptr;
    sFe.shotTo = s ? atoi(s) : 0;
    sFe.read = true;
}

// Runs the pending command once all its data is present. `words` points either into the stream or
// at sVif.buf, and the command is decoded again from sVif.pend because its code may have come in
// an earlier block.
void Dispatch(const u32 *words) {
    GsVifCode code{sVif.pend};
    u32 cmd = static_cast<u32>(code.cmd()), num = static_cast<u32>(code.num()), imm = static_cast<u32>(code.imm());
    if (cmd == 0x20) GsVu1_SetMask(words[0]);
    else if (cmd == 0x30) GsVu1_SetRow(words);
    else if (cmd == 0x31) GsVu1_SetCol(words);
    else if (cmd == 0x4A) GsVu1_Program(imm, words, sVif.need);
    else if (cmd >= 0x60) GsVu1_Unpack(cmd, num, imm, words);
}

// Starts a vector unit program at `addr`, or with -1 for the command that carries no address, and
// adds the time spent to the statistics.
void Call(int addr) {
    u64 t0 = gs_now_ns();
    GsVu1_Call(addr);
    GsDraw_Stats().vuNs += gs_now_ns() - t0;
    if (GsVu1_FrameBudgetLeft() > 0) return;
    // Mended: endless programs called over and over froze a frame for seconds; the frame now
    // ends here and the next one starts clean.
    fprintf(stderr, "gs: frame %u: the vector unit used up the frame's budget of instruction pairs; the rest of "
                    "the frame's chain is dropped\n",
            gGsFrame);
    sCut = true;
    // Forgets any half-read command. Otherwise the next frame's first words would be swallowed as
    // its data.
    sVif.direct = sVif.need = sVif.have = 0;
}

// Handles one command word. Commands without data act at once; the others only set `need` or
// `direct`, and GsVif_Run collects what follows.
void Code(u32 word) {
    sVif.pend = word;
    gGsStat[kStatVifCodes]++;
    GsVifCode code{word};
    u32 cmd = static_cast<u32>(code.cmd()), num = static_cast<u32>(code.num()), imm = static_cast<u32>(code.imm());
    if (static_cast<int>(gGsFrame) == gGsTraceDump && cmd != 0 && cmd != 0x50)
        fprintf(stderr, "  vif %02x num %3u imm %04x\n", cmd, num, imm);
    switch (cmd) {
    // The two cycle lengths share the immediate: 0x0104 passes 4 and 1.
    case 0x01: GsVu1_SetCycle(imm & 0xFF, imm >> 8); break;
    case 0x02: GsVu1_SetOffset(imm); break;
    case 0x03: GsVu1_SetBase(imm); break;
    case 0x04: GsVu1_SetItop(imm); break;
    case 0x05: GsVu1_SetMode(imm); break;
    case 0x14:
    case 0x15: Call(static_cast<int>(imm)); break;
    case 0x17: Call(-1); break;
    case 0x20: sVif.need = 1; break;
    case 0x30:
    case 0x31: sVif.need = 4; break;
    // A count of 0 stands for 256 instructions of two words each, so 512 words.
    case 0x4A: sVif.need = (num ? num : 256) * 2; break;
    case 0x50:
    // An immediate of 0 stands for 65536 quadwords, which is 1 MiB of GIF data.
    case 0x51: sVif.direct = imm ? imm : 65536; break;
    default:
        if (cmd >= 0x60 && cmd <= 0x7F) sVif.need = GsVu1_UnpackWords(cmd, num);
        break;  // NOP, MSKPATH3, MARK and the flushes: every path is synchronous here
    }
    // An unpack that takes no words has to run here, because GsVif_Run dispatches only commands
    // whose `need` is above zero.
    if (cmd >= 0x60 && sVif.need == 0) Dispatch(sVif.buf);
}

// Block 0 of a 512-wide PSMCT32 picture and the depth at block 0x1C00, for the dump frame.
void DumpEndOfFrame() {
    static const int kPoints[5][2] = {{360, 330}, {362, 331}, {100, 100}, {400, 250}, {364, 300}};
    for (const auto &p : kPoints)
        fprintf(stderr, "  end of frame at (%d,%d): frame %08x, depth memory %08x\n", p[0], p[1],
                Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(p[0]), static_cast<u32>(p[1])),
                Gs_VramRead(0x1C00, 8, kPsmZ32, static_cast<u32>(p[0]), static_cast<u32>(p[1])));
    fprintf(stderr, "  pixels: %u outside scissor, %u failed alpha test, %u failed depth test, %u written\n",
            gGsPix[kPixScissor], gGsPix[kPixAlpha], gGsPix[kPixDepth], gGsPix[kPixWritten]);
}

// A 640 x 448 binary PPM of the software path's main picture.
void Screenshot(GsTargetRec *targets, int count) {
    int pick = -1;
    // The buffer of the last sceGsSwapDBuff is preferred. If it was not drawn this frame, the
    // target with the most written pixels is used, so the caller must pass at least one target.
    if (gGsMainFbp >= 0) {
        for (int i = 0; i < count; i++)
            if (static_cast<int>(targets[i].fbp) == gGsMainFbp) pick = i;
    }
    if (pick < 0) {
        pick = 0;
        for (int i = 1; i < count; i++)
            if (targets[i].drawn > targets[pick].drawn) pick = i;
    }
    u32 fbp = targets[pick].fbp;
    u64 frame;
    // A target record has only the page; width and format come from whichever context's FRAME
    // register still points there, or else from the previous screenshot.
    if (gGs.frame[0].fbp() == fbp) frame = gGs.frame[0].raw;
    else if (gGs.frame[1].fbp() == fbp) frame = gGs.frame[1].raw;
    else frame = sLastShotFrame;
    sLastShotFrame = frame;
    char path[64];
    snprintf(path, sizeof path, "port/build/shots/frame_%05u.ppm", gGsFrame);
    FILE *f = fopen(path, "wb");
    if (!f) return;
    GsFrame fr{frame};
    u32 fbw = static_cast<u32>(fr.fbw()), psm = static_cast<u32>(fr.psm());
    // Width 0 is read as 10 units, or 640 pixels. In a narrower buffer the columns beyond its
    // width come out black.
    u32 width = (fbw ? fbw : 10) * 64;
    int bits = Gs_PsmBits(psm);
    fputs("P6\n640 448\n255\n", f);
    static u8 row[640 * 3];
    for (u32 y = 0; y < 448; y++) {
        for (u32 x = 0; x < 640; x++) {
            u32 c = 0;
            if (x < width) {
                // Frame pages are converted to blocks, 32 to a page.
                c = Gs_VramRead(static_cast<u32>(fr.fbp()) * 32, fbw ? fbw : 10, psm, x, y);
                if (bits == 16) c = (c & 0x1F) << 3 | ((c >> 5) & 0x1F) << 11 | ((c >> 10) & 0x1F) << 19;
            }
            row[x * 3] = static_cast<u8>(c);
            row[x * 3 + 1] = static_cast<u8>(c >> 8);
            row[x * 3 + 2] = static_cast<u8>(c >> 16);
        }
        fwrite(row, 1, sizeof row, f);
    }
    fclose(f);
}
}  // namespace

u64 gs_now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}

// The whole range must lie within one region; a range that begins in one and ends in another is
// refused. The end is computed in 64 bits, so a large size cannot wrap round to a low address.
bool gs_readable(u32 addr, u64 bytes) {
    u64 a = addr, e = a + bytes;
    auto inside = [&](u64 lo, u64 hi) { return a >= lo && e <= hi; };
    if (inside(kPortHeapBase, static_cast<u64>(kPortStackBase) + kPortStackSize)) return true;
    if (inside(kPortScratchBase, static_cast<u64>(kPortScratchBase) + kPortScratchSize)) return true;
    if (const void *low = Port_LowArenaBase()) {
        u64 base = reinterpret_cast<uintptr_t>(low);
        if (inside(base, base + Port_LowRegionSize())) return true;
    }
    // The linker's symbols bound the program's own image, which admits chains and data held in
    // static storage.
    return inside(reinterpret_cast<uintptr_t>(__executable_start), reinterpret_cast<uintptr_t>(_end));
}

void GsVif_WalkChain(u32 tadr, int tte, GsBlockFn block) {
    // Return addresses of nested calls, two levels deep as on the DMA controller.
    u32 stack[2];
    u32 depth = 0;
    u64 bytes = 0;
    u32 at = tadr;
    for (u32 n = 0;; n++) {
        // Mended: a looping, wild or oversized chain from game code is cut with one line and
        // never read outside the game's memory.
        if (n == kGsChainTagMax) {
            fprintf(stderr, "gs: frame %u: the DMA chain at %08x has more than %u tags; it is cut there\n", gGsFrame,
                    tadr, kGsChainTagMax);
            return;
        }
        if (!gs_readable(at, 16)) {
            fprintf(stderr, "gs: frame %u: DMA tag %u of the chain at %08x lies outside the game's memory (%08x); "
                            "the chain is cut there\n",
                    gGsFrame, n, tadr, at);
            return;
        }
        // The DMA controller only moves whole quadwords: a tag or data address off a quadword
        // boundary is a broken chain, and its words are never read as u32 from there.
        if (at & 15) {
            fprintf(stderr, "gs: frame %u: DMA tag %u of the chain at %08x is not on a quadword boundary (%08x); "
                            "the chain is cut there\n",
                    gGsFrame, n, tadr, at);
            return;
        }
        u32 t[4];
        // The first two words are the DMA tag. The other two can hold VIF codes, which
        // GsVif_BlockRun runs when `tte` is set.
        memcpy(t, Port_Ptr<const void>(at), sizeof t);
        GsDmaTag tag{static_cast<u64>(t[1]) << 32 | t[0]};
        u32 qwc = static_cast<u32>(tag.qwc()), id = static_cast<u32>(tag.id()), addr = static_cast<u32>(tag.addr());
        if (static_cast<int>(gGsFrame) == gGsTraceDump)
            fprintf(stderr, "  dma tag at %08x: id %u qwc %u addr %08x | %08x %08x (depth %u)\n", at, id, qwc, addr,
                    t[2], t[3], depth);
        // By default the data directly follows the tag; the refe, ref and refs cases point it
        // elsewhere.
        u32 data = at + 16, next = 0;
        bool end = false;
        switch (id) {
        case 0: data = addr; end = true; break;                  // refe
        // The next tag follows this one's data: a tag at 0x1000 with qwc 3 has data at 0x1010 and
        // the next tag at 0x1040.
        case 1: next = data + qwc * 16; break;                   // cnt
        case 2: next = addr; break;                              // next
        // The data lies elsewhere, so the next tag directly follows this one.
        case 3: case 4: data = addr; next = at + 16; break;      // ref, refs
        case 5:                                                  // call
            next = addr;
            // Execution resumes behind the call tag's own data.
            if (depth < 2) stack[depth++] = data + qwc * 16;
            break;
        case 6:                                                  // ret
            // A return with no call outstanding ends the chain.
            if (depth > 0) next = stack[--depth];
            else end = true;
            break;
        default: end = true; break;                              // end
        }
        // Added before the block is handed on, so the block that would exceed the limit is not
        // run.
        bytes += static_cast<u64>(qwc) * 16;
        if (bytes > kGsChainDataMax) {
            fprintf(stderr, "gs: frame %u: the DMA chain at %08x carries more than %llu MiB; it is cut at tag %u\n",
                    gGsFrame, tadr, static_cast<unsigned long long>(kGsChainDataMax >> 20), n);
            return;
        }
        // A tag without data skips both address checks, since its address may be meaningless.
        if (qwc && !gs_readable(data, static_cast<u64>(qwc) * 16)) {
            fprintf(stderr, "gs: frame %u: DMA tag %u of the chain at %08x points outside the game's memory (%u "
                            "quadwords at %08x); the chain is cut there\n",
                    gGsFrame, n, tadr, qwc, data);
            return;
        }
        if (qwc && (data & 15)) {
            fprintf(stderr, "gs: frame %u: DMA tag %u of the chain at %08x points off a quadword boundary (%u "
                            "quadwords at %08x); the chain is cut there\n",
                    gGsFrame, n, tadr, qwc, data);
            return;
        }
        block(at, data, qwc, tte);
        // Tested after the block is handed on, because a final tag can still carry data.
        if (end) return;
        // `next` needs no check here; the top of the loop checks every tag address before reading
        // it.
        at = next;
    }
}

void GsVif_BlockRun(const u32 *tag, const u32 *data, u32 qwc, int tte) {
    // Blocks arriving after a cut are dropped here and not counted, until GsVif_ChainEnd clears
    // the flag.
    if (sCut) return;
    gGsStat[kStatBlocks]++;
    // The tag's two upper words run before its data, so a code stored there can take that data as
    // its own.
    if (tte) GsVif_Run(tag + 2, 2);
    GsVif_Run(data, qwc * 4);
}

void GsVif_ChainBlock(u32 tagAddr, u32 dataAddr, u32 qwc, int tte) {
    GsVif_BlockRun(Port_Ptr<const u32>(tagAddr), Port_Ptr<const u32>(dataAddr), qwc, tte);
}

// Each pass is in one of three states: DIRECT data outstanding, command data outstanding, or ready
// for a new code. The state stays in sVif when the words run out, so the next call continues where
// this one stopped.
void GsVif_Run(const u32 *w, u32 count) {
    u32 i = 0;
    while (i < count && !sCut) {
        u32 left = count - i;
        if (sVif.direct > 0) {
            // Only whole quadwords go to the GIF. With 5 outstanding and 12 words left, 3 are sent
            // and 2 wait for the next block.
            u32 n = sVif.direct < left / 4 ? sVif.direct : left / 4;
            if (n) {
                Gs_Gif(w + i, n);
                gGsStat[kStatDirect] += n;
                sVif.direct -= n;
                i += n * 4;
            }
            if (sVif.direct > 0) return;  // continues in the next block; stray words are dropped
            continue;
        }
        if (sVif.need > 0) {
            // Data that is complete in this block is used in place. Gathering is for data already
            // begun, cut short, or larger than the buffer.
            if (sVif.have > 0 || (left < 2048 ? left : 2048) < sVif.need) {
                // With need 512 and 200 words left, 200 are stored now and the next block supplies
                // 312.
                u32 take = sVif.need - sVif.have < left ? sVif.need - sVif.have : left;
                // Words that do not fit are not copied, but `have` still counts them, so reading
                // resumes at the right command afterwards.
                if (sVif.have + take <= 2048) memcpy(sVif.buf + sVif.have, w + i, take * 4);
                sVif.have += take;
                i += take;
                if (sVif.have == sVif.need) {
                    if (sVif.need <= 2048) Dispatch(sVif.buf);  // larger data is consumed and ignored
                    sVif.have = 0;
                    sVif.need = 0;
                }
            } else {
                Dispatch(w + i);
                i += sVif.need;
                sVif.need = 0;
            }
            continue;
        }
        // The index moves on before the code runs, so its data starts at the next word.
        Code(w[i++]);
    }
}

void GsVif_ChainEnd() {
    ReadFrameEndSwitches();
    GsTargetRec *targets;
    int count = GsGif_Targets(&targets);
    // The report covers the first four frames and then every sixtieth.
    if (sFe.verbose && (gGsFrame < 4 || gGsFrame % 60 == 0))
        fprintf(stderr,
                "gs: frame %u: %u DMA tags, %u VIF codes, %u DIRECT qwords, %u GIF tags, %u register writes, %u "
                "vertices, %u image qwords, %d targets\n",
                gGsFrame, gGsStat[kStatBlocks], gGsStat[kStatVifCodes], gGsStat[kStatDirect], gGsStat[kStatGifTags],
                gGsStat[kStatRegWrites], gGsStat[kStatVertices], gGsStat[kStatImage], count);
    // Has to come before the clearing below, as it prints the pixel counters.
    if (static_cast<int>(gGsFrame) == gGsTraceDump) DumpEndOfFrame();
    memset(gGsPix, 0, sizeof gGsPix);
    memset(gGsStat, 0, sizeof gGsStat);
    sCut = false;
    GsVu1_FrameEnd();
    if (gGsGpu && gGsDraw->frameEnd) gGsDraw->frameEnd();
    // Only the software path writes its picture to local memory, so there are no shots with the
    // GPU on. The interval is tested first to avoid dividing by zero. An interval of 60 with
    // limits 100 and 200 gives frames 120 and 180.
    if (sFe.shotEvery > 0 && !gGsGpu && count > 0 && gGsFrame % static_cast<u32>(sFe.shotEvery) == 0 &&
        (!sFe.hasFrom || static_cast<int>(gGsFrame) >= sFe.shotFrom) &&
        (!sFe.hasTo || static_cast<int>(gGsFrame) <= sFe.shotTo))
        Screenshot(targets, count);
    // Cleared after the screenshot, which may choose its target by these counts.
    for (int i = 0; i < count; i++) targets[i].drawn = 0;
    // A re-simulated list repeats a frame already counted, so the number stays.
    if (!gGsResim) gGsFrame++;
}

void GsVif_ResetForTest() {
    memset(&sVif, 0, sizeof sVif);
    sCut = false;
    memset(gGsStat, 0, sizeof gGsStat);
    // Clears the `read` flag as well, so the next frame end reads the environment again.
    sFe = FrameEndSwitches{};
    sLastShotFrame = 0;
}

// Gives the counts gathered since the last frame end; right after GsVif_ChainEnd they are zero.
void GsVif_Stats(u32 out[kGsVifStatCount]) { memcpy(out, gGsStat, sizeof gGsStat); }
