// The tools/check-*.sh scripts run on small trees: a base tree, each case's files added to (or
// replacing) it, the status and a piece of the expected output. Switch names in such trees are
// spelled with "@" for the QOR_ prefix and "%" for KRV_, so that a test file names no switch itself.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "test_paths.h"

struct CheckScriptCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string output;
};
inline void PrintTo(const CheckScriptCase &c, std::ostream *os) { *os << c.name; }

inline std::string Test_SpellSwitchNames(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '@') out += "QOR_";
        else if (c == '%') out += "KRV_";
        else out += c;
    }
    return out;
}

// Writes the tree with the case's files into a fresh folder and runs tools/<script> on it. `spell`
// says which files have their switch names spelled out.
template <typename Spell>
TestRunResult Test_RunCheckScript(const std::string &script, std::map<std::string, std::string> tree,
                                  const CheckScriptCase &c, Spell spell) {
    const std::string root = Test_TempDir(script + "-" + c.name);
    for (const auto &[path, text] : c.files) tree[path] = text;
    for (const auto &[path, text] : tree)
        Test_WriteFile(root + "/" + path, spell(path) ? Test_SpellSwitchNames(text) : text);
    return Test_Run({"/bin/bash", std::string(ZARNOTH_SOURCE_DIR) + "/tools/" + script, root});
}
inline TestRunResult Test_RunCheckScript(const std::string &script, std::map<std::string, std::string> tree,
                                         const CheckScriptCase &c) {
    return Test_RunCheckScript(script, std::move(tree), c, [](const std::string &) { return false; });
}
