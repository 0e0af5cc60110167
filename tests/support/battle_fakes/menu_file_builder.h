// A synthetic battle HUD file as the in-battle menus read it: the HUD's five resources (the standard
// layout of hud_file_builder.h) moved behind a longer word table, word 7 a menu texture file with
// `texCount` entries, and word 8 + n text n (UTF-16, ending in 0). Plain bytes for tests, benchmarks
// and fuzz seeds.
#pragma once
#include <string>
#include <vector>

#include "hud_file_builder.h"

namespace menufile {

struct Built {
    std::string bytes;
    uint32_t texAt = 0;               // byte offset of the menu texture file
    std::vector<uint32_t> textAt;     // byte offset of each text
};

inline Built Build(const std::vector<std::u16string> &texts, size_t texCount = 48) {
    Built out;
    const size_t words = 8 + texts.size();
    const size_t header = (4 * words + 15) & ~size_t{15};
    hudfile::Layout hl = hudfile::Standard();
    const std::string hud = hudfile::Build(hl);
    std::string b(header, '\0');
    b += hud.substr(32);
    for (int r = 0; r < 5; r++)
        hudfile::Put32(b, 4 * hudfile::kHeaderWord[r], static_cast<uint32_t>(hl.resAt[r] - 32 + header));

    hudfile::Layout ml;
    for (auto &r : ml.res) r.resize(1);
    ml.res[0].resize(texCount);
    const std::string mt = hudfile::Build(ml);
    b.resize((b.size() + 15) & ~size_t{15}, '\0');
    out.texAt = static_cast<uint32_t>(b.size());
    hudfile::Put32(b, 28, out.texAt);
    b += mt.substr(ml.resAt[0], ml.resAt[1] - ml.resAt[0]);

    for (size_t i = 0; i < texts.size(); i++) {
        b.resize((b.size() + 3) & ~size_t{3}, '\0');
        const uint32_t at = static_cast<uint32_t>(b.size());
        out.textAt.push_back(at);
        hudfile::Put32(b, 4 * (8 + i), at);
        b.append(reinterpret_cast<const char *>(texts[i].data()), 2 * texts[i].size());
        b.append(2, '\0');
    }
    b.resize((b.size() + 15) & ~size_t{15}, '\0');
    out.bytes = b;
    return out;
}

}  // namespace menufile
