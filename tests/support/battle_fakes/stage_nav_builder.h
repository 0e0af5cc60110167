// Navigation blocks for synthetic stage files: the 16-byte header and 48-byte nodes of stage file
// member 13, appended to a file the stage file builder made. Header-only.
#pragma once
#include <cstring>
#include <optional>
#include <vector>

#include "port/core/types.h"

struct StgBuildNavNode {
    float x, y, z;
    s32 flags = 0;
    s32 obj = -1;
    std::vector<int> links{};  // at most eight
};

struct StageNavBuilder {
    std::vector<StgBuildNavNode> nodes;
    s32 version = 1;
    std::optional<s32> count;  // the header's count; none: the number of nodes

    // n nodes 100 apart along x, each linked to the next and the previous one.
    static StageNavBuilder Chain(int n) {
        StageNavBuilder b;
        for (int i = 0; i < n; i++) {
            StgBuildNavNode node{100.0f * static_cast<float>(i), 0, 0};
            if (i + 1 < n) node.links.push_back(i + 1);
            if (i > 0) node.links.push_back(i - 1);
            b.nodes.push_back(node);
        }
        return b;
    }
    // A side x side grid 50 apart, each node linked to its eight neighbours.
    static StageNavBuilder Grid(int side) {
        StageNavBuilder b;
        for (int r = 0; r < side; r++)
            for (int c = 0; c < side; c++) {
                StgBuildNavNode node{50.0f * static_cast<float>(c), 0, 50.0f * static_cast<float>(r)};
                for (int dr = -1; dr <= 1; dr++)
                    for (int dc = -1; dc <= 1; dc++) {
                        int rr = r + dr, cc = c + dc;
                        if ((dr || dc) && rr >= 0 && cc >= 0 && rr < side && cc < side)
                            node.links.push_back(rr * side + cc);
                    }
                b.nodes.push_back(node);
            }
        return b;
    }

    std::vector<u8> Block() const {
        std::vector<u8> b(16 + 48 * nodes.size(), 0);
        const s32 head[4] = {version, count.value_or(static_cast<s32>(nodes.size())), 0, 0};
        memcpy(b.data(), head, sizeof head);
        for (size_t i = 0; i < nodes.size(); i++) {
            u8 *n = b.data() + 16 + 48 * i;
            const StgBuildNavNode &s = nodes[i];
            const float pos[4] = {s.x, s.y, s.z, 1.0f};
            memcpy(n, pos, sizeof pos);
            memcpy(n + 16, &s.flags, 4);
            memcpy(n + 20, &s.obj, 4);
            for (int k = 0; k < 8; k++) {
                s16 l = k < static_cast<int>(s.links.size()) ? static_cast<s16>(s.links[static_cast<size_t>(k)]) : -1;
                memcpy(n + 32 + 2 * k, &l, 2);
            }
        }
        return b;
    }

    // Appends the block as member 13 (header bytes 64 and 68); the empty members before it move to
    // its start so that they stay empty.
    void AppendTo(std::vector<u8> &file) const {
        std::vector<u8> block = Block();
        while (file.size() % 16) file.push_back(0);
        const u32 start = static_cast<u32>(file.size());
        file.insert(file.end(), block.begin(), block.end());
        const u32 end = static_cast<u32>(file.size());
        u32 w[18];
        memcpy(w, file.data(), sizeof w);
        const u32 old = w[16];
        for (int k = 3; k <= 16; k++)
            if (w[k] == old && w[k + 1] == old) w[k] = start;
        w[16] = start, w[17] = end;
        memcpy(file.data(), w, sizeof w);
    }
};
