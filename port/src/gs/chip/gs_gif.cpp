// GIF packet reader, GS register file and vertex queue.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_mem.h"
#include "gs_private.h"
#include "gs_state.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"

// Walks GIF packets sixteen bytes at a time and turns them into register state, uploads and
// primitives. Gs_Gif finds the tag, then sends packed data through Packed, register lists to
// GsGif_RegWrite and image data to local memory. Register writes land in gGs, and the XYZ ones end
// in vertex(), which queues up to three vertices with the colour, texture coordinates and offset
// current at that moment, so those have to be written first. A complete primitive goes to Draw
// under the state then in force. Port_SeamExact fills a side table beforehand, from which vertex()
// takes unrounded positions.
GsState gGs = [] {
    GsState s{};
    s.prmodecont.raw = 1;  // the GS starts with PRIM's own attributes in effect
    return s;
}();
int gGsResim;

namespace {
// GIF reader: kept across calls so that a packet may continue in the next one. Never reset
// except for tests (like the VIF state, it is not part of kept state).
struct GifReader {
    // The tag is kept whole because format, register count and descriptors are read from it again
    // for later quadwords, possibly in another call. loops == 0 means the next quadword is a tag.
    u64 tagLo, tagHi;
    u32 loops;  // NLOOP still to do
    u32 reg;    // index of the next register descriptor
};
GifReader sGif;

// Software targets of this process (cleared per frame by the frame end).
GsTargetRec sTargets[16];
int sTargetCount;

// Exact seams: written by the game thread, read by the thread that translates. The key is
// cleared, both floats written, then the key set; readers check the key before and after.
struct SeamSlot {
    std::atomic<u64> key;
    std::atomic<u32> fx, fy;
};
// Has to stay 1 << 14: SeamSlotOf shifts a 64-bit product right by 50, which leaves 14 bits, so
// its results run from 0 to 16383.
constexpr int kSeamSlots = 16384;
SeamSlot sSeam[kSeamSlots];
// -1 until the first Port_SeamExact call reads the switches, then 0 for off or 1 for on. vertex()
// searches the table only at 1.
std::atomic<int> sSeamOn{-1};
int sSeamWiden = 1;
// One flag per slot of gGs.vtx, set when that vertex took its position from the seam table.
// Wherever the queue shifts, these have to shift with it.
u8 sVtxSeam[3];

GsRegTrace sTrace;

// Trace switches of the vertex assembly, read once.
struct VertexTrace {
    bool read;
    int stop;        // "QOR_GS_STOP"
    int zdumpFrame;  // "QOR_GS_ZDUMP" (-1: never)
    bool zdumped;
    u32 countFrame;  // frame the drawn count belongs to
    int count;       // primitives drawn on that frame
};
VertexTrace sVt;

float Bits2F(u32 b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}
u32 F2Bits(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return b;
}

u32 SeamSlotOf(u64 keyNoValid) { return static_cast<u32>((keyNoValid * 0x9E3779B97F4A7C15ull) >> 50); }

// With AC set, PRIM supplies everything. Otherwise PRMODE supplies bits 3 to 10, while the
// primitive type in bits 0 to 2 and bits 32 to 34 still come from PRIM. It has to run after a
// write to any of the three registers, since the drawing code reads only the combined gGs.prim.
void RecomputePrim() {
    u64 raw = gGs.primRaw.raw;
    if (gGs.prmodecont.ac()) gGs.prim.raw = raw;
    else gGs.prim.raw = (raw & (0x7ull | (0x7ull << 32))) | (gGs.prmode.raw & 0x7F8);
}

void ReadVertexTrace() {
    if (sVt.read) return;
    const char *s = Port_GetEnv(Sw::GsStop);
    sVt.stop = s ? atoi(s) : 0;
    s = Port_GetEnv(Sw::GsZdump);
    sVt.zdumpFrame = s ? atoi(s) : -1;
    sVt.read = true;
}

// Writes 512 x 448 raw 32-bit words, 917504 bytes, with no header. If the file can't be opened it
// gives up quietly, and the caller has already marked the dump as done, so it isn't tried again.
void ZDump() {
    FILE *f = fopen("zdump.bin", "wb");
    if (!f) return;
    static u32 row[512];
    for (u32 y = 0; y < 448; y++) {
        for (u32 x = 0; x < 512; x++) row[x] = GsMem_VramRw(0x1C00, 8, kPsmCt32, x, y, 0, 0);
        fwrite(row, 4, 512, f);
    }
    fclose(f);
}

// Prints the first and last queued vertices, so the middle one of a triangle doesn't appear. The
// queue must hold at least one vertex, which vertex() ensures by checking kNeed first.
void DumpPrim(int type, int ctx) {
    const GsVertex &a = gGs.vtx[0], &b = gGs.vtx[gGs.vcount - 1];
    const GsTex0 &t = gGs.tex0[ctx];
    const GsScissor &sc = gGs.scissor[ctx];
    fprintf(stderr,
            "  prim %d ctx %d fbp %03x abe %d tme %d fst %d | (%.1f,%.1f)-(%.1f,%.1f) z %08x uv (%d,%d)-(%d,%d) "
            "st (%.3f,%.3f) q %.3f rgba %02x%02x%02x%02x | tbp %04x psm %02x tw %d th %d cbp %04x | xyoff %d,%d "
            "scis %d..%d,%d..%d alpha %llx test %llx frame %llx zbuf %llx\n",
            type, ctx, static_cast<u32>(gGs.frame[ctx].fbp()), static_cast<int>(gGs.prim.abe()),
            static_cast<int>(gGs.prim.tme()), static_cast<int>(gGs.prim.fst()), a.x, a.y, b.x, b.y, b.z, a.u, a.v,
            b.u, b.v, b.s, b.t, b.q, b.r, b.g, b.b, b.a, static_cast<u32>(t.tbp0()), static_cast<u32>(t.psm()),
            static_cast<int>(t.tw()), static_cast<int>(t.th()), static_cast<u32>(t.cbp()),
            static_cast<int>(gGs.xyoffset[ctx].ofx() / 16), static_cast<int>(gGs.xyoffset[ctx].ofy() / 16),
            static_cast<int>(sc.scax0()), static_cast<int>(sc.scax1()), static_cast<int>(sc.scay0()),
            static_cast<int>(sc.scay1()), static_cast<unsigned long long>(gGs.alpha[ctx].raw),
            static_cast<unsigned long long>(gGs.test[ctx].raw), static_cast<unsigned long long>(gGs.frame[ctx].raw),
            static_cast<unsigned long long>(gGs.zbuf[ctx].raw));
    if (!gGs.prim.tme()) return;
    u32 cbp = static_cast<u32>(t.cbp()), cpsm = static_cast<u32>(t.cpsm());
    fprintf(stderr,
            "    tex: tbw %u cpsm %x csm %u csa %u tcc %u tfx %u texa %llx | texel(8,8) %08x | clut[0..3] %08x %08x "
            "%08x %08x\n",
            static_cast<u32>(t.tbw()), cpsm, static_cast<u32>(t.csm()), static_cast<u32>(t.csa()),
            static_cast<u32>(t.tcc()), static_cast<u32>(t.tfx()), static_cast<unsigned long long>(gGs.texa.raw),
            GsSoft_Texel(ctx, 8, 8), Gs_VramRead(cbp, 1, cpsm, 0, 0), Gs_VramRead(cbp, 1, cpsm, 1, 0),
            Gs_VramRead(cbp, 1, cpsm, 2, 0), Gs_VramRead(cbp, 1, cpsm, 3, 0));
}

// Moves each vertex of an exact triangle away from the centroid, closing hairline gaps between
// neighbouring triangles at the internal scale.
void DrawWidened(int ctx) {
    // Works on a copy, so the queue keeps the original positions.
    GsVertex w[3] = {gGs.vtx[0], gGs.vtx[1], gGs.vtx[2]};
    float cx = (w[0].x + w[1].x + w[2].x) / 3.0f, cy = (w[0].y + w[1].y + w[2].y) / 3.0f;
    float scale = GsDraw_Scale();
    // Half a pixel at the internal scale, expressed in GS pixels: at scale 4 each vertex moves
    // 0.125.
    float d = scale > 0 ? 0.5f / scale : 0.5f;
    for (GsVertex &v : w) {
        float dx = v.x - cx, dy = v.y - cy;
        float len = std::sqrt(dx * dx + dy * dy);
        // A vertex practically on the centroid has no direction to move in, and dividing by its
        // length could divide by zero.
        if (len > 1e-4f) {
            v.x += dx / len * d;
            v.y += dy / len * d;
        }
    }
    gGsDraw->draw(kGsDrawTriangle, ctx, w);
}

void Draw(int type, int ctx) {
    const GsVertex *v = gGs.vtx;
    switch (type) {
    case 0: gGsDraw->draw(kGsDrawPoint, ctx, &gGs.vtx[gGs.vcount - 1]); return;
    case 1:
    case 2: gGsDraw->draw(kGsDrawLine, ctx, v); return;
    case 3:
        // Only separate triangles are widened, and only when all three vertices had exact
        // positions. Strips and fans are drawn as they are.
        if (gGsGpu && sVtxSeam[0] && sVtxSeam[1] && sVtxSeam[2] && sSeamWiden) DrawWidened(ctx);
        else gGsDraw->draw(kGsDrawTriangle, ctx, v);
        return;
    case 4:
    case 5: gGsDraw->draw(kGsDrawTriangle, ctx, v); return;
    case 6: {
        const GsFrame &fr = gGs.frame[ctx];
        u32 page = static_cast<u32>(fr.fbp());
        // Untextured sprites into 64-pixel-wide buffers that already hold texture data build
        // textures in local memory: drawn here so later frames can sample them.
        if (gGsGpu && !gGs.prim.tme() && fr.fbw() == 1 && gGsPageGen[page] != 0) {
            GsSoft_Draw(kGsDrawSprite, ctx, v);
            // Moving the generation marks the page as changed for textures made from it. The
            // following page is marked too, wrapping to page 0 after the last.
            gGsPageGen[page]++;
            gGsPageGen[(page + 1) % kGsPages]++;
            return;
        }
        gGsDraw->draw(kGsDrawSprite, ctx, v);
        return;
    }
    }
}

// Takes raw 12.4 fixed-point X and Y, builds a vertex from the current registers, queues it and
// draws once the primitive is complete. With kick false nothing is drawn, but the queue still
// advances as if it had been.
void vertex(u32 X, u32 Y, u32 Z, bool kick) {
    int type = static_cast<int>(gGs.prim.prim());
    int ctx = static_cast<int>(gGs.prim.ctxt());
    // Re-simulated and skipped lists draw nothing but the sprites that build texture data.
    if ((gGsResim || GsDraw_SkipFrame()) && !(type == 6 && gGs.frame[ctx].fbw() == 1)) return;
    gGsStat[kStatVertices]++;
    const GsXyoffset &off = gGs.xyoffset[ctx];
    GsVertex nv;
    // The subtraction is signed so that positions left of or above the offset become negative. X
    // 0x8010 with an offset of 0x8000 gives 16 / 16 = 1.0.
    nv.x = static_cast<float>(static_cast<int>(X) - static_cast<int>(off.ofx())) / 16.0f;
    nv.y = static_cast<float>(static_cast<int>(Y) - static_cast<int>(off.ofy())) / 16.0f;
    nv.z = Z;
    nv.s = Bits2F(static_cast<u32>(gGs.st.s()));
    nv.t = Bits2F(static_cast<u32>(gGs.st.t()));
    nv.q = gGs.q;
    nv.u = static_cast<int>(gGs.uv.u());
    nv.v = static_cast<int>(gGs.uv.v());
    nv.r = static_cast<u8>(gGs.rgbaq.r());
    nv.g = static_cast<u8>(gGs.rgbaq.g());
    nv.b = static_cast<u8>(gGs.rgbaq.b());
    nv.a = static_cast<u8>(gGs.rgbaq.a());
    u8 exact = 0;
    if (gGsGpu && sSeamOn.load(std::memory_order_relaxed) == 1) {
        // Must be built exactly as in Port_SeamExact. The key fills bits 0 to 55, which leaves bit
        // 63 free as the valid mark, so an empty slot can't match even a key of zero.
        u64 key = static_cast<u64>(Z & 0xFFFFFF) << 32 | (Y & 0xFFFF) << 16 | (X & 0xFFFF);
        SeamSlot &s = sSeam[SeamSlotOf(key)];
        u64 want = key | (1ull << 63);
        if (s.key.load(std::memory_order_acquire) == want) {
            u32 fx = s.fx.load(std::memory_order_acquire), fy = s.fy.load(std::memory_order_acquire);
            // The second look at the key rejects a slot that was rewritten while the two floats
            // were being read; the vertex then keeps its rounded position.
            if (s.key.load(std::memory_order_relaxed) == want) {
                // The stored floats are whole-pixel units before the drawing offset, so the offset
                // is taken off here just as for the rounded position.
                nv.x = Bits2F(fx) - static_cast<float>(off.ofx()) / 16.0f;
                nv.y = Bits2F(fy) - static_cast<float>(off.ofy()) / 16.0f;
                exact = 1;
            }
        }
    }
    // The queue is still full here only for types that don't shorten it after drawing, such as
    // triangle strips. The oldest vertex drops out.
    if (gGs.vcount == 3) {
        gGs.vtx[0] = gGs.vtx[1];
        gGs.vtx[1] = gGs.vtx[2];
        sVtxSeam[0] = sVtxSeam[1];
        sVtxSeam[1] = sVtxSeam[2];
        gGs.vtx[2] = nv;
        sVtxSeam[2] = exact;
    } else {
        // The flag goes in first because the next line advances vcount.
        sVtxSeam[gGs.vcount] = exact;
        gGs.vtx[gGs.vcount++] = nv;
    }
    gGs.strip++;

    u32 fbp = static_cast<u32>(gGs.frame[ctx].fbp());
    int i = 0;
    while (i < sTargetCount && sTargets[i].fbp != fbp) i++;
    // Each frame buffer address is listed once, even if no primitive is completed. When sixteen
    // are held, further ones are left out.
    if (i == sTargetCount && sTargetCount < 16) sTargets[sTargetCount++] = {fbp, 0};

    // Vertices needed per primitive type. Type 7 asks for four while the queue holds at most
    // three, so it never draws.
    static const int kNeed[8] = {1, 2, 2, 3, 3, 3, 2, 4};
    if (gGs.vcount < kNeed[type]) return;
    if (kick) {
        ReadVertexTrace();
        bool drawn = true;
        if (static_cast<int>(gGsFrame) < gGsTraceFrom) {
            drawn = false;
        } else if (static_cast<int>(gGsFrame) == gGsTraceFrom && sVt.stop >= 1) {
            // The count starts again when the frame changes. With a stop value of 5, counts 0 to 4
            // pass and the frame shows its first five kicked primitives.
            if (sVt.countFrame != gGsFrame) {
                sVt.countFrame = gGsFrame;
                sVt.count = 0;
            }
            drawn = sVt.count++ < sVt.stop;
        }
        if (static_cast<int>(gGsFrame) == gGsTraceDump) DumpPrim(type, ctx);
        if (type == 6 && sVt.zdumpFrame >= 0 && static_cast<int>(gGsFrame) == sVt.zdumpFrame && !sVt.zdumped &&
            gGs.tex0[ctx].cbp() == 0x3E64) {
            // Set before dumping, so only the first matching sprite triggers it. The dump comes
            // before that sprite is drawn.
            sVt.zdumped = true;
            ZDump();
        }
        if (drawn) Draw(type, ctx);
    }
    // Leaves in the queue what the next primitive shares with this one: nothing for separate
    // primitives, the last point for a line strip, and the first and last vertices for a fan.
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 6: gGs.vcount = 0; break;
    case 2:
        gGs.vtx[0] = gGs.vtx[1];
        sVtxSeam[0] = sVtxSeam[1];
        gGs.vcount = 1;
        break;
    case 5:
        gGs.vtx[1] = gGs.vtx[2];
        sVtxSeam[1] = sVtxSeam[2];
        gGs.vcount = 2;
        break;
    default: break;  // strips keep the queue: the next vertex shifts it
    }
}

void DumpReg(u32 addr, u64 value) {
    switch (addr) {
    case kGsXyoffset_1: case kGsXyoffset_2: case kGsPrmodecont: case kGsPrmode: case kGsScissor_1:
    case kGsScissor_2: case kGsFrame_1: case kGsFrame_2: case kGsZbuf_1: case kGsZbuf_2:
        fprintf(stderr, "  reg %02x = %llx\n", addr, static_cast<unsigned long long>(value));
        break;
    default: break;
    }
}

// Writing TRXDIR starts the transfer and copies size and destination from TRXREG and TRXPOS, so
// those must be written before it. Only direction 0 opens an upload; for others transfer stays
// false and Gs_Gif passes over image data. Position and carry are cleared so nothing remains of
// the previous transfer.
void OpenTransfer(u64 value) {
    gGs.trxdir.raw = value;
    u32 xdir = static_cast<u32>(gGs.trxdir.xdir());
    gGs.tpos = 0;
    gGs.transfer = xdir == 0;
    gGs.tw = static_cast<u32>(gGs.trxreg.rrw());
    gGs.th = static_cast<u32>(gGs.trxreg.rrh());
    gGs.tx = static_cast<u32>(gGs.trxpos.dsax());
    gGs.ty = static_cast<u32>(gGs.trxpos.dsay());
    gGs.tcarry = 0;
    gGs.tcarryBytes = 0;
    if (static_cast<int>(gGsFrame) != gGsTraceDump) return;
    const GsBitbltbuf &b = gGs.bitbltbuf;
    if (xdir != 0)
        fprintf(stderr,
                "  transfer dir %u: sbp %04x sbw %u spsm %02x -> dbp %04x dbw %u dpsm %02x, from %u,%u to %u,%u size "
                "%ux%u\n",
                xdir, static_cast<u32>(b.sbp()), static_cast<u32>(b.sbw()), static_cast<u32>(b.spsm()),
                static_cast<u32>(b.dbp()), static_cast<u32>(b.dbw()), static_cast<u32>(b.dpsm()),
                static_cast<u32>(gGs.trxpos.ssax()), static_cast<u32>(gGs.trxpos.ssay()), gGs.tx, gGs.ty, gGs.tw,
                gGs.th);
    fprintf(stderr, "  upload dbp %04x dbw %u psm %02x at %u,%u size %ux%u\n", static_cast<u32>(b.dbp()),
            static_cast<u32>(b.dbw()), static_cast<u32>(b.dpsm()), gGs.tx, gGs.ty, gGs.tw, gGs.th);
}

// A vertex written as PACKED XYZ data, traced in register form.
void PackedVertex(u32 desc, u64 lo, u64 hi) {
    // X sits in bits 0 to 15 and Y in bits 32 to 47, unlike the register form, where Y directly
    // follows X.
    u32 x = static_cast<u32>(lo & 0xFFFF), y = static_cast<u32>((lo >> 32) & 0xFFFF);
    bool fog = desc == 0x4 || desc == 0xC;
    // Descriptors 0xC and 0xD never draw; 0x4 and 0x5 draw unless bit 47 of the upper half is set.
    bool kick = (desc == 0x4 || desc == 0x5) && !((hi >> 47) & 1);
    // The fog forms hold a 24-bit Z four bits up, so an upper half of 0x1230 gives 0x123. The
    // others use the low 32 bits unchanged.
    u32 z = fog ? static_cast<u32>((hi >> 4) & 0xFFFFFF) : static_cast<u32>(hi);
    if (sTrace) {
        u64 reg = static_cast<u64>(x) | static_cast<u64>(y) << 16 | static_cast<u64>(z) << 32;
        if (fog) reg |= ((hi >> 36) & 0xFF) << 56;
        u32 addr = fog ? (kick ? kGsXyzf2 : kGsXyzf3) : (kick ? kGsXyz2 : kGsXyz3);
        sTrace(addr, reg);
    }
    // Goes to vertex() directly rather than through GsGif_RegWrite, which is why the trace is
    // called above. Fog reaches only the trace.
    vertex(x, y, z, kick);
}

void Packed(u32 desc, u64 lo, u64 hi) {
    switch (desc) {
    case 0x0: GsGif_RegWrite(kGsPrim, lo & (0x7FFull | (0x7ull << 32))); break;
    case 0x1: {
        // Packs one byte from each of four 32-bit words. Q is put back in the top half because the
        // RGBAQ write reloads gGs.q from there and would otherwise lose the value set by an
        // earlier ST.
        u64 v = (lo & 0xFF) | ((lo >> 32) & 0xFF) << 8 | (hi & 0xFF) << 16 | ((hi >> 32) & 0xFF) << 24 |
                static_cast<u64>(F2Bits(gGs.q)) << 32;
        GsGif_RegWrite(kGsRgbaq, v);
        break;
    }
    case 0x2:
        // Stored directly, because the packed form also brings Q, for which the ST register has no
        // room.
        gGs.st.raw = lo;
        gGs.q = Bits2F(static_cast<u32>(hi));
        if (sTrace) sTrace(kGsSt, lo);
        break;
    case 0x3: GsGif_RegWrite(kGsUv, (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16); break;
    case 0x4:
    case 0x5:
    case 0xC:
    case 0xD: PackedVertex(desc, lo, hi); break;
    // Address and data form: the low byte of the upper half names the register and the lower half
    // is its value.
    case 0xE: GsGif_RegWrite(static_cast<u32>(hi & 0xFF), lo); break;
    case 0xF: break;
    default: GsGif_RegWrite(desc, lo); break;
    }
}

// After one descriptor: the next one, or the next loop.
void NextReg() {
    u32 nreg = static_cast<u32>(GsGifTag{sGif.tagLo}.nreg());
    // NREG is a four-bit field in which 0 stands for 16.
    if (nreg == 0) nreg = 16;
    // With NREG 3 the index runs 0, 1, 2 and returns to 0, and only that return uses up a loop.
    if (sGif.reg + 1 >= nreg) {
        sGif.loops--;
        sGif.reg = 0;
    } else {
        sGif.reg++;
    }
}
}  // namespace

void GsGif_RegWrite(u32 addr, u64 value) {
    gGsStat[kStatRegWrites]++;
    if (sTrace) sTrace(addr, value);
    if (static_cast<int>(gGsFrame) == gGsTraceDump) DumpReg(addr, value);
    // An address and data write can name any byte value. Those from 0x80 up have already been
    // counted and traced, but change no state.
    if (addr >= 0x80) return;
    switch (addr) {
    case kGsPrim:
        gGs.primRaw.raw = value;
        RecomputePrim();
        // A new PRIM drops vertices left from an unfinished primitive. PRMODE and PRMODECONT
        // change attributes without touching the queue.
        gGs.vcount = 0;
        gGs.strip = 0;
        break;
    case kGsRgbaq:
        gGs.rgbaq.raw = value;
        // Q is kept apart from the register because a packed ST can replace it without an RGBAQ
        // write; vertex() reads this copy.
        gGs.q = Bits2F(static_cast<u32>(value >> 32));
        break;
    case kGsSt: gGs.st.raw = value; break;
    case kGsUv: gGs.uv.raw = value; break;
    case kGsXyzf2:
    case kGsXyzf3:
        vertex(static_cast<u32>(value & 0xFFFF), static_cast<u32>((value >> 16) & 0xFFFF),
               static_cast<u32>((value >> 32) & 0xFFFFFF), addr == kGsXyzf2);
        break;
    case kGsXyz2:
    case kGsXyz3:
        vertex(static_cast<u32>(value & 0xFFFF), static_cast<u32>((value >> 16) & 0xFFFF),
               static_cast<u32>(value >> 32), addr == kGsXyz2);
        break;
    case kGsTex0_1:
    // The registers of the two contexts have adjacent addresses, so the difference is the context
    // index, 0 or 1. The other pairs below rely on the same layout.
    case kGsTex0_2: gGs.tex0[addr - kGsTex0_1].raw = value; break;
    case kGsClamp_1:
    case kGsClamp_2: gGs.clamp[addr - kGsClamp_1].raw = value; break;
    case kGsTex1_1:
    case kGsTex1_2: gGs.tex1[addr - kGsTex1_1].raw = value; break;
    case kGsTex2_1:
    case kGsTex2_2: {
        // PSM and the palette fields (CBP, CPSM, CSM, CSA); everything else of TEX0 stays.
        const u64 mask = (0x3Full << 20) | (0xFFFFFFull << 37);
        GsTex0 &t = gGs.tex0[addr - kGsTex2_1];
        // TEX2 has no storage of its own. Bits 20 to 25 and 37 to 60 are merged into TEX0, and a
        // later TEX0 write replaces them.
        t.raw = (t.raw & ~mask) | (value & mask);
        break;
    }
    case kGsXyoffset_1:
    case kGsXyoffset_2: gGs.xyoffset[addr - kGsXyoffset_1].raw = value; break;
    case kGsPrmodecont:
        gGs.prmodecont.raw = value;
        RecomputePrim();
        break;
    case kGsPrmode:
        gGs.prmode.raw = value;
        RecomputePrim();
        break;
    case kGsTexa: gGs.texa.raw = value; break;
    case kGsScissor_1:
    case kGsScissor_2: gGs.scissor[addr - kGsScissor_1].raw = value; break;
    case kGsAlpha_1:
    case kGsAlpha_2: gGs.alpha[addr - kGsAlpha_1].raw = value; break;
    case kGsTest_1:
    case kGsTest_2: gGs.test[addr - kGsTest_1].raw = value; break;
    case kGsFba_1:
    case kGsFba_2: gGs.fba[addr - kGsFba_1].raw = value & 1; break;
    case kGsFrame_1:
    case kGsFrame_2: gGs.frame[addr - kGsFrame_1].raw = value; break;
    case kGsZbuf_1:
    case kGsZbuf_2: gGs.zbuf[addr - kGsZbuf_1].raw = value; break;
    case kGsBitbltbuf: gGs.bitbltbuf.raw = value; break;
    case kGsTrxpos: gGs.trxpos.raw = value; break;
    case kGsTrxreg: gGs.trxreg.raw = value; break;
    case kGsTrxdir: OpenTransfer(value); break;
    case kGsMarker:
        // Runs in stream order, after the primitives completed earlier in the packet have been
        // handed on.
        if (gGsGpu && gGsDraw->native) gGsDraw->native(value);
        break;
    default: break;  // FOG, TEXCLUT, SCANMSK, MIPTBP, FOGCOL, TEXFLUSH, DIMX, DTHE, COLCLAMP, ...
    }
}

void Gs_Gif(const void *data, u32 qwc) {
    const u8 *p = static_cast<const u8 *>(data);
    u32 i = 0;
    while (i < qwc) {
        u64 lo, hi;
        memcpy(&lo, p + static_cast<size_t>(i) * 16, 8);
        memcpy(&hi, p + static_cast<size_t>(i) * 16 + 8, 8);
        if (sGif.loops == 0) {
            gGsStat[kStatGifTags]++;
            sGif.tagLo = lo;
            sGif.tagHi = hi;
            sGif.reg = 0;
            GsGifTag tag{lo};
            sGif.loops = static_cast<u32>(tag.nloop());
            // PRE counts only for packed data with at least one loop. A tag with NLOOP 0 carries
            // no data, so the next quadword is read as another tag.
            if (sGif.loops > 0 && tag.pre() && tag.flg() == 0) GsGif_RegWrite(kGsPrim, tag.prim());
            i++;
            continue;
        }
        u32 flg = static_cast<u32>(GsGifTag{sGif.tagLo}.flg());
        if (flg == 0) {
            // Descriptors are four bits each, lowest first: index 2 is found by shifting right 8.
            Packed(static_cast<u32>((sGif.tagHi >> (4 * sGif.reg)) & 0xF), lo, hi);
            NextReg();
            i++;
        } else if (flg == 1) {
            // Each quadword holds two registers. If the loops run out after the lower half, as
            // with three registers and one loop, the upper half is padding and is skipped.
            for (int half = 0; half < 2 && sGif.loops > 0; half++) {
                u32 desc = static_cast<u32>((sGif.tagHi >> (4 * sGif.reg)) & 0xF);
                // Descriptors 0xE and 0xF write nothing here but still use up their half.
                if (desc < 0xE) GsGif_RegWrite(desc, half ? hi : lo);
                NextReg();
            }
            i++;
        } else {
            // In image data loops counts quadwords. With 100 to go and 40 in this call, 40 are
            // taken and the next call continues with 60.
            u32 n = qwc - i < sGif.loops ? qwc - i : sGif.loops;
            u64 t0 = gs_now_ns();
            // Without an open upload the data is dropped but still counted off below, so the
            // reader finds the next tag.
            if (gGs.transfer) GsMem_XferImage(p + static_cast<size_t>(i) * 16, n);
            GsDraw_Stats().xferNs += gs_now_ns() - t0;
            sGif.loops -= n;
            gGsStat[kStatImage] += n;
            i += n;
        }
    }
}

// Records the unrounded position, as float bits, for a vertex whose packed form will be x, y, z.
// It has to run before that vertex is translated. Two keys may share a slot: the later one wins,
// and the other vertex simply stays rounded.
void Port_SeamExact(u32 x, u32 y, u32 z, u32 fxBits, u32 fyBits) {
    if (sSeamOn.load(std::memory_order_relaxed) < 0) {
        const char *r = Port_GetEnv(Sw::SeamRound);
        const char *w = Port_GetEnv(Sw::SeamWiden);
        sSeamWiden = w ? atoi(w) : 1;
        sSeamOn.store(r && atoi(r) != 0 ? 0 : 1, std::memory_order_relaxed);
    }
    // z comes in the packed fog layout, hence the shift by 4 to match the Z that vertex()
    // receives.
    u64 key = static_cast<u64>((z >> 4) & 0xFFFFFF) << 32 | static_cast<u64>(y & 0xFFFF) << 16 | (x & 0xFFFF);
    SeamSlot &s = sSeam[SeamSlotOf(key)];
    // A reader that sees either new word also sees the cleared key, and keeps its rounded vertex.
    s.key.store(0, std::memory_order_relaxed);
    s.fx.store(fxBits, std::memory_order_release);
    s.fy.store(fyBits, std::memory_order_release);
    s.key.store(key | (1ull << 63), std::memory_order_release);
}

void GsGif_SetTrace(GsRegTrace fn) { sTrace = fn; }

// Hands out the live array, not a copy, so later vertices can add to it. out may be null when only
// the count is wanted.
int GsGif_Targets(GsTargetRec **out) {
    if (out) *out = sTargets;
    return sTargetCount;
}

void GsGif_ResetForTest() {
    gGs = GsState{};
    gGs.prmodecont.raw = 1;
    gGsResim = 0;
    sGif = GifReader{};
    sTargetCount = 0;
    // Clearing the keys is enough, since floats behind a zero key are never used.
    for (SeamSlot &s : sSeam) s.key.store(0, std::memory_order_relaxed);
    // Back to undecided, so the next Port_SeamExact reads the switches again.
    sSeamOn.store(-1);
    sSeamWiden = 1;
    memset(sVtxSeam, 0, sizeof sVtxSeam);
    sVt = VertexTrace{};
}
