// Builds sound-effect bank files for tests: the five-word file header, a body, a header part
// whose word at byte 48 leads to the sample-information chunk and its per-sample parameters,
// and a sequence part.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "port/core/types.h"

struct TestBank {
    int bodySize = 64;
    int maxNumber = 3;
    std::vector<int> loops;  // sample indices that loop
    int seqSize = 16;
    int hdExtra = 0;  // bytes added behind the sample table

    TestBank &Body(int n) { return bodySize = n, *this; }
    TestBank &Max(int n) { return maxNumber = n, *this; }
    TestBank &Loops(std::vector<int> l) { return loops = std::move(l), *this; }
    TestBank &HdExtra(int n) { return hdExtra = n, *this; }
};

inline void TestBank_Put32(std::string &s, size_t at, u32 v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::string TestBank_Build(const TestBank &b) {
    std::string f(32, '\0');
    u32 bodyOfs = 32;
    for (int i = 0; i < b.bodySize; i++) f.push_back(static_cast<char>(0x40 + i * 7));
    while (f.size() % 4) f.push_back('\0');
    u32 hdOfs = static_cast<u32>(f.size());
    std::string hd(64, '\0');
    TestBank_Put32(hd, 48, 64);
    TestBank_Put32(hd, 64 + 12, static_cast<u32>(b.maxNumber));
    size_t n = static_cast<size_t>(b.maxNumber) + 1;
    hd.resize(80 + n * 12, '\0');
    for (size_t i = 0; i < n; i++) TestBank_Put32(hd, 80 + 4 * i, static_cast<u32>(i * 0x100));
    size_t params = 80 + 4 * n;
    for (size_t i = 0; i < n; i++) TestBank_Put32(hd, params + 8 * i + 4, 22050);
    for (int l : b.loops) hd[params + 8 * static_cast<size_t>(l) + 6] = 1;
    hd.resize(hd.size() + static_cast<size_t>(b.hdExtra), '\0');
    f += hd;
    u32 seqOfs = static_cast<u32>(f.size());
    for (int i = 0; i < b.seqSize; i++) f.push_back(static_cast<char>(0x90 + i));
    TestBank_Put32(f, 0, 0x12345678);
    TestBank_Put32(f, 4, bodyOfs);
    TestBank_Put32(f, 8, hdOfs);
    TestBank_Put32(f, 12, seqOfs);
    TestBank_Put32(f, 16, static_cast<u32>(f.size()));
    return f;
}
