/*
 * Turns a DMA chain in game memory into the list of GS register writes it would cause, in three
 * stages. The walk lists the tags and where their data lies, the VIF stage lays tags and data out
 * as one run of words and cuts it into codes, and the GIF stage reads the quadwords of the DIRECT
 * codes as packets. A stage that meets malformed input returns what it has decoded so far together
 * with an error text. TestGs_DecodeChain runs the stages in order and keeps each result, so a
 * failing test can look at the stage that stopped.
 */
#include "support/dma_decode.h"

#include <cstdio>
#include <cstring>

namespace {
TestQword ReadQword(GAddr a) {
    TestQword q;
    // Copying the bytes avoids any demand on the alignment of the host pointer.
    memcpy(&q, Port_Ptr<const void>(a), 16);
    return q;
}

std::string Hex(u64 v) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}
}  // namespace

TestChain TestDma_Walk(GAddr tadr, int maxTags) {
    TestChain out;
    // Return addresses of open calls; `depth` is how many are in use, so callStack[depth - 1] is
    // the next one to return to.
    GAddr callStack[2];
    int depth = 0;
    GAddr at = tadr;
    for (int n = 0; n < maxTags; n++) {
        // Checked at the top of the loop, so the start address and each address reached by next,
        // call or ret go through the same test. Tags are 16 bytes long and lie on 16-byte
        // boundaries.
        if (at == 0 || (at & 15)) {
            out.error = "tag address " + Hex(at) + " is null or not aligned";
            return out;
        }
        // Bit 31 is removed just for the read; t.at keeps the address as the chain gave it.
        TestQword q = ReadQword(at & 0x7FFFFFFF);
        TestDmaTag t;
        t.at = at;
        // A low half of 0x0010000050000003 gives qwc 3, id 5 (call) and addr 0x00100000. The mask
        // on the id drops bit 31, which is not part of it.
        t.qwc = static_cast<u32>(q.lo & 0xFFFF);
        t.id = static_cast<u32>(q.lo >> 28) & 7;
        t.addr = static_cast<u32>(q.lo >> 32);
        t.vif[0] = static_cast<u32>(q.hi);
        t.vif[1] = static_cast<u32>(q.hi >> 32);
        GAddr behind = at + 16;
        switch (t.id) {
        case 0:  // refe: transfer from ADDR, then end
            t.data = t.addr;
            out.tags.push_back(t);
            out.ended = true;
            return out;
        case 1:  // cnt
            t.data = behind;
            out.tags.push_back(t);
            // The next tag follows the data: a cnt at 0x1000 with qwc 3 has data from 0x1010 and
            // its successor at 0x1040.
            at = behind + 16 * t.qwc;
            break;
        case 2:  // next
            t.data = behind;
            out.tags.push_back(t);
            at = t.addr;
            break;
        case 3:  // ref
        case 4:  // refs
            t.data = t.addr;
            out.tags.push_back(t);
            // The data lies elsewhere, so the next tag is directly behind this one and qwc plays
            // no part in finding it.
            at = behind;
            break;
        case 5:  // call
            t.data = behind;
            out.tags.push_back(t);
            // The tag is already in the list at this point, so the call that went too deep is the
            // last one a test sees.
            if (depth == 2) {
                out.error = "call nested deeper than two levels at " + Hex(at);
                return out;
            }
            // The return goes past the call's own data, not to the quadword right behind the tag.
            callStack[depth++] = behind + 16 * t.qwc;
            at = t.addr;
            break;
        case 6:  // ret
            t.data = behind;
            out.tags.push_back(t);
            // A ret with no open call closes the chain just as an end tag does.
            if (depth == 0) {
                out.ended = true;
                return out;
            }
            at = callStack[--depth];
            break;
        case 7:  // end
            t.data = behind;
            out.tags.push_back(t);
            out.ended = true;
            return out;
        }
        if (t.qwc == 0) out.tags.back().data = 0;
    }
    // This limit is what stops a chain that loops, such as a next tag pointing at itself.
    out.error = "chain longer than " + std::to_string(maxTags) + " tags";
    return out;
}

namespace {
// The VIF word stream: each tag quadword gives two skipped words and its two VIF codes, then
// the tag's data follows, so DIRECT data stays on quadword boundaries.
struct VifWords {
    // `w` and `skip` run in parallel and grow through Add, so an index is valid in both or in
    // neither.
    std::vector<u32> w;
    std::vector<bool> skip;
    void Add(u32 v, bool s) {
        w.push_back(v);
        skip.push_back(s);
    }
};

// Data words of a VIF code other than DIRECT (quadwords are 4 words).
bool CodeWords(u32 code, u32 *words) {
    u32 cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF;
    // UNPACK: vn + 1 components of 32 >> vl bits, num vectors, rounded up to whole words. Command
    // 0x6A with num 3 is 3 components of 8 bits, so 72 bits and 3 words. A num of 0 stands for
    // 256.
    if (cmd >= 0x60) {
        u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
        u32 n = num ? num : 256;
        u32 bits = (32 >> vl) * (vn + 1) * n;
        *words = (bits + 31) / 32;
        return true;
    }
    switch (cmd) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
    case 0x10: case 0x11: case 0x13: case 0x14: case 0x15: case 0x17:
        *words = 0;
        return true;
    case 0x20: *words = 1; return true;
    case 0x30: case 0x31: *words = 4; return true;
    // MPG carries 64-bit instructions, two words each, and here too a num of 0 means 256.
    case 0x4A: *words = (num ? num : 256) * 2; return true;
    // The length of an unknown code can't be told, so the caller has to stop instead of taking its
    // data for codes.
    default: return false;
    }
}
}  // namespace

TestVifStream TestVif_Decode(const TestChain &chain, bool tte) {
    TestVifStream out;
    VifWords s;
    for (const TestDmaTag &t : chain.tags) {
        if (tte) {
            // The first half of a tag does not go to the VIF. Two placeholder words stand in for
            // it, so that a word's index modulo 4 is still its place in a quadword.
            s.Add(0, true);
            s.Add(0, true);
            s.Add(t.vif[0], false);
            s.Add(t.vif[1], false);
        }
        for (u32 i = 0; i < t.qwc; i++) {
            TestQword q = ReadQword((t.data & 0x7FFFFFFF) + 16 * i);
            s.Add(static_cast<u32>(q.lo), false);
            s.Add(static_cast<u32>(q.lo >> 32), false);
            s.Add(static_cast<u32>(q.hi), false);
            s.Add(static_cast<u32>(q.hi >> 32), false);
        }
    }
    size_t i = 0, n = s.w.size();
    while (i < n) {
        if (s.skip[i]) {
            i++;
            continue;
        }
        TestVifCode c;
        // From here `i` is the word behind the code, which the boundary test below relies on.
        c.code = s.w[i++];
        u32 cmd = c.cmd();
        if (cmd == 0x50 || cmd == 0x51) {
            // An immediate of 0 means 65,536 quadwords.
            u32 qwc = c.imm() ? c.imm() : 65536;
            // A DIRECT in the last word of a quadword needs no padding. One in the third word,
            // index 2, leaves `i` at 3, and that word must be 0.
            while (i < n && (i & 3)) {  // data starts on the next quadword
                if (!s.skip[i] && s.w[i] != 0) {
                    out.error = "DIRECT data not on a quadword boundary";
                    return out;
                }
                i++;
            }
            for (u32 k = 0; k < qwc; k++) {
                while (i < n && s.skip[i]) i++;  // a tag between two parts of the data
                // Tested before each quadword, so a large count can't read beyond the words
                // gathered. The code is still listed, with the quadwords found up to there.
                if (i + 4 > n) {
                    out.error = "DIRECT " + std::to_string(qwc) + " runs past the chain";
                    out.codes.push_back(c);
                    return out;
                }
                TestQword q{s.w[i] | static_cast<u64>(s.w[i + 1]) << 32, s.w[i + 2] | static_cast<u64>(s.w[i + 3]) << 32};
                c.direct.push_back(q);
                i += 4;
            }
        } else {
            u32 words;
            if (!CodeWords(c.code, &words)) {
                out.error = "unknown VIF code " + Hex(c.code);
                out.codes.push_back(c);
                return out;
            }
            for (u32 k = 0; k < words; k++) {
                while (i < n && s.skip[i]) i++;
                if (i >= n) {
                    out.error = "VIF code " + Hex(c.code) + " runs past the chain";
                    out.codes.push_back(c);
                    return out;
                }
                // Data may go on across a tag, since the placeholder words are passed over and not
                // counted.
                c.words.push_back(s.w[i++]);
            }
        }
        out.codes.push_back(std::move(c));
    }
    return out;
}

namespace {
// A PACKED quadword for descriptor `d`, folded into a register write as the GIF does.
TestGsWrite Packed(u32 d, const TestQword &q, u64 *qreg) {
    // The four words of the quadword, lowest first; most descriptors take one field from each of
    // them.
    u32 w0 = static_cast<u32>(q.lo), w1 = static_cast<u32>(q.lo >> 32);
    u32 w2 = static_cast<u32>(q.hi), w3 = static_cast<u32>(q.hi >> 32);
    switch (d) {
    case 0x0: return {0x00, q.lo & 0x7FF};
    // Words 0x80, 0x40, 0x20 and 0x10 with a Q of 0x3F800000 give 0x3F80000010204080. Q is not in
    // this quadword; it comes from the last ST.
    case 0x1: return {0x01, (w0 & 0xFF) | (w1 & 0xFF) << 8 | (w2 & 0xFF) << 16 | static_cast<u64>(w3 & 0xFF) << 24 | *qreg << 32};
    // Q arrives in the third word and is kept for the RGBAQ that follows, so an RGBAQ placed
    // before its ST gets the earlier Q.
    case 0x2: *qreg = w2; return {0x02, q.lo};
    case 0x3: return {0x03, (w0 & 0x3FFF) | static_cast<u64>(w1 & 0x3FFF) << 16};
    case 0x4: {
        // Bit 15 of the last word picks XYZF3 over XYZF2, which stores the vertex without starting
        // a drawing.
        u32 reg = (w3 >> 15) & 1 ? 0x0C : 0x04;
        // Z is 24 bits and fog 8 bits, and both sit four bits up in their words.
        return {reg, (w0 & 0xFFFF) | static_cast<u64>(w1 & 0xFFFF) << 16 | static_cast<u64>((w2 >> 4) & 0xFFFFFF) << 32 |
                         static_cast<u64>((w3 >> 4) & 0xFF) << 56};
    }
    case 0x5: {
        u32 reg = (w3 >> 15) & 1 ? 0x0D : 0x05;
        // Without fog Z takes its whole word, so nothing is shifted or masked there.
        return {reg, (w0 & 0xFFFF) | static_cast<u64>(w1 & 0xFFFF) << 16 | static_cast<u64>(w2) << 32};
    }
    case 0xA: return {0x0A, static_cast<u64>((w3 >> 4) & 0xFF) << 56};
    // A+D: the upper half names the register in its low byte and the lower half is the value.
    case 0xE: return {static_cast<u32>(q.hi & 0xFF), q.lo};
    // A NOP still yields an entry, so the number of writes matches the number of descriptors
    // processed.
    case 0xF: return {0x7F, 0};  // NOP
    default: return {d, q.lo};   // TEX0_1/2, CLAMP_1/2, XYZF3, XYZ3: the low half as is
    }
}
}  // namespace

TestGifStream TestGif_Decode(const TestQword *data, size_t qwc) {
    TestGifStream out;
    size_t i = 0;
    while (i < qwc) {
        TestQword tag = data[i++];
        TestGifPacket p;
        p.nloop = static_cast<u32>(tag.lo & 0x7FFF);
        // EOP is recorded but does not end the decode; packets are read until the quadwords run
        // out.
        p.eop = static_cast<u32>(tag.lo >> 15) & 1;
        p.flg = static_cast<u32>(tag.lo >> 58) & 3;
        p.nreg = static_cast<u32>(tag.lo >> 60) & 15;
        p.regs = tag.hi;
        // An NREG of 0 means 16 descriptors. p.nreg keeps the raw field.
        u32 nreg = p.nreg ? p.nreg : 16;
        // With bit 46 set the tag itself carries a PRIM value, which is listed before the packet's
        // data.
        if ((tag.lo >> 46) & 1) p.writes.push_back({0x00, (tag.lo >> 47) & 0x7FF});
        // Q starts each packet as the bits of 1.0f, so an RGBAQ without an ST before it gets that
        // value.
        u64 qreg = 0x3F800000;
        if (p.flg == 0) {
            for (u32 l = 0; l < p.nloop; l++)
                for (u32 r = 0; r < nreg; r++) {
                    if (i >= qwc) {
                        out.error = "PACKED data runs past the end";
                        out.packets.push_back(p);
                        return out;
                    }
                    // Descriptors are 4 bits each, lowest first: regs of 0x512 with three
                    // descriptors means ST, RGBAQ, XYZ2 in each loop.
                    p.writes.push_back(Packed(static_cast<u32>(p.regs >> (4 * r)) & 15, data[i++], &qreg));
                }
        } else if (p.flg == 1) {
            size_t values = static_cast<size_t>(p.nloop) * nreg;
            // Two values share a quadword, and an odd count leaves the last upper half unused: 3
            // loops of 3 registers are 9 values in 5 quadwords.
            size_t need = (values + 1) / 2;
            if (i + need > qwc) {
                out.error = "REGLIST data runs past the end";
                out.packets.push_back(p);
                return out;
            }
            for (size_t v = 0; v < values; v++) {
                u64 value = (v & 1) ? data[i + v / 2].hi : data[i + v / 2].lo;
                p.writes.push_back({static_cast<u32>(p.regs >> (4 * (v % nreg))) & 15, value});
            }
            i += need;
        } else {
            // Formats 2 and 3 both come here. NLOOP counts quadwords directly, and the descriptors
            // are not used.
            if (i + p.nloop > qwc) {
                out.error = "IMAGE data runs past the end";
                out.packets.push_back(p);
                return out;
            }
            p.image.assign(data + i, data + i + p.nloop);
            i += p.nloop;
        }
        out.packets.push_back(std::move(p));
    }
    return out;
}

TestGifStream TestGif_DecodeAt(GAddr addr, size_t qwc) {
    std::vector<TestQword> q(qwc);
    for (size_t i = 0; i < qwc; i++) q[i] = ReadQword(addr + 16 * static_cast<u32>(i));
    return TestGif_Decode(q.data(), q.size());
}

std::string TestFrame::error() const {
    // The earliest stage is reported first, because a broken chain or VIF stream can cause the
    // errors of the stages behind it.
    if (!chain.error.empty()) return "chain: " + chain.error;
    if (!vif.error.empty()) return "vif: " + vif.error;
    if (!gif.error.empty()) return "gif: " + gif.error;
    return "";
}

std::vector<TestGsWrite> TestFrame::Writes() const {
    std::vector<TestGsWrite> all;
    // IMAGE data adds nothing here; it stays in the packet's `image`.
    for (const TestGifPacket &p : gif.packets) all.insert(all.end(), p.writes.begin(), p.writes.end());
    return all;
}

std::vector<u64> TestFrame::WritesTo(u32 reg) const {
    std::vector<u64> out;
    // Builds the full list anew on each call, so a test that asks for many registers may prefer to
    // keep the result of Writes.
    for (const TestGsWrite &w : Writes())
        if (w.reg == reg) out.push_back(w.value);
    return out;
}

TestFrame TestGs_DecodeChain(GAddr tadr) {
    TestFrame f;
    f.chain = TestDma_Walk(tadr);
    f.vif = TestVif_Decode(f.chain, true);
    std::vector<TestQword> gif;
    // The DIRECT blocks are joined before decoding, so a GIF packet that is split over several of
    // them is read as one. Codes of other kinds have an empty `direct` and add nothing.
    for (const TestVifCode &c : f.vif.codes) gif.insert(gif.end(), c.direct.begin(), c.direct.end());
    f.gif = TestGif_Decode(gif.data(), gif.size());
    return f;
}

const char *TestGs_RegName(u32 reg) {
    switch (reg) {
    case 0x00: return "PRIM";
    case 0x01: return "RGBAQ";
    case 0x02: return "ST";
    case 0x03: return "UV";
    case 0x04: return "XYZF2";
    case 0x05: return "XYZ2";
    case 0x06: return "TEX0_1";
    case 0x08: return "CLAMP_1";
    case 0x09: return "CLAMP_2";
    case 0x0E: return "A+D";
    case 0x14: return "TEX1_1";
    case 0x18: return "XYOFFSET_1";
    case 0x19: return "XYOFFSET_2";
    case 0x1A: return "PRMODECONT";
    case 0x22: return "SCANMSK";
    case 0x3B: return "TEXA";
    case 0x3F: return "TEXFLUSH";
    case 0x40: return "SCISSOR_1";
    case 0x41: return "SCISSOR_2";
    case 0x42: return "ALPHA_1";
    case 0x43: return "ALPHA_2";
    case 0x45: return "DTHE";
    case 0x46: return "COLCLAMP";
    case 0x47: return "TEST_1";
    case 0x48: return "TEST_2";
    case 0x49: return "PABE";
    case 0x4A: return "FBA_1";
    case 0x4C: return "FRAME_1";
    case 0x4D: return "FRAME_2";
    case 0x4E: return "ZBUF_1";
    case 0x4F: return "ZBUF_2";
    case 0x50: return "BITBLTBUF";
    case 0x51: return "TRXPOS";
    case 0x52: return "TRXREG";
    case 0x53: return "TRXDIR";
    case 0x61: return "FINISH";
    // Registers without a name here share "?", for example the 0x7F that Packed gives for a NOP,
    // so in a description they differ by value alone.
    default: return "?";
    }
}

std::string TestGs_Describe(const std::vector<TestGsWrite> &writes) {
    std::string s;
    // One line per write, in order: register 0x05 with value 0x10 becomes "XYZ2=0x10".
    for (const TestGsWrite &w : writes) s += std::string(TestGs_RegName(w.reg)) + "=" + Hex(w.value) + "\n";
    return s;
}
