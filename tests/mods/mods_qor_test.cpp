// The qor table: colours, pictures, settings, the look and split requests of a tick.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mods_support.h"

namespace {

// args is pasted as text between the brackets of qor.rgba. value is a long long because a packed
// colour reaches 0xFFFFFFFF, which does not fit a 32-bit int.
struct RgbaCase {
    const char *args;
    long long value;
};
// Red is the highest byte and alpha the lowest. In the first case red is 0, green 255, blue 0 and
// the omitted alpha 255, giving 0x00FF00FF, which is 16711935. In the second, 300 becomes FF, -5
// becomes 00 and 127.9 becomes 7F. Infinities go to the nearer end of the range.
const RgbaCase kRgba[] = {
    {"0/0, 256, 0.5", 16711935},  // NaN red, green over the top, blue cut toward zero
    {"300, -5, 127.9", 0xFF007FFFll},
    {"", 255},                    // opaque black
    {"255, 255, 255, 255", 0xFFFFFFFFll},
    {"1, 2, 3, 1/0", 0x010203FFll},
    {"-1/0, 0, 0, -0.0", 0},
};
class ModsRgba : public ModsTest, public ::testing::WithParamInterface<RgbaCase> {};

TEST_P(ModsRgba, PacksClampedComponents) {
    // The call stands outside any hook, so it runs while the script is loaded. The match runs to
    // the end of the line, so a float result, which Lua would print with ".0", fails as well.
    Enabled("a", std::string("print('rgba', qor.rgba(") + GetParam().args + "))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: rgba " + std::to_string(GetParam().value) + "\n"), std::string::npos) << log;
}
INSTANTIATE_TEST_SUITE_P(Colours, ModsRgba, ::testing::ValuesIn(kRgba));

// The first 24 bytes of a PNG file of w x h.
std::string PngHead(unsigned w, unsigned h) {
    // The length 16 is passed because the literal contains zero bytes; without it the string would
    // end at the first of them. It covers the 8-byte signature, the 4-byte chunk length and the
    // letters IHDR.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores width and then height with the highest byte first, so 64 becomes 00 00 00 40.
    for (unsigned v : {w, h})
        for (int b = 3; b >= 0; b--) s += static_cast<char>(v >> (8 * b) & 0xFF);
    return s;
}

TEST_F(ModsTest, PicturesGetOneIdPerFileAcrossMods) {
    Write("a", PngHead(64, 32), "art/p.png");
    Write("b", PngHead(8, 8), "art/p.png");
    Write("a", "\xFF\xD8\xFF\xE0 a JPEG file, not a PNG one", "photo.jpg");
    // Asking twice for one file gives the same id. The JPEG and the missing file return nil with a
    // reason and use up no id, so the picture of mod b, which has the same relative path but is
    // another file, gets id 2.
    Enabled("a", "print('first', qor.image('art/p.png'))\nprint('again', qor.image('art/p.png'))\n"
                 "print('jpeg', qor.image('photo.jpg'))\nprint('none', qor.image('missing.png'))\nreturn {}\n");
    Enabled("b", "print('other', qor.image('art/p.png'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: first 1 64 32\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: again 1 64 32\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: jpeg nil " + mods + "/a/photo.jpg: not a PNG file\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: none nil "), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod b: other 2 8 8\n"), std::string::npos) << log;
    char path[kModsPicturePathMax];
    ASSERT_NE(Mods_ImagePath(2, path, sizeof path), nullptr);
    // The stored path is the resolved one, so the expected path is resolved too; the two could
    // differ if the test folder were reached through a symbolic link.
    EXPECT_EQ(std::string(path), std::filesystem::canonical(mods + "/b/art/p.png").string());
    EXPECT_EQ(Mods_ImagePath(3, path, sizeof path), nullptr);
    EXPECT_EQ(Mods_ImagePath(0, path, sizeof path), nullptr);

    const unsigned gen = Mods_ImageGen();
    Mods_ReloadAsk();
    Ticks();
    EXPECT_NE(Mods_ImageGen(), gen) << "a reload starts a new picture generation";
}

TEST_F(ModsTest, PictureListHolds256) {
    for (int k = 0; k < 257; k++) Write("a", PngHead(1, 1), "p" + std::to_string(k) + ".png");
    // Files p0 to p255 take ids 1 to 256, which the script asserts itself; a wrong id would stop
    // the mod and show up in Error. The 257th picture raises an error, unlike an unreadable file,
    // which gives nil and a reason.
    Enabled("a", "for k = 0, 255 do assert(qor.image('p' .. k .. '.png') == k + 1) end\n"
                 "print('full', pcall(qor.image, 'p256.png'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_EQ(Error("a"), "");
    EXPECT_NE(log.find("qor: mod a: full false "), std::string::npos) << log;
    EXPECT_NE(log.find("qor.image: more than 256 pictures"), std::string::npos) << log;
}

TEST_F(ModsTest, PicturePathsStayInTheModsFolder) {
    // The target starts like a proper PNG, so the link can be refused for where it leads but not
    // for its content.
    Test_WriteFile(dir + "/outside.png", PngHead(4, 4));
    Write("a", "return {}");
    ASSERT_EQ(symlink((dir + "/outside.png").c_str(), (mods + "/a/link.png").c_str()), 0);
    // Nothing opens the writing end of this pipe. A plain blocking open for reading would wait for
    // ever, so the loader has to turn the pipe down without waiting on it.
    ASSERT_EQ(mkfifo((mods + "/a/pipe.png").c_str(), 0644), 0);
    // The five paths are refused by their spelling and raise an error. C++ turns the doubled
    // backslash into one, so Lua sees \0 and builds a name with a zero byte inside. The link and
    // the pipe have acceptable names and fail later, with nil and a reason.
    Enabled("a", "for _, p in ipairs({'/etc/x.png', 'a/../b.png', 'a b.png', '', 'x\\0y.png'}) do\n"
                 "  local ok, e = pcall(qor.image, p)\n"
                 "  print('path', ok, e and e:find('a path in the mod', 1, true) ~= nil)\n"
                 "end\n"
                 "print('link', qor.image('link.png'))\nprint('pipe', qor.image('pipe.png'))\nreturn {}\n");
    const std::string log = Ticks();
    size_t refused = 0;
    for (size_t at = log.find("path false true\n"); at != std::string::npos; at = log.find("path false true\n", at + 1))
        refused++;
    EXPECT_EQ(refused, 5u) << log;
    EXPECT_NE(log.find("qor: mod a: link nil " + mods + "/a/link.png: outside the mod's folder\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: pipe nil " + mods + "/a/pipe.png: not a PNG file\n"), std::string::npos) << log;
}

TEST_F(ModsTest, SettingsReadAsTheirKind) {
    Enabled("a", "return { settings = {\n"
                 "  { id = 'on', type = 'toggle', default = true },\n"
                 "  { id = 'size', min = 0, max = 10, default = 2.5 },\n"
                 "  { id = 'mode', type = 'choice', choices = { 'one', 'two', 'three' } },\n"
                 "}, on_frame = function()\n"
                 "  print('values', qor.setting('on'), qor.setting('size'), qor.setting('mode'))\n"
                 "  print('missing', pcall(qor.setting, 'nope'))\n"
                 "end }\n");
    // The file counts choices from zero and Lua counts them from one, so a.mode=1 means 'two' and
    // reads as 2. The other two settings have no line here and keep their defaults, true and 2.5.
    Test_WriteFile(settings, "a=1\na.mode=1\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: values true 2.5 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("no setting \"nope\" (the table's settings list names them)"), std::string::npos) << log;
}

TEST_F(ModsTest, TheStrongestLookOfATickWins) {
    // The fields are settled one by one: rim is the larger of 40 and 70, energy the larger of 30
    // and 80. Mod b names no colour, so the one from a stands although b has the stronger rim.
    // Values are held to 0 to 100, which turns 150 into 100 and -3 into 0.
    Enabled("a", "return { on_frame = function() qor.look({ rim = 40, energy = 30, rim_color = 0x11223344 }) end }\n");
    Enabled("b", "return { on_frame = function() qor.look({ rim = 70, energy = 80, shading = 150, vivid = -3 }) end }\n");
    Ticks();
    const ModsLook &look = Mods_Look();
    EXPECT_EQ(look.rim, 70);
    EXPECT_EQ(look.energy, 80);
    EXPECT_EQ(look.shading, 100);
    EXPECT_EQ(look.vivid, 0);
    EXPECT_EQ(look.rim_color, 0x11223344u);
    // Nobody asks any more: the next tick is neutral.
    Mods_Info(Find("a"))->enabled.Set(0);
    Mods_Info(Find("b"))->enabled.Set(0);
    Ticks();
    EXPECT_EQ(Mods_Look().rim, 0);
    EXPECT_EQ(Mods_Look().rim_color, 0xFFECD6FFu);
}

TEST_F(ModsTest, ALookFieldOfTheWrongTypeRaises) {
    // The text '40' is refused although Lua arithmetic would convert it, and 1.5 is refused
    // because a colour must be a whole number. pcall catches the errors, so the script goes on and
    // prints all three.
    Enabled("a", "print('rim', pcall(qor.look, { rim = '40' }))\nprint('colour', pcall(qor.look, { rim_color = 1.5 }))\n"
                 "print('table', pcall(qor.look, 5))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: rim false "), std::string::npos) << log;
    EXPECT_NE(log.find("number expected, got string"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: colour false "), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: table false "), std::string::npos) << log;
}

struct SplitCase {
    const char *name;
    const char *first, *second;  // each mod's call in one tick
    int published;
};
// Mod a runs before mod b. The result 0 means no split, 1 a split with the default second view,
// and 2 a split with an ally. A plain true from b replaces the ally request of a, but false or nil
// is not a request and leaves an earlier one in place.
const SplitCase kSplits[] = {
    {"ally_then_default", "qor.split_screen(true, 'ally')", "qor.split_screen(true)", 1},
    {"request_then_off_keeps_it", "qor.split_screen(true, 'ally')", "qor.split_screen(false)", 2},
    {"nobody", "qor.split_screen(false)", "qor.split_screen(nil, 'target')", 0},
};
class ModsSplit : public ModsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ModsSplit, TheLastRequestOfATickStands) {
    Enabled("a", std::string("return { on_frame = function() ") + GetParam().first + " end }\n");
    Enabled("b", std::string("return { on_frame = function() ") + GetParam().second + " end }\n");
    Ticks();
    EXPECT_EQ(Mods_SplitScreen(), GetParam().published);
    EXPECT_EQ(Error("a") + Error("b"), "");
}
INSTANTIATE_TEST_SUITE_P(Requests, ModsSplit, ::testing::ValuesIn(kSplits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModsTest, ASplitWithAnUnknownSecondViewRaisesEvenWhenOff) {
    // The name of the second view is checked before the on or off value matters, so a misspelt
    // name is reported even while the split is off.
    Enabled("a", "print('bad', pcall(qor.split_screen, false, 'left'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("split_screen: second view must be target or ally"), std::string::npos) << log;
}

TEST_F(ModsTest, TheTableNamesTheModAndTheInterface) {
    // The printed line is checked at its start and at its end, which leaves the locale text
    // between them open. An unknown label gives nil and does not raise.
    Enabled("a", "print('qor', qor.api, qor.folder, qor.locale(), qor.label('no/such/label'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: qor 1 a "), std::string::npos) << log;
    EXPECT_NE(log.find(" nil\n"), std::string::npos) << log;
}

}  // namespace
