/*
 * Writes graphics packets into low memory and turns such packets back into a flat list of events.
 * GsPktBuf appends at used_, and its typed writers all end in word(), which checks the space.
 * Decoding has three layers: GsPkt_DecodeChain follows the DMA tags, VifDecoder splits their words
 * into codes and data, and GifDecoder expands DIRECT data into register writes. The layers append
 * to the same GsPktDecode, so its events stand in stream order. The VIF and GIF counters outlive a
 * single feed, so a packet may run on from one DMA tag into the next.
 */
#include "support/gs_packets.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "port/core/memory.h"

GsPktBuf::GsPktBuf(u32 bytes) {
    // Rounded up to whole quadwords (20 bytes become 32), so padding from a word boundary always
    // fits.
    size_ = (bytes + 15) & ~15u;
    mem_ = Port_LowAlloc(size_);
    base_ = Port_Addr(mem_);
}

GsPktBuf::~GsPktBuf() { Port_LowFree(mem_); }

u32 GsPktBuf::word(u32 w) {
    u32 a = here();
    if (used_ + 4 > size_) {
        // Records a test failure but carries on: nothing is written and used_ stays put.
        ADD_FAILURE() << "packet buffer full";
        return a;
    }
    memcpy(static_cast<u8 *>(mem_) + used_, &w, 4);
    used_ += 4;
    return a;
}

u32 GsPktBuf::qword(u64 lo, u64 hi) {
    u32 a = here();
    word(static_cast<u32>(lo));
    word(static_cast<u32>(lo >> 32));
    word(static_cast<u32>(hi));
    word(static_cast<u32>(hi >> 32));
    return a;
}

u32 GsPktBuf::pad16() {
    while (used_ % 16) word(0);
    return here();
}

// The bytes passed over keep whatever they held. A skip that does not fit moves nothing.
u32 GsPktBuf::skip(u32 bytes) {
    u32 a = here();
    if (used_ + bytes > size_) ADD_FAILURE() << "packet buffer full";
    else used_ += bytes;
    return a;
}

u32 GsPktBuf::dmaTag(u32 id, u32 qwc, u32 addr, u32 w2, u32 w3) {
    // Padding comes first, so the returned address is that of the tag itself and can be given to
    // setTag.
    pad16();
    GsDmaTag t;
    t.set_id(id).set_qwc(qwc).set_addr(addr);
    return qword(t.raw, static_cast<u64>(w3) << 32 | w2);
}

u32 GsPktBuf::vif(u32 cmd, u32 num, u32 imm) { return word(GsPkt_Vif(cmd, num, imm)); }

// Adds no padding of its own, unlike dmaTag. The first register descriptor sits in the lowest four
// bits of `regs`.
u32 GsPktBuf::gifTag(u32 nloop, u32 flg, u32 nreg, u64 regs, bool eop, bool pre, u32 prim) {
    GsGifTag t;
    t.set_nloop(nloop).set_eop(eop).set_flg(flg).set_nreg(nreg).set_pre(pre).set_prim(prim);
    return qword(t.raw, regs);
}

u32 GsPktBuf::ad(u32 reg, u64 value) { return qword(value, reg); }

// Lets a tag be written before its data size is known. Only the first 8 bytes are rewritten, so
// words 2-3 keep their VIF codes.
void GsPktBuf::setTag(u32 tagAddr, u32 qwc, u32 addr) {
    GsDmaTag t;
    memcpy(&t.raw, at<void>(tagAddr), 8);
    t.set_qwc(qwc).set_addr(addr);
    memcpy(at<void>(tagAddr), &t.raw, 8);
}

std::vector<std::pair<u32, u64>> GsPktDecode::regs() const {
    std::vector<std::pair<u32, u64>> out;
    for (const GsPktEvent &e : events)
        if (e.kind == GsPktEvent::kReg) out.emplace_back(static_cast<u32>(e.a), e.b);
    return out;
}

int GsPktDecode::count(GsPktEvent::Kind k) const {
    int n = 0;
    for (const GsPktEvent &e : events) n += e.kind == k;
    return n;
}

namespace {
// The decoder's own reading of a GIF stream, kept across the DIRECT blocks of one chain.
struct GifDecoder {
    GsPktDecode *out;
    u64 tagLo = 0, tagHi = 0;
    // `loops` counts what the current tag still owes: register loops, or quadwords for image data.
    // `reg` is the position within one loop.
    u32 loops = 0, reg = 0;
    u32 q = 0;  // float bits of the current Q (0, as after a reset)

    void reg_(u32 addr, u64 value) {
        out->events.push_back({GsPktEvent::kReg, 0, addr, value});
        if (addr == 0x01) q = static_cast<u32>(value >> 32);
    }
    void next() {
        u32 nreg = static_cast<u32>(tagLo >> 60);
        // The four-bit NREG field cannot hold 16, so 0 stands for it.
        if (nreg == 0) nreg = 16;
        if (++reg == nreg) {
            reg = 0;
            loops--;
        }
    }
    void packed(u32 d, u64 lo, u64 hi) {
        switch (d) {
        case 0x0: reg_(0x00, lo & 0x7000007FFull); break;
        case 0x1:
            // Each colour byte comes in its own 32-bit word: 0x80, 0x40, 0x20, 0x10 give
            // 0x10204080 in the low half. Q is not in this quadword, so the last one seen goes on
            // top.
            reg_(0x01, (lo & 0xFF) | ((lo >> 32) & 0xFF) << 8 | (hi & 0xFF) << 16 | ((hi >> 32) & 0xFF) << 24 |
                           static_cast<u64>(q) << 32);
            break;
        case 0x2:
            reg_(0x02, lo);
            // Q travels with ST, so ST must come before the RGBAQ that is to use it.
            q = static_cast<u32>(hi);
            break;
        case 0x3: reg_(0x03, (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16); break;
        case 0x4:
        case 0xC: {  // XYZF: the ADC bit turns a kicking write into a non-kicking one
            bool adc = d == 0xC || ((hi >> 47) & 1);
            // Z moves from bits 4-27 of the high half to 32-55, and F from 36-43 to 56-63.
            reg_(adc ? 0x0C : 0x04, (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | ((hi >> 4) & 0xFFFFFF) << 32 |
                                        ((hi >> 36) & 0xFF) << 56);
            break;
        }
        case 0x5:
        case 0xD: {
            bool adc = d == 0xD || ((hi >> 47) & 1);
            reg_(adc ? 0x0D : 0x05, (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16 | (hi & 0xFFFFFFFF) << 32);
            break;
        }
        case 0xE: reg_(static_cast<u32>(hi & 0xFF), lo); break;
        case 0xF: break;
        default: reg_(d, lo); break;
        }
    }
    void feed(const u8 *p, u32 qwc) {
        for (u32 i = 0; i < qwc;) {
            u64 lo, hi;
            memcpy(&lo, p + i * 16, 8);
            memcpy(&hi, p + i * 16 + 8, 8);
            // With nothing owed, the next quadword is a tag. A tag with NLOOP 0 is thus followed
            // directly by another tag.
            if (loops == 0) {
                out->events.push_back({GsPktEvent::kGifTag, 0, lo, hi});
                tagLo = lo;
                tagHi = hi;
                loops = static_cast<u32>(lo & 0x7FFF);
                reg = 0;
                // The tag's own PRIM counts only in PACKED mode with PRE set, and is written
                // before the data.
                if (loops && ((lo >> 46) & 1) && ((lo >> 58) & 3) == 0) reg_(0x00, (lo >> 47) & 0x7FF);
                i++;
                continue;
            }
            u32 flg = static_cast<u32>((tagLo >> 58) & 3);
            if (flg == 0) {
                packed(static_cast<u32>((tagHi >> (4 * reg)) & 0xF), lo, hi);
                next();
                i++;
            } else if (flg == 1) {
                u64 v[2] = {lo, hi};
                // Two registers fit in a quadword. With an odd total, such as 1 loop of 3, `loops`
                // reaches 0 after the third and the last half is dropped as padding.
                for (int h = 0; h < 2 && loops; h++) {
                    u32 d = static_cast<u32>((tagHi >> (4 * reg)) & 0xF);
                    if (d < 0xE) reg_(d, v[h]);
                    next();
                }
                i++;
            } else {
                // Takes what this block holds and leaves the rest owed, so an image split over two
                // blocks gives two events.
                u32 n = qwc - i < loops ? qwc - i : loops;
                out->events.push_back({GsPktEvent::kImage, 0, n, 0});
                loops -= n;
                i += n;
            }
        }
    }
};

struct VifDecoder {
    GifDecoder gif;
    // `direct` counts quadwords, `skip` counts words.
    u32 direct = 0, skip = 0;
    u32 cl = 0, wl = 0;

    void feed(const u32 *w, u32 count) {
        for (u32 i = 0; i < count;) {
            if (direct) {
                u32 n = direct < (count - i) / 4 ? direct : (count - i) / 4;
                gif.feed(reinterpret_cast<const u8 *>(w + i), n);
                direct -= n;
                i += n * 4;
                // The block ran out first; the next feed goes on with the same DIRECT.
                if (direct) return;
                continue;
            }
            if (skip) {
                u32 n = skip < count - i ? skip : count - i;
                skip -= n;
                i += n;
                continue;
            }
            u32 code = w[i++];
            gif.out->events.push_back({GsPktEvent::kVifCode, 0, code, 0});
            u32 cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF, imm = code & 0xFFFF;
            if (cmd == 0x01) {
                cl = imm & 0xFF;
                wl = imm >> 8;
            } else if (cmd == 0x20) {
                skip = 1;
            } else if (cmd == 0x30 || cmd == 0x31) {
                skip = 4;
            } else if (cmd == 0x4A) {
                // NUM counts 64-bit instructions of two words each, and 0 means 256.
                skip = (num ? num : 256) * 2;
            } else if (cmd == 0x50 || cmd == 0x51) {
                direct = imm ? imm : 65536;
            } else if (cmd >= 0x60) {
                u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
                // Bits per vector: V4-32 has 128, V3-16 has 48, and V4-5 is the exception with 16
                // in all.
                u32 bits = (vn == 3 && vl == 3) ? 16 : (32u >> vl) * (vn + 1);
                u32 n = num ? num : 256;
                // In a filling write only CL of every WL vectors come from the stream: CL 1, WL 4,
                // NUM 10 reads 3. WL 0 never gets here, so the division holds.
                if (cl < wl) n = cl * (n / wl) + (n % wl < cl ? n % wl : cl);
                // Rounded up to whole words: one V3-16 vector takes 2.
                skip = (bits * n + 31) / 32;
            }
        }
    }
};
}  // namespace

GsPktDecode GsPkt_DecodeChain(u32 tadr, bool tte, u32 maxTags) {
    GsPktDecode d;
    VifDecoder v;
    v.gif.out = &d;
    u32 stack[2], depth = 0, at = tadr;
    for (u32 n = 0;; n++) {
        // Stops a chain that loops back on itself; the events gathered so far are kept.
        if (n == maxTags) {
            d.error = "more than the allowed number of tags";
            return d;
        }
        const u32 *t = Port_Ptr<const u32>(at);
        u32 qwc = t[0] & 0xFFFF, id = (t[0] >> 28) & 7, addr = t[1];
        d.events.push_back({GsPktEvent::kDmaTag, at, static_cast<u64>(t[1]) << 32 | t[0],
                            static_cast<u64>(t[3]) << 32 | t[2]});
        u32 data = at + 16, next = 0;
        bool end = false;
        if (id == 0) {
            data = addr;
            end = true;
        } else if (id == 1) {
            next = data + qwc * 16;
        } else if (id == 2) {
            next = addr;
        } else if (id == 3 || id == 4) {
            data = addr;
            next = at + 16;
        } else if (id == 5) {
            next = addr;
            if (depth < 2) stack[depth++] = data + qwc * 16;
        } else if (id == 6) {
            // A return with no call pending ends the chain, after its own data has been decoded.
            if (depth) next = stack[--depth];
            else end = true;
        } else {
            end = true;
        }
        // Tag words go in before the data, so a DIRECT in word 3 opens onto the tag's payload.
        if (tte) v.feed(t + 2, 2);
        v.feed(Port_Ptr<const u32>(data), qwc * 4);
        if (end) return d;
        at = next;
    }
}

// Starts with a fresh decoder, so `data` must begin at a GIF tag.
GsPktDecode GsPkt_DecodeGif(const void *data, u32 qwc) {
    GsPktDecode d;
    GifDecoder g;
    g.out = &d;
    g.feed(static_cast<const u8 *>(data), qwc);
    return d;
}

std::string GsPkt_Describe(const GsPktEvent &e) {
    char buf[160];
    switch (e.kind) {
    case GsPktEvent::kDmaTag:
        snprintf(buf, sizeof buf, "dma tag at %08x: id %u qwc %u addr %08x", e.addr,
                 static_cast<u32>((e.a >> 28) & 7), static_cast<u32>(e.a & 0xFFFF), static_cast<u32>(e.a >> 32));
        break;
    case GsPktEvent::kVifCode:
        snprintf(buf, sizeof buf, "vif %02x num %u imm %04x", static_cast<u32>((e.a >> 24) & 0x7F),
                 static_cast<u32>((e.a >> 16) & 0xFF), static_cast<u32>(e.a & 0xFFFF));
        break;
    case GsPktEvent::kGifTag:
        snprintf(buf, sizeof buf, "gif tag %016llx %016llx", static_cast<unsigned long long>(e.a),
                 static_cast<unsigned long long>(e.b));
        break;
    case GsPktEvent::kReg:
        snprintf(buf, sizeof buf, "reg %02x = %016llx", static_cast<u32>(e.a), static_cast<unsigned long long>(e.b));
        break;
    case GsPktEvent::kImage: snprintf(buf, sizeof buf, "image %llu qwords", static_cast<unsigned long long>(e.a)); break;
    }
    return buf;
}
