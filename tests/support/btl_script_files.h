// Builders of the battle script's outside files for tests and fuzz seeds: compiled script files
// (chunks tagged "GSAC" per action, a value pool), text files and lip files (a first word, then
// u32 offsets of the items).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace btlscript {

inline uint32_t Tag(const char *t) {
    uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}
inline uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The script command table's ids as the synthetic data's start-up list fills them: row r is id
// 100 + r, apart from the two rows the game fixes (the scene begin, row 4, is 1201 and the battle
// command, row 6, is 8).
constexpr int kCommandRows = 46;
constexpr int kCommandIdBase = 100;
constexpr int kRowBeginScene = 4, kRowBattle = 6;
inline int CommandId(int row) {
    return row == kRowBeginScene ? 1201 : row == kRowBattle ? 8 : kCommandIdBase + row;
}
// The table's words as the start-up list copies them over the program's (little-endian s32).
inline std::string CommandIdTable() {
    std::string t(4 * kCommandRows, '\0');
    for (int row = 0; row < kCommandRows; row++) {
        const uint32_t id = static_cast<uint32_t>(kCommandIdBase + row);
        std::memcpy(&t[4 * row], &id, 4);
    }
    return t;
}

// One value operand: an int, or a float's bits.
struct Val {
    uint32_t bits;
    Val(int v) : bits(static_cast<uint32_t>(v)) {}
    Val(float f) : bits(FloatBits(f)) {}
};

struct Opt {
    char letter;
    std::vector<Val> values;
};

struct Cmd {
    int id;
    std::vector<Val> operands;
    std::vector<Opt> options;
};

struct Action {
    int number;
    std::vector<Cmd> commands;
};

// File chunk, head chunk, code chunk with the actions (ended by a chunk of another tag), data chunk
// with the pool. Each command's values go to the pool in order.
inline std::string ScriptFile(const std::vector<Action> &actions) {
    std::vector<uint32_t> pool, code;
    auto value = [&pool](Val v) {
        pool.push_back(v.bits);
        return 10u | static_cast<uint32_t>(pool.size() - 1) << 8;
    };
    for (const Action &a : actions) {
        std::vector<uint32_t> words;
        for (const Cmd &c : a.commands) {
            words.push_back(1u | static_cast<uint32_t>(c.operands.size()) << 8 | static_cast<uint32_t>(c.id) << 16);
            for (Val v : c.operands) words.push_back(value(v));
            for (const Opt &o : c.options) {
                words.push_back(8u | static_cast<uint32_t>(static_cast<uint8_t>(o.letter)) << 8 |
                                static_cast<uint32_t>(o.values.size()) << 16);
                for (Val v : o.values) words.push_back(value(v));
            }
        }
        words.push_back(0);  // the end word
        code.insert(code.end(),
                    {Tag("GSAC"), 16, static_cast<uint32_t>(4 * words.size()), static_cast<uint32_t>(a.number)});
        code.insert(code.end(), words.begin(), words.end());
        code.insert(code.end(), 4, 0xEEEEEEEE);
    }
    code.insert(code.end(), {Tag("STOP"), 16, 0, 0});
    std::vector<uint32_t> f{Tag("GSCF"), 16, 0, 0, Tag("HEAD"), 16, 8, 0, 0x11111111, 0x22222222, 0, 0, 0, 0};
    f.insert(f.end(), {Tag("CODE"), 16, static_cast<uint32_t>(4 * code.size()), 0});
    f.insert(f.end(), code.begin(), code.end());
    f.insert(f.end(), 4, 0);
    f.insert(f.end(), {Tag("DATA"), 16, static_cast<uint32_t>(4 * pool.size() + 4), 0});
    f.insert(f.end(), pool.begin(), pool.end());
    f.push_back(0);  // a zero byte after the pool, as a compiled pool of strings ends
    return std::string(reinterpret_cast<const char *>(f.data()), 4 * f.size());
}

// A table file: a first word, one offset per item, then the items (each padded to 4 bytes).
inline std::string TableFile(const std::vector<std::string> &items) {
    std::string head(4 * (items.size() + 1), '\0'), body;
    uint32_t off = static_cast<uint32_t>(head.size());
    for (size_t i = 0; i < items.size(); i++) {
        std::memcpy(&head[4 * (i + 1)], &off, 4);
        std::string item = items[i];
        item.resize((item.size() + 3) & ~size_t{3}, '\0');
        body += item;
        off += static_cast<uint32_t>(item.size());
    }
    return head + body;
}

// A UTF-16 text ended by a 0.
inline std::string Text16(const std::u16string &s) {
    std::u16string t = s;
    t.push_back(0);
    return std::string(reinterpret_cast<const char *>(t.data()), 2 * t.size());
}

// Lip data: 8-byte header with the key count, then (frame, code) keys.
inline std::string LipData(const std::vector<std::pair<uint16_t, uint16_t>> &keys) {
    std::string d(8, '\0');
    const uint16_t n = static_cast<uint16_t>(keys.size());
    std::memcpy(&d[0], &n, 2);
    for (auto [frame, code] : keys) {
        d.append(reinterpret_cast<const char *>(&frame), 2);
        d.append(reinterpret_cast<const char *>(&code), 2);
    }
    return d;
}

}  // namespace btlscript
