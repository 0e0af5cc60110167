// The shader program texts: valid GLSL 4.50 for the SDL GPU API's SPIR-V, and their translation
// to GLSL 3.30 for OpenGL removes exactly what OpenGL does not take.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/backend/gs_glsl.h"
#include "gs/backend/gs_shaders.h"
#include "support/test_support.h"

namespace {
// Occurrences of `name` as a whole identifier.
int Words(const std::string &text, const std::string &name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    auto ident = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int n = 0;
    // A match counts when neither neighbour can belong to an identifier: in "vUv2 vUv" the name
    // vUv counts once. The bounds tests come first, so text[at - 1] is not read at position 0.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        n += (at == 0 || !ident(text[at - 1])) && (at + name.size() >= text.size() || !ident(text[at + name.size()]));
    return n;
}

// Counts plain substrings, unlike Words, so a match inside a longer identifier counts too.
int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// One program and what its translation must look like. The text field is the address of the
// program's pointer, so the pointer is read when the test runs and not when the case is built.
struct TranslateCase {
    const char *name;
    const char *const *text;
    int vertex, clipControl;
    std::vector<std::string> kept;     // present in the result
    std::vector<std::string> removed;  // absent from the result
    // Substrings with the exact number of times each must occur, as Count finds them.
    std::vector<std::pair<std::string, int>> counts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const TranslateCase &c, std::ostream *os) { *os << c.name; }

class Translate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(Translate, RemovesWhatOpenGlDoesNotTakeAndKeepsTheRest) {
    const TranslateCase &c = GetParam();
    std::string out = GsGl_Translate(*c.text, c.vertex, c.clipControl);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: nothing may come before the version line.
    EXPECT_EQ(out.rfind("#version 330 core\n", 0), 0u) << out;
    for (const std::string &k : c.kept) EXPECT_NE(out.find(k), std::string::npos) << k << " in:\n" << out;
    for (const std::string &r : c.removed) EXPECT_EQ(out.find(r), std::string::npos) << r << " in:\n" << out;
    for (const auto &[what, n] : c.counts) EXPECT_EQ(Count(out, what), n) << what << " in:\n" << out;
}

// The main expected when clip control is missing. OpenGL then clips z to -w..w where the programs
// produce 0..w, so z becomes 2z - w: with w = 1, depth 0 maps to -1, 0.5 to 0 and 1 to 1. The y
// flip is in both variants.
const char *const kDepthRemap =
    "\nvoid main() { gs_main(); gl_Position.y = -gl_Position.y; gl_Position.z = 2.0 * "
    "gl_Position.z - gl_Position.w; }\n";
// With clip control the depth range already fits, so z is left alone.
const char *const kNoRemap = "\nvoid main() { gs_main(); gl_Position.y = -gl_Position.y; }\n";

// Kept strings that start with a newline prove that the qualifier before the declaration is gone,
// because the declaration must now begin its line. Fragment outputs and vertex inputs keep their
// locations, while the variables passed between the stages lose theirs. Only vertex programs have
// main renamed to gs_main and a new main appended, hence gs_main being absent from the fragment
// case. The effect vertex program must lose every layout qualifier, and its gl_VertexIndex becomes
// OpenGL's gl_VertexID.
INSTANTIATE_TEST_SUITE_P(
    Programs, Translate,
    ::testing::Values(
        TranslateCase{"GsFragment",
                      &kGsFragGlsl,
                      0,
                      1,
                      {"layout(location = 1) out vec4 outAux;", "layout(location = 0) out vec4 outColor;",
                       "\nin vec4 vColor;", "\nuniform sampler2D tex;", "\nuniform sampler2D dateTex;",
                       "\nuniform Params {", "\n#ifndef NO_FRAG_DEPTH\n\n#endif", "gl_FragDepth = depth;"},
                      {"layout(set", "layout(depth_less)", "#version 450", "layout(location = 0) in", "gs_main"},
                      {{"layout(location", 2}}},
        TranslateCase{"GsVertex",
                      &kGsVertGlsl,
                      1,
                      1,
                      {"layout(location = 0) in vec3 inPos;", "layout(location = 2) in vec3 inStq;",
                       "\nout vec4 vColor;", "void gs_main() {", kNoRemap},
                      {"layout(location = 0) out", "layout(location = 1) out"},
                      {{"void main()", 1}}},
        TranslateCase{"EffectVertexWithoutClipControl",
                      &kFxVertGlsl,
                      1,
                      0,
                      {"\nout vec2 vUv;", kDepthRemap},
                      {"gl_VertexIndex", "layout("},
                      {{"gl_VertexID", 2}, {"void gs_main()", 1}, {"gs_main();", 1}}},
        TranslateCase{"VuProgramBlock",
                      &kVu0VertGlsl,
                      1,
                      1,
                      {"\nuniform U {", "layout(location = 1) in vec4 inNormal;", "\nout vec3 vStq;"},
                      {"layout(set", "set = 1"},
                      {}},
        TranslateCase{"DepthTable",
                      &kDclutFragGlsl,
                      0,
                      1,
                      {"\nuniform sampler2D depthTex;", "\nuniform sampler2D clutTex;",
                       "layout(location = 1) out vec4 outAux;", "\nin vec2 vUv;"},
                      {"layout(set", "binding"},
                      {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every text compiles as GLSL 4.50 for Vulkan with the SPIR-V compiler the build uses.
TEST(ShaderTexts, EveryProgramCompilesToSpirV) {
    if (system("command -v glslc >/dev/null 2>&1") != 0) GTEST_SKIP() << "glslc is not installed";
    std::string dir = Test_TempDir("shader_texts");
    int n = 0;
    const GsShaderText *all = GsShaders_All(&n);
    ASSERT_EQ(n, 13);
    for (int i = 0; i < n; i++) {
        // glslc picks the shader stage from the file extension, so the program's name must end in
        // one it knows, such as .vert or .frag.
        std::string path = dir + "/" + all[i].name;
        Test_WriteFile(path, all[i].text);
        // Compiler errors go to stderr, which popen does not capture, so they are joined to
        // stdout.
        std::string cmd = "glslc -c '" + path + "' -o '" + path + ".spv' 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string log;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) log += buf;
        // The output is read to its end before pclose, so the log is complete and the compiler
        // cannot block on a full pipe.
        EXPECT_EQ(pclose(p), 0) << all[i].name << ":\n" << log;
        // The table's vertex flag must agree with the extension.
        EXPECT_EQ(all[i].vertex, std::string(all[i].name).find(".vert") != std::string::npos) << all[i].name;
    }
}
// Uniform-block members are read only through the never-true select of their #define: a branch
// on a member read directly would be compiled again per value by drivers that inline uniforms.
TEST(ShaderTexts, BlockMembersAreReadOnlyThroughTheirKeep) {
    int n = 0;
    const GsShaderText *all = GsShaders_All(&n);
    for (int i = 0; i < n; i++) {
        const std::string text = all[i].text;
        for (size_t at = text.find("uniform "); at != std::string::npos; at = text.find("uniform ", at + 1)) {
            // A block has its opening brace on the same line as the word uniform; a sampler's line
            // has none.
            size_t open = text.find('{', at), line = text.find('\n', at);
            if (open == std::string::npos || open > line) continue;  // a sampler, not a block
            size_t close = text.find("};", open);
            ASSERT_NE(close, std::string::npos) << all[i].name;
            std::string body = text.substr(open + 1, close - open - 1);
            // Walks the body line by line. A last line without a newline ends at the body's end,
            // and end + 1 then stops the loop.
            for (size_t l = 0, end; l < body.size(); l = end + 1) {
                end = body.find('\n', l);
                if (end == std::string::npos) end = body.size();
                std::string decl = body.substr(l, end - l);
                decl = decl.substr(0, decl.find(';'));  // "    vec4 name" or "    vec4 name[32]"
                size_t space = decl.find_last_of(' ');
                // Skips lines without a name, such as the empty rest of the line after the brace.
                if (space == std::string::npos || space + 1 == decl.size()) continue;
                std::string member = decl.substr(space + 1);
                // An array is searched for by its bare name: "name[32]" becomes "name".
                member = member.substr(0, member.find('['));
                // The two uses are the declaration and the macro's argument; a third would be a
                // direct read. Whole words are counted so that a longer name containing this one
                // does not add to the number.
                EXPECT_EQ(Words(text, member), 2) << all[i].name << ": " << member << " is read directly";
                // The count alone would accept one direct read and no macro, so the second use
                // must also be found inside KEEP or KEEPI.
                EXPECT_TRUE(text.find("KEEP(" + member) != std::string::npos ||
                            text.find("KEEPI(" + member) != std::string::npos)
                    << all[i].name << ": " << member;
            }
        }
    }
}
}  // namespace
