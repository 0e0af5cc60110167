// A common pack for the effects that play one set of it: the set at entry `entry` holds one
// particle part (phase 0, node slot 0) bursting 100 a second, with its texture and records in the
// three entries after it; every other entry is 16 zero bytes. Without the set, the entry is cut short.
#pragma once
#include <vector>

#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"

inline std::vector<u8> EftOnePartCommonPack(int entry, u8 endFrames, bool withSet) {
    std::vector<std::vector<u8>> e(entry + 8, std::vector<u8>(16, 0));
    if (!withSet) {
        e[entry] = std::vector<u8>(8, 0xFF);  // a set cut short
        return EftSetFile::PackOf(e);
    }
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef part = EftSetFile::Part(0, 0, 0);
    part.rate = F32(0x42C80000);
    g.parts = {part};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; }));
    g.recs = {EftPtclFile_Bytes(def), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
    EftSetFile f;
    f.hdr.endFrames = endFrames;
    f.groups = {g};
    e[entry] = f.SetBytes();
    e[entry + 1] = g.tex[0];
    e[entry + 2] = g.recs[0];
    e[entry + 3] = g.recs[1];
    return EftSetFile::PackOf(e);
}
