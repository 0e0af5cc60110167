/*
 * Builds small ISO 9660 disc images byte by byte in memory and checks which files the reader
 * lists, under which paths, offsets and sizes. A second set of images comes from the external
 * xorriso program and is opened by path, to check lookup and reading. The hand-made images flow
 * from a volume descriptor, through directories placed at chosen sectors, into a read-only memory
 * stream. Failures are checked by the exact text of the Stop exception that opening throws.
 */
#include <SDL3/SDL_iostream.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/iso.h"
#include "launcher/stop.h"
#include "support/test_support.h"

namespace {
namespace fs = std::filesystem;
using Image = std::vector<std::uint8_t>;

const char kNotIso[] =
    "This file is not a disc image (.iso). Compressed images (.chd, .cso, .gz) have to be converted to .iso first.";
const char kShort[] = "The disc image could not be read to its end. It may be incomplete.";
// Extents are counted in these sectors while lengths are in bytes, so an expected file offset is
// extent * 2048.
constexpr std::uint32_t kSector = 2048;
// The root directory's sector. It lies past the volume descriptor at sector 16, and the tests put
// file extents at 30 and above so that they do not overlap the directories.
constexpr std::uint32_t kRoot = 20;

// --- Images made by hand: a primary volume descriptor and directory records, in memory. ---

struct Rec {
    std::string name;  // raw bytes of the record's name
    // `extent` is the first sector and `length` the size in bytes; most file extents are never
    // filled, as the walk tests compare only the listing.
    std::uint32_t extent, length;
    bool dir = false;
};

// Stores the lowest byte first: 2048 (0x800) becomes 00 08 00 00. There is no range check, so `at
// + 3` must lie inside the image.
void Put32(Image &img, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; i++) img[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes one record at `at`; returns where the next one starts.
std::size_t PutRecord(Image &img, std::size_t at, const Rec &r) {
    // 33 fixed bytes plus the name, padded to an even total. "A;1" gives 33 + 3 = 36 without
    // padding; "OK;1" gives 33 + 4 + 1 = 38.
    std::size_t n = 33 + r.name.size() + (r.name.size() % 2 == 0 ? 1 : 0);
    img[at] = static_cast<std::uint8_t>(n);
    // ISO 9660 stores extent and length in both byte orders. Only the little-endian halves are
    // written here; the big-endian copies stay zero.
    Put32(img, at + 2, r.extent);
    Put32(img, at + 10, r.length);
    // Bit 1 marks a directory. The multi-extent bit is not set by any test here, so split files
    // are recognisable only by their repeated name.
    img[at + 25] = r.dir ? 2 : 0;
    img[at + 32] = static_cast<std::uint8_t>(r.name.size());
    memcpy(&img[at + 33], r.name.data(), r.name.size());
    return at + n;
}

// A directory at `sector`: its own and parent records, then `recs`; returns its data length.
std::uint32_t PutDir(Image &img, std::uint32_t sector, const std::vector<Rec> &recs, std::uint32_t length = kSector) {
    std::size_t at = sector * kSector;
    // The names are the single bytes 0 and 1. The explicit count is needed because a plain "\0"
    // literal would make an empty string. The two records take 34 bytes each, so `recs` start at
    // offset 68.
    at = PutRecord(img, at, {std::string(1, '\0'), sector, length, true});
    at = PutRecord(img, at, {std::string(1, '\1'), kRoot, kSector, true});
    for (const Rec &r : recs) at = PutRecord(img, at, r);
    return length;
}

// The image is zero-filled, so everything not written afterwards reads as padding. `rootLength`
// goes into the descriptor only; a test with another length has to pass the same value to PutDir
// for the two to agree.
Image NewImage(std::uint32_t rootLength = kSector, std::uint32_t sectors = 64) {
    Image img(sectors * kSector);
    std::uint8_t *pvd = &img[16 * kSector];
    pvd[0] = 1;
    memcpy(pvd + 1, "CD001", 5);
    // The root's directory record is embedded at byte 156 of the descriptor, which puts its extent
    // at 156 + 2 and its length at 156 + 10.
    Put32(img, 16 * kSector + 158, kRoot);
    Put32(img, 16 * kSector + 166, rootLength);
    return img;
}

// The stream reads straight from the vector's memory without copying it, so `img` must outlive any
// reading through the returned Iso.
Iso OpenImage(const Image &img) { return Iso_OpenStream(SDL_IOFromConstMem(img.data(), img.size())); }

// Turns the outcome into a string that can be compared: the Stop message, or "(opened)" if nothing
// was thrown. Other exception types pass through and fail the test.
std::string OpenFailure(const std::function<Iso()> &open) {
    try {
        open();
    } catch (const Stop &e) {
        return e.what();
    }
    return "(opened)";
}

struct Listed {
    std::string path;
    std::uint64_t offset, size;
    bool operator==(const Listed &) const = default;
};
void PrintTo(const Listed &l, std::ostream *os) { *os << l.path << "@" << l.offset << "+" << l.size; }

// Keeps the order of `iso.files`, so comparing the result also checks the walk order.
std::vector<Listed> List(const Iso &iso) {
    std::vector<Listed> out;
    for (const IsoEntry &e : iso.files) out.push_back({e.path, e.offset, e.size});
    return out;
}

struct WalkCase {
    const char *name;
    std::function<Image()> make;
    std::vector<Listed> expected;
};
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

std::vector<WalkCase> WalkCases() {
    std::vector<WalkCase> cases;
    // The version after ";" goes first, then at most one trailing dot: "DOTS..;1" becomes
    // "DOTS..", then "DOTS.".
    cases.push_back({"version_and_trailing_dot",
                     [] {
                         Image img = NewImage();
                         PutDir(img, kRoot, {{"NAME.;1", 30, 5}, {"DOTS..;1", 31, 6}, {"PLAIN", 32, 7}});
                         return img;
                     },
                     {{"NAME", 30 * kSector, 5}, {"DOTS.", 31 * kSector, 6}, {"PLAIN", 32 * kSector, 7}}});
    // The first part fills sectors 30 and 31, so the second begins at 32 and the sizes add up to
    // 4096 + 100 = 4196. "big.bin" stays a separate file: another record stands between, and its
    // case differs.
    cases.push_back(
        {"consecutive_records_merged",
         [] {
             Image img = NewImage();
             PutDir(img, kRoot,
                    {{"BIG.BIN;1", 30, 4096}, {"BIG.BIN;1", 32, 100}, {"B.BIN;1", 40, 1}, {"big.bin;1", 41, 2}});
             return img;
         },
         {{"BIG.BIN", 30 * kSector, 4196}, {"B.BIN", 40 * kSector, 1}, {"big.bin", 41 * kSector, 2}}});
    // The first sector's records end at 68 + 36 = 104. The zero length byte there must send the
    // reader on to the next sector, not end the directory.
    cases.push_back({"zero_padding_continues_in_next_sector",
                     [] {
                         Image img = NewImage(2 * kSector);
                         PutDir(img, kRoot, {{"A;1", 30, 1}}, 2 * kSector);
                         PutRecord(img, (kRoot + 1) * kSector, {"B;1", 31, 2});
                         return img;
                     },
                     {{"A", 30 * kSector, 1}, {"B", 31 * kSector, 2}}});
    cases.push_back({"ninth_level_not_entered",
                     [] {
                         Image img = NewImage();
                         // Level k (root = 0) is at sector kRoot + k and holds file Fk and directory L(k+1).
                         for (std::uint32_t k = 0; k <= 9; k++)
                             PutDir(img, kRoot + k,
                                    {{"F" + std::to_string(k), 50 + k, k + 1},
                                     {"L" + std::to_string(k + 1), kRoot + k + 1, kSector, true}});
                         return img;
                     },
                     [] {
                         std::vector<Listed> out;
                         std::string prefix;
                         // Stops at 8 although the image goes on to 9: F9 lies in L9, nine levels
                         // below the root, and must be missing from the list.
                         for (std::uint32_t k = 0; k <= 8; k++) {
                             out.push_back({prefix + "F" + std::to_string(k), (50 + k) * kSector, k + 1});
                             // Extended only after the push, because Fk lies inside Lk: k = 2
                             // gives "L1/L2/F2".
                             prefix += "L" + std::to_string(k + 1) + "/";
                         }
                         return out;
                     }()});
    // A crafted image whose directories point back at the root must not recurse for ever.
    cases.push_back(
        {"directory_loop_walked_once",
         [] {
             Image img = NewImage();
             // A comes before X in the result because a directory is walked at the place of its
             // record, before the records that follow it.
             PutDir(img, kRoot, {{"A", kRoot + 1, kSector, true}, {"SELF", kRoot, kSector, true}, {"X;1", 30, 3}});
             PutDir(img, kRoot + 1, {{"Y;1", 31, 4}, {"BACK", kRoot, kSector, true}});
             return img;
         },
         {{"A/Y", 31 * kSector, 4}, {"X", 30 * kSector, 3}}});
    // Names that could lead out of the data root, or are empty, are not listed.
    cases.push_back({"unsafe_names_skipped",
                     [] {
                         Image img = NewImage();
                         // "...;1" counts as unsafe because losing its version and one dot leaves
                         // "..", and ";1" because nothing is left. The name with a NUL needs its
                         // explicit length of 5, or the literal would end after "N".
                         PutDir(img, kRoot,
                                {{"..", 30, 1},
                                 {"...;1", 30, 1},
                                 {"A/B;1", 30, 1},
                                 {"A\\B;1", 30, 1},
                                 {std::string("N\0X;1", 5), 30, 1},
                                 {";1", 30, 1},
                                 {".", 30, 1},
                                 {"..", kRoot + 1, kSector, true},
                                 {"OK;1", 31, 9}});
                         // A real directory for the ".." record to point at, so that entering it
                         // would show up as an extra file.
                         PutDir(img, kRoot + 1, {{"ESCAPED;1", 32, 1}});
                         return img;
                     },
                     {{"OK", 31 * kSector, 9}}});
    cases.push_back({"cut_off_record_ends_directory",
                     [] {
                         Image img = NewImage(0x90);
                         // The directory is 0x90 = 144 bytes long. The first file record ends at
                         // 104; the second needs 50 bytes and would end at 154, so it is dropped
                         // without an error.
                         PutDir(img, kRoot, {{"A;1", 30, 1}, {"LONGER_NAME.BIN;1", 31, 1}}, 0x90);
                         return img;
                     },
                     {{"A", 30 * kSector, 1}}});
    cases.push_back({"empty_root", [] { return NewImage(0); }, {}});
    return cases;
}

class IsoWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(IsoWalk, ListsFilesInWalkOrder) {
    // Declared before `iso` so that it is destroyed after it: the stream inside still points at
    // these bytes.
    Image img = GetParam().make();
    Iso iso = OpenImage(img);
    EXPECT_EQ(List(iso), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Images, IsoWalk, testing::ValuesIn(WalkCases()),
                         [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

// --- Images made by xorriso, as a user's disc image would be. ---

void WriteFile(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // xorriso reads the tree.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string MakeIso(const std::string &dir) {
    fs::path tree = fs::path(dir) / "tree";
    WriteFile(tree / "BIN" / "KLXP.BIN", "the overlay bytes");
    // 5003 bytes, so the file spans three sectors and its last bytes differ from the rest.
    WriteFile(tree / "MDRV_512.40", std::string(5000, 'm') + "end");
    std::string iso = dir + "/disc.iso";
    std::string cmd = "xorriso -as mkisofs -quiet -o '" + iso + "' '" + tree.string() + "' >/dev/null 2>&1";
    // A fatal ASSERT cannot be used in a function that returns a value, so after a failure here
    // the caller still gets the path.
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return iso;
}

std::string ReadEntry(const Iso &iso, const IsoEntry &e, std::uint64_t pos, std::size_t size) {
    std::string out(size, '\0');
    Iso_Read(iso, e, pos, out.data(), size);
    return out;
}

TEST(IsoImage, ListsFindsAndReadsFilesOfARealImage) {
    std::string iso = MakeIso(Test_TempDir("iso_real"));
    Iso image = Iso_Open(iso);
    std::vector<std::string> paths;
    for (const IsoEntry &e : image.files) paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"BIN/KLXP.BIN", "MDRV_512.40"}));

    const IsoEntry *main = Iso_Find(image, "mdrv_512.40");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->path, "MDRV_512.40");
    EXPECT_EQ(main->size, 5003u);
    // Bytes 4998 and 4999 are the last two "m", and 5000 to 5002 are "end".
    EXPECT_EQ(ReadEntry(image, *main, 4998, 5), "mmend");
    // Compares addresses: the result points into `image.files` and is valid only as long as that
    // vector is unchanged.
    EXPECT_EQ(Iso_Find(image, "bin/klxp.bin"), &image.files[0]);
    EXPECT_EQ(ReadEntry(image, image.files[0], 0, 17), "the overlay bytes");
    // A lookup needs the whole path; a bare file name or a mere prefix finds nothing.
    EXPECT_EQ(Iso_Find(image, "KLXP.BIN"), nullptr);
    EXPECT_EQ(Iso_Find(image, "MDRV_512.4"), nullptr);

    std::string past(2, '\0');
    // Offset 5002 is the last valid byte, so asking for two must throw and not return a short
    // read.
    EXPECT_THROW(Iso_Read(image, *main, 5002, past.data(), 2), Stop);
}

TEST(IsoImage, BadImagesFailWithTheirMessage) {
    std::string dir = Test_TempDir("iso_bad");
    std::string iso = MakeIso(dir);
    std::string gz = dir + "/disc.iso.gz";
    ASSERT_EQ(system(("gzip -c '" + iso + "' > '" + gz + "'").c_str()), 0);
    // Cut after the volume descriptors: the directories lie beyond the end.
    std::string cut = dir + "/cut.iso";
    fs::copy_file(iso, cut);
    // Keeps sectors 0 to 17, so the identifier is still found and the failure has to come from
    // reading the directories.
    fs::resize_file(cut, 18 * kSector);
    std::string missing = dir + "/none.iso";

    Image wrongId = NewImage();
    wrongId[16 * kSector + 1] = 'X';
    // 17 sectors end right after the descriptor, while the root is at sector 20.
    Image rootPastEnd = NewImage(kSector, 17);
    // The root claims almost 2 GiB in a 128 KiB image. The limit on directory data has to be
    // reported, not the short read.
    Image hugeDir = NewImage(0x7FFFFFFF);

    // The lambdas capture by reference, so the images and paths above must stay alive until the
    // loop has run them.
    struct Case {
        const char *what;
        std::function<Iso()> open;
        std::string message;
    } cases[] = {
        {"missing", [&] { return Iso_Open(missing); }, "The disc image could not be opened: " + missing},
        {"gzip", [&] { return Iso_Open(gz); }, kNotIso},
        {"truncated", [&] { return Iso_Open(cut); }, kShort},
        {"wrong identifier", [&] { return OpenImage(wrongId); }, kNotIso},
        {"too short for a descriptor", [&] { return OpenImage(Image(16 * kSector + 100)); }, kNotIso},
        {"root past the end", [&] { return OpenImage(rootPastEnd); }, kShort},
        {"huge directory", [&] { return OpenImage(hugeDir); },
         "The disc image has more files or directory data than a game disc can hold."},
    };
    for (const Case &c : cases) EXPECT_EQ(OpenFailure(c.open), c.message) << c.what;
}
}  // namespace
