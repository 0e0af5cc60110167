// The VIF1 side of vector unit 1: program uploads, unpacks into data memory with the cycle,
// mask and mode rules, the double-buffer registers and the microprogram calls. The six
// programs that draw almost all 3-D geometry are served on the host: the batch the game
// unpacked goes to the draw layer untransformed, with the program's constants. Everything
// else runs in the interpreter (gs_vu1_interp.cpp).
#include "gs_vu1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_private.h"
#include "gs_state.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"

namespace {
// The interpreter works on this same object through GsVu1_State. Zero initialisation leaves CL and
// WL at 0, which EffCl and EffWl read as 1.
GsVu1State sVu;
GsVu1State *sKept;  // rollback copy, allocated once
bool sKeptValid;

u32 sProgSize;             // instructions loaded since the last MPG at address 0
int sP4Batches, sP6Batches;  // calls since the last MSCAL of programs 399 and 451
u32 sHle;                  // calls served on the host this frame

struct CallRec {
    u32 size;
    int addr;
    u32 calls;
};
// A slot with calls 0 is free. Slots fill from the front, so the first free one also ends the
// search in CountCall.
struct Census {
    CallRec seen[64];
    u32 total;
};
Census sCensus;
int sDumpShown;

struct Switches {
    bool read, verbose, calls, interp;
    int dump;  // frame of the "QOR_VU_DUMP" listing, -1 none
};
Switches sSw;
int sForceInterp;

// The environment is read on the first call and cached; GsVu1_ResetForTest clears `read`, so the
// next call after it reads the switches again.
const Switches &Sws() {
    if (sSw.read) return sSw;
    sSw.verbose = Port_GetEnv(Sw::GsVerbose) != nullptr;
    sSw.calls = Port_GetEnv(Sw::VuCalls) != nullptr;
    sSw.interp = Port_GetEnv(Sw::VuInterp) != nullptr;
    const char *d = Port_GetEnv(Sw::VuDump);
    sSw.dump = d ? atoi(d) : -1;
    sSw.read = true;
    return sSw;
}

// The wrap covers the quadword address, so the pointer is good for one quadword: address 1024
// gives quadword 0, but stepping the pointer past quadword 1023 leaves data memory. Code that
// hands out a longer run has to check its range first.
inline u32 *Qw(u32 addr) { return reinterpret_cast<u32 *>(sVu.mem + (addr % kVu1MemQw) * 16); }
// Counting 0 as 1 also keeps the division by WL in GsVu1_UnpackWords defined.
inline u32 EffCl() { return sVu.cl ? sVu.cl : 1; }
inline u32 EffWl() { return sVu.wl ? sVu.wl : 1; }

// One stream element of `bytes` (4, 2 or 1) at byte `pos`, extended to 32 bits.
u32 Element(const u8 *src, u32 pos, u32 bytes, bool usn) {
    if (bytes == 4) {
        u32 v;
        memcpy(&v, src + pos, 4);
        return v;
    }
    if (bytes == 2) {
        u16 v;
        memcpy(&v, src + pos, 2);
        // Signed 0x8000 becomes 0xFFFF8000; with `usn` it stays 0x00008000.
        return usn ? v : static_cast<u32>(static_cast<s32>(static_cast<s16>(v)));
    }
    u8 v = src[pos];
    return usn ? v : static_cast<u32>(static_cast<s32>(static_cast<s8>(v)));
}

// ---- host programs ----

struct Batch {
    u32 n;     // NLOOP of the vertex tag
    u64 tag;   // its first 64 bits
};
Batch TagAt(u32 qw) {
    const u32 *t = Qw(qw);
    u64 raw = static_cast<u64>(t[1]) << 32 | t[0];
    return Batch{static_cast<u32>(raw & 0x7FFF), raw};
}
// PRIM starts at bit 47 of the tag, so bit 56 is PRIM bit 9, the drawing context.
int TagCtxt(u64 tag) { return static_cast<int>((tag >> 56) & 1); }
void PrimFromTag(u64 tag) { Gs_RegWrite(kGsPrim, (tag >> 47) & 0x7FF); }
// The batch's set-up: a GIF tag and one register quadword.
void SetupPacket(u32 a, u32 b) {
    // The copy makes the two quadwords adjacent for the GIF reader, which they need not be in data
    // memory: callers pass pairs such as t and t + 2, and t + 1 may wrap to quadword 0.
    u32 pkt[8];
    memcpy(pkt, Qw(a), 16);
    memcpy(pkt + 4, Qw(b), 16);
    Gs_Gif(pkt, 2);
}
const float *Verts(u32 qw) { return reinterpret_cast<const float *>(Qw(qw)); }
const float *Consts() { return reinterpret_cast<const float *>(sVu.mem); }
// A call served on the host; each draw it made counts as a kick.
void Served(u32 draws) {
    sHle++;
    GsVu1_Stats().kicks += draws;
}

// HostCall answers a start call without running any microcode, so neither the program's set-up nor
// its stopping point is in the unit. The first run executes the code from `start`; then the pc is
// forced to `again`, the pair from which the waiting batch is processed.
void Interp(u32 start, u32 again) {
    GsVu1_Run(start);
    sVu.pc = again;
    GsVu1_Run(again);
}

// A start call resets the count, the first continued call draws nothing, and each later one draws
// the batch at TOP.
void Program4(bool cont) {
    if (!cont) {
        sP4Batches = 0;
        return;
    }
    if (sP4Batches++ == 0) return;  // the first continued call after the start sets up only
    u32 t = sVu.top;
    Batch b = TagAt(t + 2);
    // Quadwords t to t + 2 are the header and each vertex takes three more. The vertices are
    // passed on as one pointer, so the batch must end inside data memory: with top 512, 169
    // vertices end at 1022 and pass, 170 would end at 1025. Fewer than three vertices make no
    // triangle.
    if (b.n > 2 && t + 3 * b.n + 3 <= kVu1MemQw) {
        SetupPacket(t, t + 1);
        PrimFromTag(b.tag);
        GsGpu_DrawVu4(TagCtxt(b.tag), Verts(t + 3), static_cast<int>(b.n), Consts());
        Served(1);
        return;
    }
    Interp(0, 21);
}

void Program6(bool cont) {
    if (!cont) {
        sP6Batches = 0;
        return;
    }
    if (sP6Batches++ == 0) return;
    u32 t = sVu.top;
    Batch b = TagAt(t + 2);
    // The layout differs from Program4 in taking four quadwords per vertex.
    if (b.n > 2 && t + 4 * b.n + 3 <= kVu1MemQw) {
        PrimFromTag(b.tag);
        // The context is read from the GS state here, so the tag's PRIM has to be written first.
        GsGpu_DrawVu6(static_cast<int>(gGs.prim.ctxt()), Verts(t + 3), static_cast<int>(b.n), Consts());
        Served(1);
    }
}

// `to`, `from` and `count` are in quadwords. The source wraps in data memory, but the destination
// is unchecked: the caller's array must hold (to + count) * 4 floats.
void CopyQw(float *consts, u32 to, u32 from, u32 count) {
    for (u32 k = 0; k < count; k++) memcpy(consts + (to + k) * 4, Qw(from + k), 16);
}

// Serves two program sizes whose constants lie at different places in data memory; both are
// rearranged into one 24-quadword block for the draw layer. Slots that are not copied stay zero.
void Program78(bool cont, u32 size) {
    if (!cont) return;
    u32 t = sVu.top;
    Batch b = TagAt(t + 2);
    if (!(b.n > 2 && t + 3 * b.n + 3 <= kVu1MemQw)) {
        Interp(0, size == 94 ? 15 : 52);
        return;
    }
    float consts[96] = {};
    if (size == 94) {
        CopyQw(consts, 0, 0, 10);
        CopyQw(consts, 14, 10, 4);
    } else {
        // Quadwords 0-3 fill both slots 0-3 and slots 4-7, where the 94-instruction program has
        // separate data for the two.
        CopyQw(consts, 0, 0, 4);
        CopyQw(consts, 4, 0, 4);
        CopyQw(consts, 14, 4, 4);
        // Qw gives a word pointer, so + 3 is the w field; it lands in the w of slot 22, float 91
        // of 96.
        memcpy(consts + 22 * 4 + 3, Qw(12) + 3, 4);
    }
    SetupPacket(t, t + 1);
    PrimFromTag(b.tag);
    GsGpu_DrawVu0(size == 94 ? 3 : 4, TagCtxt(b.tag), Verts(t + 3), static_cast<int>(b.n), consts);
    Served(1);
}

void Program2(bool cont) {
    if (!cont) return;
    u32 t = sVu.top;
    Batch b = TagAt(t + 4);
    // Here the vertex tag is at t + 4 and the vertices start at t + 5, so the header is five
    // quadwords: with top 0, up to 339 vertices fit (3 * 339 + 5 = 1022).
    if (!(b.n > 2 && t + 3 * b.n + 5 <= kVu1MemQw)) {
        Interp(0, 16);
        return;
    }
    float consts[96] = {};
    CopyQw(consts, 0, 0, 10);
    // Quadword 10 goes to slot 22, out of sequence, so the four quadwords after it start at 11.
    CopyQw(consts, 14, 11, 4);
    CopyQw(consts, 22, 10, 1);
    SetupPacket(t, t + 1);
    PrimFromTag(b.tag);
    GsGpu_DrawVu0(2, static_cast<int>(gGs.prim.ctxt()), Verts(t + 5), static_cast<int>(b.n), consts);
    Served(1);
}

void Program1(bool cont) {
    if (!cont) return;
    u32 t = sVu.top;
    Batch b = TagAt(t + 3);
    if (!(b.n > 2 && t + 3 * b.n + 5 <= kVu1MemQw)) {
        Interp(0, 15);
        return;
    }
    // The mark is the low half of the w field in the first vertex's second quadword (vertices
    // start at t + 5). When it is zero the batch is not drawn, yet the call still counts as
    // served.
    u16 mark;
    memcpy(&mark, reinterpret_cast<const u8 *>(Qw(t + 6)) + 12, 2);
    if (mark) {
        SetupPacket(t, t + 1);
        PrimFromTag(b.tag);
        GsGpu_DrawVu0(0, TagCtxt(b.tag), Verts(t + 5), static_cast<int>(b.n), Consts());
        // The second pass takes its register quadword from fixed address 26 and its PRIM from the
        // tag at t + 4, but reuses the first tag's vertices and count.
        SetupPacket(t, 26);
        Batch b2 = TagAt(t + 4);
        PrimFromTag(b2.tag);
        GsGpu_DrawVu0(5, TagCtxt(b2.tag), Verts(t + 5), static_cast<int>(b.n), Consts());
    }
    Served(mark ? 2 : 0);
}

void Program0(bool cont) {
    if (!cont) return;
    u32 t = sVu.top;
    Batch b = TagAt(t + 3);
    if (!(b.n > 2 && t + 3 * b.n + 5 <= kVu1MemQw)) {
        GsVu1_Run(sVu.pc);
        return;
    }
    // One set of vertices is drawn twice: first with registers from t + 1 and the tag at t + 3,
    // then with registers from t + 2 and the tag at t + 4. Each set-up must reach the GIF reader
    // before its own draw.
    SetupPacket(t, t + 1);
    PrimFromTag(b.tag);
    GsGpu_DrawVu0(0, TagCtxt(b.tag), Verts(t + 5), static_cast<int>(b.n), Consts());
    SetupPacket(t, t + 2);
    Batch b2 = TagAt(t + 4);
    PrimFromTag(b2.tag);
    GsGpu_DrawVu0(1, TagCtxt(b2.tag), Verts(t + 5), static_cast<int>(b.n), Consts());
    Served(2);
}

// 1 when the loaded program is one served on the host (the call is then handled).
bool HostCall(int addr) {
    bool cont = addr < 0;
    switch (sProgSize) {
    // A match returns true even when the function drew nothing, as on a start call, and GsVu1_Call
    // then leaves the interpreter out.
    case 399: Program4(cont); return true;
    case 451: Program6(cont); return true;
    case 94: case 104: Program78(cont, sProgSize); return true;
    case 99: case 101: Program2(cont); return true;
    case 124: Program1(cont); return true;
    case 127: Program0(cont); return true;
    default: return false;
    }
}

void DumpQw(const char *label, u32 k, u32 qw) {
    const u32 *w = Qw(qw);
    float f[4];
    memcpy(f, w, 16);
    fprintf(stderr, "  %s%2u: %08x %08x %08x %08x  %10.4g %10.4g %10.4g %10.4g\n", label, k, w[0], w[1], w[2], w[3],
            static_cast<double>(f[0]), static_cast<double>(f[1]), static_cast<double>(f[2]),
            static_cast<double>(f[3]));
}

// Finds the slot for this program size and entry, or takes the first free one. With the table
// full, the last slot is reused: a call that does not match it restarts its count at 1.
void CountCall(int addr) {
    CallRec *rec = &sCensus.seen[63];
    for (CallRec &r : sCensus.seen)
        if ((r.size == sProgSize && r.addr == addr && r.calls) || r.calls == 0) {
            rec = &r;
            break;
        }
    if (rec->calls == 0 || rec->size != sProgSize || rec->addr != addr) *rec = CallRec{sProgSize, addr, 0};
    rec->calls++;
    if (++sCensus.total % 20000 == 0)
        for (const CallRec &r : sCensus.seen)
            if (r.calls)
                fprintf(stderr, "vucalls: program of %u instructions, entry %d: %u calls\n", r.size, r.addr, r.calls);
}
}  // namespace

GsVu1State &GsVu1_State() { return sVu; }
u32 GsVu1_ProgSize() { return sProgSize; }

void GsVu1_SetCycle(u32 cl, u32 wl) {
    sVu.cl = cl;
    sVu.wl = wl;
}
// Writing the offset restarts double buffering at the base. With base 100 and offset 400, the
// following calls see TOP 100, 500, 100 and so on.
void GsVu1_SetOffset(u32 v) {
    sVu.ofst = v % kVu1MemQw;
    sVu.dbf = 0;
    sVu.tops = sVu.base;
}
// TOPS is not touched here; a new base reaches it at the next GsVu1_SetOffset or GsVu1_Call.
void GsVu1_SetBase(u32 v) { sVu.base = v % kVu1MemQw; }
void GsVu1_SetItop(u32 v) { sVu.itops = v % kVu1MemQw; }
// Mode 3 writes data like mode 0 but keeps the unpack off its fast paths.
void GsVu1_SetMode(u32 v) { sVu.mode = v % 4; }
void GsVu1_SetMask(u32 v) { sVu.mask = v; }
void GsVu1_SetRow(const u32 *words) { memcpy(sVu.row, words, sizeof sVu.row); }
void GsVu1_SetCol(const u32 *words) { memcpy(sVu.col, words, sizeof sVu.col); }

// `addr` counts instruction pairs of two words, while `count` counts words. Uploads past the end
// of program memory wrap to its start.
void GsVu1_Program(u32 addr, const u32 *words, u32 count) {
    u32 *micro = reinterpret_cast<u32 *>(sVu.micro);
    constexpr u32 kWords = sizeof sVu.micro / 4;
    for (u32 k = 0; k < count; k++) micro[(addr * 2 + k) % kWords] = words[k];
    // A program sent in pieces adds up: 512 words at address 0 and then 286 words at 256 give 256
    // + 143 = 399 instructions. HostCall recognises a program by this total.
    if (addr == 0) sProgSize = count / 2;
    else sProgSize += count / 2;
}

// CL and WL of 0 count as 1 here as in the unpack itself, so that the unpack never reads more
// than the stream gave it.
u32 GsVu1_UnpackWords(u32 cmd, u32 num) {
    u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
    // Each vector has vn + 1 elements of 32 >> vl bits, except the packed 5:5:5:1 format of 16
    // bits. Five vectors of three 16-bit elements are 240 bits, rounded up to 8 words.
    u32 bits = (vn == 3 && vl == 3) ? 16 : (32u >> vl) * (vn + 1);
    u32 n = num ? num : 256, cl = EffCl(), wl = EffWl();
    // With CL below WL, only the first CL vectors of each group of WL come from the stream. CL 1,
    // WL 4 and num 10 give 1 * 2 + 1 = 3 vectors.
    if (cl < wl) n = cl * (n / wl) + (cl < n % wl ? cl : n % wl);
    return (bits * n + 31) / 32;
}

void GsVu1_Unpack(u32 cmd, u32 num, u32 imm, const u32 *data) {
    u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
    bool usn = (imm & 0x4000) != 0, masked = (cmd & 0x10) != 0, v45 = vn == 3 && vl == 3;
    // The sum may pass 1023; Qw wraps it at each write.
    u32 dst = (imm & 0x3FF) + ((imm & 0x8000) ? sVu.tops : 0);
    u32 n = num ? num : 256, cl = EffCl(), wl = EffWl();
    const u8 *src = reinterpret_cast<const u8 *>(data);
    const u32 avail = GsVu1_UnpackWords(cmd, num) * 4;
    bool plain = !masked && sVu.mode == 0 && cl == wl;

    if (plain && vn == 3 && vl == 0) {
        // Copied one quadword at a time because the destination may wrap part way through.
        for (u32 k = 0; k < n; k++) memcpy(Qw(dst + k), src + k * 16, 16);
        return;
    }
    const u32 elem = 4u >> vl;
    u32 pos = 0;
    // Reads the next vector and moves `pos` on. Fields the stream does not carry are 0, except
    // that a single element is copied to all four. Past `avail` it gives zeros and does not move.
    auto readVector = [&](u32 v[4]) {
        v[0] = v[1] = v[2] = v[3] = 0;
        if (v45) {
            if (pos + 2 > avail) return;
            u16 c;
            memcpy(&c, src + pos, 2);
            pos += 2;
            // Five-bit colours go to the top of eight bits, 0x1F becoming 0xF8, and the alpha bit
            // becomes 0x80.
            v[0] = (c & 0x1Fu) << 3;
            v[1] = ((c >> 5) & 0x1Fu) << 3;
            v[2] = ((c >> 10) & 0x1Fu) << 3;
            v[3] = ((c >> 15) & 1u) << 7;
            return;
        }
        if (vl == 3) return;
        if (pos + elem * (vn + 1) > avail) return;
        for (u32 f = 0; f <= vn; f++, pos += elem) v[f] = Element(src, pos, elem, usn);
        if (vn == 0) v[1] = v[2] = v[3] = v[0];
    };
    if (plain && vn > 0 && vl != 3) {
        for (u32 k = 0; k < n; k++) {
            u32 v[4];
            readVector(v);
            memcpy(Qw(dst + k), v, 16);
        }
        return;
    }
    u32 c = 0;
    for (u32 k = 0; k < n; k++) {
        u32 v[4] = {0, 0, 0, 0};
        // In the fill part of a group (c at or past CL, with CL below WL) nothing is read, so `v`
        // stays zero and the stream position is kept for the next group.
        if (c < cl || cl >= wl) readVector(v);
        u32 *m = Qw(dst);
        // The mask has four rows of four 2-bit fields; the fourth and later writes of a cycle
        // share the last row. The z field of the second write uses bits 12-13.
        u32 cc = c < 3 ? c : 3;
        for (u32 f = 0; f < 4; f++) {
            u32 bits = masked ? (sVu.mask >> (8 * cc + 2 * f)) & 3 : 0;
            if (bits == 1) m[f] = sVu.row[f];
            else if (bits == 2) m[f] = sVu.col[cc];
            else if (bits == 3) continue;
            else if (sVu.mode == 1) m[f] = v[f] + sVu.row[f];
            else if (sVu.mode == 2) m[f] = sVu.row[f] += v[f];
            else m[f] = v[f];
        }
        bool wrap = c + 1 == wl;
        // When WL is below CL, the end of a group jumps over CL - WL quadwords. CL 4 and WL 1
        // write addresses 0, 4, 8.
        dst += wrap && wl < cl ? cl - wl + 1 : 1;
        c = wrap ? 0 : c + 1;
    }
}

void GsVu1_Call(int addr) {
    // TOP is latched before TOPS flips, so the program works on the buffer just filled while the
    // next unpacks go to the other one.
    sVu.top = sVu.tops;
    sVu.itop = sVu.itops;
    if (sVu.dbf == 0) {
        sVu.tops = (sVu.base + sVu.ofst) % kVu1MemQw;
        sVu.dbf = 1;
    } else {
        sVu.tops = sVu.base;
        sVu.dbf = 0;
    }
    // Leaving only after the flip keeps the unpack addresses right for the calls that follow, even
    // though this one runs nothing.
    if (gGsResim || GsDraw_SkipFrame()) return;
    const Switches &sw = Sws();
    if (sw.dump >= 0 && static_cast<int>(gGsFrame) == sw.dump && sProgSize == 127 && addr < 0 && sDumpShown < 3) {
        sDumpShown++;
        fprintf(stderr, "vu1 dump: program %u, MSCNT, top %u, itop %u\n", sProgSize, sVu.top, sVu.itop);
        for (u32 k = 0; k < 24; k++) DumpQw("const ", k, k);
        for (u32 k = 0; k <= 10; k++) DumpQw("top+", k, sVu.top + k);
    }
    if (sw.calls) CountCall(addr);
    if (GsGpu_Enabled() && !sw.interp && !sForceInterp && HostCall(addr)) return;
    // A continued call resumes at the pair after the last program's end.
    GsVu1_Run(addr < 0 ? sVu.pc : static_cast<u32>(addr));
}

void GsVu1_FrameEnd() {
    GsVu1_RefillFrameBudget();
    GsVu1Stats &st = GsVu1_Stats();
    if (Sws().verbose && (gGsFrame < 4 || gGsFrame % 60 == 0)) {
        fprintf(stderr, "vu1: frame %u: %u interpreted runs, %u instructions, %u kicks; %u calls served by shaders\n",
                gGsFrame, st.runs, st.instr, st.kicks, sHle);
        for (const auto &r : st.prog)
            if (r.size || r.runs)
                fprintf(stderr, "vu1:   program of %u instructions: %u runs, %u instructions (%u%%), %u kicks\n",
                        r.size, r.runs, r.instr,
                        st.instr ? static_cast<u32>(static_cast<u64>(r.instr) * 100 / st.instr) : 0u, r.kicks);
    }
    // Unimplemented instructions are reported every frame, whatever the switches say. This must
    // come before the counters are cleared below.
    for (int side = 0; side < 2; side++)
        for (u32 k = 0; k < 128; k++)
            if (st.unknown[side][k])
                fprintf(stderr, "vu1: unimplemented %s instruction %s%02x, %u times\n", side ? "lower" : "upper",
                        k >= 64 ? "special " : "", k & 63, st.unknown[side][k]);
    st = GsVu1Stats{};
    sHle = 0;
}

// A second call keeps the existing copy. The block comes uninitialised as far as this code knows,
// so sKeptValid guards the first restore.
int GsVu1_KeepAlloc(void *(*alloc)(unsigned long)) {
    if (!sKept) sKept = static_cast<GsVu1State *>(alloc(sizeof(GsVu1State)));
    return sKept != nullptr;
}

void GsVu1_KeepRelease() {
    // The copy is released with free, so the allocator given to GsVu1_KeepAlloc must return memory
    // that free accepts.
    free(sKept);
    sKept = nullptr;
    sKeptValid = false;
}

void GsVu1_StateKeep(int restore) {
    if (!sKept) return;
    if (!restore) {
        memcpy(sKept, &sVu, sizeof sVu);
        sKeptValid = true;
    } else if (sKeptValid) {
        memcpy(&sVu, sKept, sizeof sVu);
    }
}

void GsVu1_ResetForTest() {
    memset(&sVu, 0, sizeof sVu);
    // The memset also cleared vf[0], whose w must read 1.0.
    sVu.vf[0].u[3] = 0x3F800000u;
    sKeptValid = false;
    sProgSize = 0;
    sP4Batches = sP6Batches = 0;
    sHle = 0;
    sCensus = Census{};
    sDumpShown = 0;
    sSw = Switches{};
    sForceInterp = 0;
    GsVu1_Stats() = GsVu1Stats{};
    GsVu1_RefillFrameBudget();
}

void GsVu1_ForceInterpForTest(int interp) { sForceInterp = interp; }
