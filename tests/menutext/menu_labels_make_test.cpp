// The label catalogue build over a whole synthetic set of menu archives: the files it writes, how a
// band is measured, and the builds that must fail without leaving a current list behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "menutext/label_cutter.h"
#include "menutext/menu_label.h"
#include "menutext/menu_labels_make.h"
#include "support/label_disc_files.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"

namespace {
const nffix::Face &Dv() {
    static nffix::Face f;
    return f;
}

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Built {
    int result;
    std::string msg;
};

class MenuLabelsMakeTest : public ::testing::Test {
protected:
    std::string root, data, text;
    void SetUp() override {
        ASSERT_TRUE(Dv().ok) << "DejaVu Sans (fonts-dejavu-core) is needed";
        Test_ClearSwitches();
        root = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        data = root + "/data";
        text = data + "/game-text";
        setenv("QOR_DATA", data.c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        setenv("QOR_SETTINGS", (root + "/qor_settings.txt").c_str(), 1);
        Test_MenuTextResetAll();
    }
    void TearDown() override {
        unsetenv("QOR_DATA");
        unsetenv("QOR_MENU_LANG");
        unsetenv("QOR_SETTINGS");
        Test_MenuTextResetAll();
    }
    Built Make(const std::string &folder) {
        char msg[240] = "";
        const int r = MenuLabels_Make(data.c_str(), folder.c_str(), 1, msg, sizeof msg);
        return {r, msg};
    }
};

// The whole set: every group gives rows, the list reads back, the companions are written.
TEST_F(MenuLabelsMakeTest, SyntheticDiscGivesEveryGroupAndAListThatReadsBack) {
    const lbfix::Disc disc = lbfix::MakeDisc(Dv());
    lbfix::WriteDisc(disc, data, text);
    const Built b = Make(text);
    ASSERT_EQ(b.result, MENU_LABELS_MADE) << b.msg;

    const std::string tsv = Read(text + "/labels.tsv");
    ASSERT_EQ(tsv.rfind("# QOR menu text v13:", 0), 0u);
    std::set<std::string> groups;
    int rows = 0;
    std::istringstream lines(tsv);
    std::string line;
    MenuLabel infinity{};
    unsigned long long mainHash[2] = {};
    while (std::getline(lines, line)) {
        if (line[0] == '#') continue;
        MenuLabel rec{};
        char id[kLabelIdBytes];
        ASSERT_EQ(MenuLabels_ParseLine(line.data(), line.size(), &rec, id), 1) << line;
        EXPECT_NE(rec.quick, 0u) << id;
        groups.insert(std::string(id).substr(0, strcspn(id, "/")));
        if (strcmp(id, "timer-white/0/10") == 0) infinity = rec;
        if (strcmp(id, "main-6/0/0") == 0) mainHash[0] = rec.hash;
        if (strcmp(id, "main-6/1/0") == 0) mainHash[1] = rec.hash;
        rows++;
    }
    EXPECT_EQ(b.msg, std::to_string(rows) + " labels");
    EXPECT_EQ(groups.size(), static_cast<size_t>(kMlGroupCount));
    // The infinity cell: 64 x 32 at (64, 64), its baseline below the band.
    EXPECT_EQ(infinity.baseline, 38);
    EXPECT_EQ(infinity.cap, 53);
    EXPECT_EQ(infinity.x, 64);
    EXPECT_EQ(infinity.rowWidth, 64);

    // The added main-menu item is drawn into the strip's second texture (a new digest); the first
    // keeps the disc's.
    const std::vector<mlfix::Texture> &mainTex = disc.parts.at({449, 2, 6, -1});
    for (int t = 0; t < 2; t++) {
        const std::vector<uint8_t> rgba = mlfix::Rgba(mainTex[static_cast<size_t>(t)]);
        EXPECT_EQ(mainHash[t] == ml_fnv(rgba.data(), rgba.size()), t == 0) << t;
    }

    // The list loads in full, the texts coming from the catalogue.
    MenuLabelTable table{};
    MenuLabels_ReadList(
        tsv.data(), tsv.size(), 0,
        [](const char *id, int, const char **t, const char **o) {
            *t = MenuTranslation_Text(id), *o = MenuTranslation_Original(id);
            return *t && *o ? 1 : 0;
        },
        &table);
    EXPECT_EQ(table.count, rows);

    const std::string styles = Read(text + "/name-styles.tsv");
    EXPECT_EQ(std::count(styles.begin(), styles.end(), '\n'), 4) << styles;
    const nlohmann::json json = nlohmann::json::parse(Read(text + "/labels.json"));
    EXPECT_EQ(json["color_styles"].size(), static_cast<size_t>(kMlStyles));
    EXPECT_EQ(json["labels"].size(), static_cast<size_t>(rows));
    EXPECT_EQ(json["color_styles"]["main-heading"]["bevel_dark"], nlohmann::json({24, 6, 3}));
    EXPECT_EQ(json["labels"][0]["font_face"], "battle");

    // A second build replaces the lists but keeps a labels.json the user edited.
    Test_WriteFile(text + "/labels.json", "{\"edited\": true}\n");
    Test_WriteFile(text + "/labels.tsv", "# older\n");
    ASSERT_EQ(Make(text).result, MENU_LABELS_MADE);
    EXPECT_EQ(Read(text + "/labels.json"), "{\"edited\": true}\n");
    EXPECT_EQ(Read(text + "/labels.tsv"), tsv);
    // Nothing of the cutter is left behind.
    for (int s = 0; s < kNfStyles; s++) EXPECT_EQ(ml_cutter()->sheet[s][0], nullptr);
}

// Builds that fail leave no current list: the reason is the message, the result tells a missing
// or other disc (1) from a failure (-1).
TEST_F(MenuLabelsMakeTest, FailedBuildsWriteNoList) {
    struct Case {
        const char *what;
        bool letterStrips, dropFile, listIsFolder;
        int result;
        const char *msg;
    };
    const Case cases[] = {
        {"strips without lettering", false, false, false, MENU_LABELS_FAILED,
         "the lettering of the menus was not recognised"},
        {"an archive missing", true, true, false, MENU_LABELS_OTHER_DISC, "is missing"},
        {"label folder not writable", true, false, true, MENU_LABELS_FAILED, "cannot be written to"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sub = root + "/" + std::to_string(&c - cases);
        data = sub + "/data";
        const std::string folder = sub + "/labels";
        lbfix::Options opt;
        opt.letterStrips = c.letterStrips;
        lbfix::WriteDisc(lbfix::MakeDisc(Dv(), opt), data, folder);
        if (c.dropFile) remove((data + "/phnqus1/00472.bin").c_str());
        // A folder where the list goes: the rename over it fails.
        if (c.listIsFolder) {
            ASSERT_EQ(mkdir((folder + "/labels.tsv").c_str(), 0755), 0);
        }
        Test_MenuTextResetAll();
        const Built b = Make(folder);
        EXPECT_EQ(b.result, c.result) << b.msg;
        EXPECT_NE(b.msg.find(c.msg), std::string::npos) << b.msg;
        struct stat st;
        EXPECT_FALSE(stat((folder + "/labels.tsv").c_str(), &st) == 0 && S_ISREG(st.st_mode));
        EXPECT_FALSE(Exists(folder + "/labels.tsv." + std::to_string(getpid()) + ".part"));
    }
}

// Measuring one band: the reference colour, the lettering threshold and the baseline rule.
TEST(MenuLabelsMeasure, BandsAreMeasuredAgainstTheirReferenceColour) {
    constexpr int W = 16, H = 8;
    const u8 kDark[3] = {10, 10, 10}, kMid[3] = {60, 60, 60}, kLight[3] = {200, 200, 200};
    struct Case {
        const char *what;
        std::vector<std::string> rows;  // '.' clear, 'd' dark, 'm' mid, 'L' light (all opaque)
        int centred;
        const u8 *outline;
        int ok, cap, baseline, margin, art;
    };
    const Case cases[] = {
        {"lettering over dark", {"dddddddd", "ddLLLLdd", "ddLddLdd", "ddLLLLdd", "ddddLddd"}, 0, nullptr, 1, 3, 4, 2, 4},
        // Dark and mid tie (12 each): the first met (dark) is the reference, so mid is lettering.
        {"tie takes the first", {"ddddddmm", "ddddddmm", "mmmmmmmm"}, 0, nullptr, 1, 3, 3, 0, 8},
        {"centred margin", {"dddd", "dLLd"}, 1, nullptr, 1, 1, 2, 8, 2},
        // The lettering in the outline colour: nothing is lighter than the reference.
        {"lettering in its outline colour", {"LLLL", "dLLd"}, 0, kLight, 0, 0, 0, 0, 0},
        {"no opaque texel", {"...."}, 0, nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> px(static_cast<size_t>(W) * H * 4, 0);
        const int rows = static_cast<int>(c.rows.size());
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < static_cast<int>(c.rows[static_cast<size_t>(y)].size()); x++) {
                const char k = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (k == '.') continue;
                u8 *p = &px[4 * (static_cast<size_t>(y) * W + x)];
                memcpy(p, k == 'd' ? kDark : k == 'm' ? kMid : kLight, 3);
                p[3] = 128;
            }
        MlRow r{};
        ASSERT_EQ(ml_row_style(px.data(), rows, W, c.centred, c.outline, &r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.cap, c.cap);
        EXPECT_EQ(r.baseline, c.baseline);
        EXPECT_EQ(r.margin, c.margin);
        EXPECT_EQ(r.art, c.art);
        EXPECT_EQ(r.center, c.centred);
    }
    // More than 256 colours is not a sheet of labels.
    std::vector<u8> many(static_cast<size_t>(300) * 4, 128);
    for (int i = 0; i < 300; i++) many[4 * static_cast<size_t>(i)] = static_cast<u8>(i), many[4 * static_cast<size_t>(i) + 1] = static_cast<u8>(i >> 8);
    MlRow r{};
    EXPECT_EQ(ml_row_style(many.data(), 1, 300, 0, nullptr, &r), 0);
}

// Every declared group has a colour style, and the quick digest samples 64 texels.
TEST(MenuLabelsMeasure, DeclaredGroupsHaveStylesAndDigestsSample) {
    int n = 0;
    const MlDecl *d = ml_decls(&n);
    ASSERT_EQ(n, kMlGroupCount);
    std::set<std::string> ids;
    for (int i = 0; i < n; i++) {
        ids.insert(d[i].id);
        EXPECT_GE(ml_group_style(d[i].id, static_cast<int>(strlen(d[i].id))), 0) << d[i].id;
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(n));
    EXPECT_EQ(ml_group_style("song-random/0/1", 11), ml_group_style("song", 4));
    EXPECT_EQ(ml_group_style("nonexistent", 11), -1);
    EXPECT_EQ(ml_quick_hash(nullptr, 0, 0), 0xcbf29ce484222325ull);
    std::vector<u8> px(64 * 4 * 2, 0);
    const u64 plain = ml_quick_hash(px.data(), 128, 1);
    px[4 * 1] = 9;  // an odd texel is never sampled from 128
    EXPECT_EQ(ml_quick_hash(px.data(), 128, 1), plain);
    px[4 * 2] = 9;
    EXPECT_NE(ml_quick_hash(px.data(), 128, 1), plain);
}
}  // namespace
