// The UI text extraction's inner steps, for the extraction itself, its tests and its fuzz target:
// byte-pair unpacking, the walk over a menu archive and the catalogue writer. Other modules use
// UiText_ExtractOnStartup and UiText_EuropeanOnStartup (port/menutext/ui_text.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    kUtMaxTableLines = 16384,
    kUtMaxUnpacked = 64u << 20,
    kUtMinArchive = 12,
    kUtMaxArchive = 16u << 20,
    kUtMaxDepth = 7,
    kUtMaxIdBytes = 127,
    // Unpacked bytes one archive file's walk may make in all: a damaged file of nested packed
    // sections cannot keep the worker busy for long.
    kUtWalkBudget = 256u << 20,
};

// One line found in an archive: its id, the UTF-16 line from its mark up to and including its
// zero unit, and the number of line sections of the table it came from.
struct UtLine {
    std::string id;
    std::string text;
    uint32_t tableLines = 0;
};

// Byte-pair packed data (u32 unpacked size, u32 packed length, blocks) into `out`; false on
// anything malformed, a short or long result or data left over.
bool UiTextExtract_Unpack(const uint8_t *data, size_t size, std::vector<uint8_t> &out);

// The bytes of the line a section holds (mark to zero unit), 0 when the section is no line.
size_t UiTextExtract_LineBytes(const uint8_t *data, size_t size);

// Every line of one archive file's bytes, ids below `path` ("phnqus1/00453"), in walk order.
void UiTextExtract_Walk(const uint8_t *data, size_t size, const std::string &path, std::vector<UtLine> &out);

// A line as a JSON string literal (UTF-8; quote, backslash and units below 32 escaped).
std::string UiTextExtract_Json(const std::string &line);

// Writes the English catalogue `output` from the USA archives under `dataRoot`, through a part
// file and a hard link; the number of entries written (0: nothing written).
unsigned UiTextExtract_English(const std::string &dataRoot, const std::string &output);

// Tests: 1 while no background extraction runs (none started, or it has ended); a fresh process
// state (only while idle).
int UiTextExtract_IdleForTest();
void UiTextExtract_ResetForTest();
