// Builds vector-animation clip files byte by byte for tests and fuzz seeds: tags of records,
// frame lists, frame commands, actions, and the matrix and colour-transform bit fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace clipfile {
using Bytes = std::vector<uint8_t>;

// Encodes a clip file from the inside out. The number writers and BitWriter feed the matrix,
// colour and command encoders, FrameList packs commands into frames, and Record and Tag put a
// count and a length before their contents. Build joins the tags of a Clip into the whole file.
// Most encoders return a separate byte vector, so a wrapper knows its size before writing the
// length. Numbers outside the bit fields go low byte first: Put16 turns 0x1234 into 34 12 and
// drops higher bits.
inline void Put16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes &b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutStr(Bytes &b, const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// `more` must not be `b` itself, as insert can't take a range from its own vector.
inline void Append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }

// Most significant bit first.
struct BitWriter {
    Bytes out;
    uint32_t pos = 0;
    // Writes the lowest n bits, for n up to 32, across byte borders: Put(5, 3) gives 0xA0, and
    // Put(1, 2) after it makes that 0xA8. Negative numbers go in as two's complement cut to n
    // bits.
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; i--) {
            if (pos % 8 == 0) out.push_back(0);
            if ((value >> i) & 1) out.back() |= static_cast<uint8_t>(0x80 >> (pos % 8));
            pos++;
        }
    }
};

// A matrix record: flags byte, then the fields the flags ask for, each group with its width.
inline Bytes Matrix(uint8_t flags, int scaleBits = 0, int32_t m0 = 0, int32_t m4 = 0, int skewBits = 0, int32_t m1 = 0,
                    int32_t m3 = 0, int moveBits = 0, int32_t m2 = 0, int32_t m5 = 0) {
    Bytes b{flags};
    BitWriter w;
    // Either flag brings in the group's one width, which both values share; a value whose flag is
    // clear takes no bits.
    if (flags & 0x11) {
        w.Put(static_cast<uint32_t>(scaleBits), 5);
        if (flags & 0x01) w.Put(static_cast<uint32_t>(m0), scaleBits);
        if (flags & 0x10) w.Put(static_cast<uint32_t>(m4), scaleBits);
    }
    if (flags & 0x0A) {
        w.Put(static_cast<uint32_t>(skewBits), 5);
        if (flags & 0x02) w.Put(static_cast<uint32_t>(m1), skewBits);
        if (flags & 0x08) w.Put(static_cast<uint32_t>(m3), skewBits);
    }
    if (flags & 0x24) {
        // Move writes 5 + 16 + 16 = 37 bits here, padded to 5 bytes, so its matrix takes 6 with
        // the flags. Its 16 bits hold -32768 to 32767.
        w.Put(static_cast<uint32_t>(moveBits), 5);
        if (flags & 0x04) w.Put(static_cast<uint32_t>(m2), moveBits);
        if (flags & 0x20) w.Put(static_cast<uint32_t>(m5), moveBits);
    }
    Append(b, w.out);
    return b;
}

// A translation by whole units of the file (x 20 per pixel at the file's 0.05 scale).
inline Bytes Move(int32_t x, int32_t y) { return Matrix(0x24, 0, 0, 0, 0, 0, 0, 16, x, y); }

// A colour transform: mul (in 1/256) for the flags' bits 0-3, add for bits 4-7.
inline Bytes Cxform(uint8_t flags, int bits, const int32_t mul[4], const int32_t add[4]) {
    Bytes b{flags};
    // With no flags even the width is left out, which gives the same single byte as NoCxform.
    if (!flags) return b;
    BitWriter w;
    // The width has 4 bits, so `bits` can be 15 at most. Flags 0x11 with 9 bits make 4 + 9 + 9 =
    // 22 bits, 3 bytes after the flags.
    w.Put(static_cast<uint32_t>(bits), 4);
    for (int i = 0; i < 4; i++)
        if (flags & (1 << i)) w.Put(static_cast<uint32_t>(mul[i]), bits);
    for (int i = 0; i < 4; i++)
        if (flags & (0x10 << i)) w.Put(static_cast<uint32_t>(add[i]), bits);
    Append(b, w.out);
    return b;
}
inline Bytes NoCxform() { return Bytes{0}; }

// Frame commands.
inline Bytes PlaceShape(int depth, int id, const Bytes &mtx) {
    Bytes b;
    Put16(b, 4);
    Put16(b, static_cast<uint32_t>(depth));
    b.push_back(4);
    Put16(b, static_cast<uint32_t>(id));
    Append(b, mtx);
    return b;
}
inline Bytes PlaceClip(int depth, int timeline, const Bytes &mtx, const std::string &name) {
    Bytes b;
    Put16(b, 26);
    // Bit 0x20 and the name at the end must go together, because no length tells a reader whether
    // a name follows.
    b.push_back(static_cast<uint8_t>(0x02 | 0x04 | (name.empty() ? 0 : 0x20)));
    Put16(b, static_cast<uint32_t>(depth));
    b.push_back(6);
    Put16(b, static_cast<uint32_t>(timeline));
    Append(b, mtx);
    if (!name.empty()) PutStr(b, name);
    return b;
}
inline Bytes RemoveDepth(int depth) {
    Bytes b;
    Put16(b, 28);
    Put16(b, static_cast<uint32_t>(depth));
    return b;
}
// Code 12 with the actions given (each already encoded), ended by code 0.
inline Bytes Actions(const Bytes &actions) {
    Bytes b;
    Put16(b, 12);
    Append(b, actions);
    // The end is a single byte, unlike the two-byte command codes around it.
    b.push_back(0);
    return b;
}
inline Bytes ActStop() { return Bytes{7}; }
inline Bytes ActPlay() { return Bytes{6}; }
inline Bytes ActCommand(const std::string &cmd, const std::string &arg) {
    Bytes b{0x83};
    PutStr(b, cmd);
    PutStr(b, arg);
    return b;
}
inline Bytes ActGotoLabel(const std::string &label) {
    Bytes b{0x8C};
    PutStr(b, label);
    return b;
}

struct Frame {
    std::string label;
    Bytes commands;  // without the closing code 1
};

// A frame list: each frame's commands closed by code 1, then the terminating entry.
inline Bytes FrameList(const std::vector<Frame> &frames, const std::string &endLabel = "") {
    Bytes b;
    for (const Frame &f : frames) {
        PutStr(b, f.label);
        // Works on a copy so the frame stays unchanged. The size includes the closing code: an
        // empty frame has size 2, and a 13-byte command gives 15. It must fit in 16 bits.
        Bytes body = f.commands;
        Put16(body, 1);
        Put16(b, static_cast<uint32_t>(body.size()));
        Append(b, body);
    }
    // Size 0 marks the end, which no real frame can have.
    PutStr(b, endLabel);
    Put16(b, 0);
    return b;
}

// The header is 8 bytes and the length covers the body alone.
inline Bytes Record(uint8_t code, uint32_t count, const Bytes &body) {
    Bytes b{code, 0};
    Put16(b, count);
    Put32(b, static_cast<uint32_t>(body.size()));
    Append(b, body);
    return b;
}

struct Quad {
    int16_t image;  // negative: flat colour
    uint32_t rgba;  // 0xRRGGBBAA
    int32_t x0, x1, y0, y1;
};

// Each quad takes 24 bytes, both x values before both y values, so a shape of one quad has 26. A
// negative image is stored as its 16-bit pattern, -1 as 0xFFFF.
inline Bytes ShapeBody(const std::vector<Quad> &quads) {
    Bytes b;
    Put16(b, static_cast<uint32_t>(quads.size()));
    for (const Quad &q : quads) {
        Put16(b, static_cast<uint16_t>(q.image));
        Put16(b, 0);
        Put32(b, q.rgba);
        Put32(b, static_cast<uint32_t>(q.x0));
        Put32(b, static_cast<uint32_t>(q.x1));
        Put32(b, static_cast<uint32_t>(q.y0));
        Put32(b, static_cast<uint32_t>(q.y1));
    }
    return b;
}

// `depths` goes into the record's count field; the number of frames isn't written, as the list
// ends itself.
struct Timeline {
    int depths;
    std::vector<Frame> frames;
};

// Records carry no id of their own, only their place in the list.
struct Clip {
    std::vector<std::pair<int, int>> images;  // width, height
    std::vector<std::vector<Quad>> shapes;
    std::vector<int> instances;       // tag 2: the timeline each instance plays
    std::vector<Timeline> timelines;  // tag 6
    Timeline main;                    // tag 7
};

// Same header layout as Record, but the count is the number of records and the length includes
// their headers: one image makes a 4-byte body, a 12-byte record and a 20-byte tag.
inline Bytes Tag(uint8_t code, const std::vector<Bytes> &records) {
    Bytes payload;
    for (const Bytes &r : records) Append(payload, r);
    Bytes b{code, 0};
    Put16(b, static_cast<uint32_t>(records.size()));
    Put32(b, static_cast<uint32_t>(payload.size()));
    Append(b, payload);
    return b;
}

inline Bytes Build(const Clip &c) {
    Bytes f{0x46, 0x4F, 0x44, 0x11, 'L', 'I', 'T', 0};
    if (!c.images.empty()) {
        std::vector<Bytes> r;
        for (auto [w, h] : c.images) {
            Bytes body;
            Put16(body, static_cast<uint32_t>(w));
            Put16(body, static_cast<uint32_t>(h));
            r.push_back(Record(3, 0, body));
        }
        Append(f, Tag(3, r));
    }
    if (!c.shapes.empty()) {
        std::vector<Bytes> r;
        for (const auto &s : c.shapes) r.push_back(Record(4, 0, ShapeBody(s)));
        Append(f, Tag(4, r));
    }
    if (!c.timelines.empty()) {
        std::vector<Bytes> r;
        for (const Timeline &t : c.timelines)
            r.push_back(Record(6, static_cast<uint32_t>(t.depths), FrameList(t.frames)));
        Append(f, Tag(6, r));
    }
    // Instances follow the timelines they name, so the tags don't run in numeric order.
    if (!c.instances.empty()) {
        std::vector<Bytes> r;
        for (int id : c.instances) {
            Bytes body;
            Put16(body, static_cast<uint32_t>(id));
            r.push_back(Record(2, 0, body));
        }
        Append(f, Tag(2, r));
    }
    // Written even without frames, unlike the tags above. The 8 zero bytes after it have the size
    // of a tag header.
    Append(f, Tag(7, {Record(7, static_cast<uint32_t>(c.main.depths), FrameList(c.main.frames))}));
    Append(f, Bytes(8, 0));
    return f;
}
}  // namespace clipfile
