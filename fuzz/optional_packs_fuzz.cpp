// The optional packs' archive checks (launcher/texture_pack.h, launcher/roda_pack.h) on libzip in
// memory, against small tables (optional_packs_input.h). An HD texture archive that passes has
// exactly the table's files, all ".dds" in the top folder, and its total; a Portuguese archive that
// passes meets its limits and minimums, and every member written lands under "RODA/" by a safe
// relative path. A pack file's header gives the archive right after it, to the file's end. Unpacked
// members give exactly their listed size.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/pack_archive.h"
#include "launcher/paths.h"
#include "launcher/roda_pack.h"
#include "launcher/stop.h"
#include "launcher/texture_pack.h"
#include "optional_packs_input.h"
#include "port/update/update_sign.h"

namespace {
// Bounds the whole input, flag byte included, so an archive is at most 1,048,575 bytes.
constexpr size_t kMaxInput = 1u << 20;

// True only when the check throws a Stop carrying exactly `code`; a Stop with another text fails
// the target. Other exception types are not caught here, so they escape and end the run.
bool Refused(const std::function<void()> &check, const char *code) {
    try {
        check();
    } catch (const Stop &e) {
        FUZZ_CHECK(std::string(e.what()) == code, "unexpected stop '%s'", e.what());
        return true;
    }
    return false;
}

// A false return from the extraction is accepted, since passing the archive check does not promise
// that a member unpacks. Only a successful extraction is held to the listed size.
void Extract(const PackArchive &archive, const PackEntry &e) {
    std::vector<std::uint8_t> bytes;
    if (PackArchive_Extract(archive, e, bytes))
        FUZZ_CHECK(bytes.size() == e.size, "'%s' gave %zu bytes for %llu", e.name.c_str(), bytes.size(),
                   static_cast<unsigned long long>(e.size));
}

void Textures(const u8 *data, size_t size, bool extract) {
    const TexturePackTable table = optfuzz::TextureTable();
    PackArchive archive = PackArchive_OpenMemory(data, size);
    // A refusal is a valid outcome and ends the run; the properties below apply only to archives
    // the check let through.
    if (Refused([&] { TexturePack_CheckArchive(archive, table); }, "TEXTURE_PACK_INVALID")) return;
    const std::int64_t count = PackArchive_Count(archive);
    std::uint64_t files = 0, total = 0;
    for (std::int64_t i = 0; i < count; i++) {
        PackEntry e;
        FUZZ_CHECK(PackArchive_Entry(archive, static_cast<std::uint64_t>(i), &e),
                   "entry %lld unreadable after the check", static_cast<long long>(i));
        // The compared length includes the slash: with a top folder "hd", "hd/a.dds" passes while
        // "hdx/a.dds" fails. The bare folder name is accepted as well.
        FUZZ_CHECK(
            e.name == table.topFolder || e.name.compare(0, table.topFolder.size() + 1, table.topFolder + "/") == 0,
            "'%s' is outside the top folder", e.name.c_str());
        // The path check works on a copy, and the comparison afterwards demands that it left the
        // name unchanged.
        std::string again = e.name;
        FUZZ_CHECK(valid_zip_relative_path(again, e.folder) && again == e.name, "'%s' is no safe path", e.name.c_str());
        // Folder entries must pass the name checks above but add nothing to the file count or the
        // byte total.
        if (e.folder) continue;
        files++;
        total += e.size;
        if (extract) Extract(archive, e);
    }
    FUZZ_CHECK(files == table.files && total == table.totalBytes, "%llu files of %llu bytes passed",
               static_cast<unsigned long long>(files), static_cast<unsigned long long>(total));
}

void Roda(const u8 *data, size_t size, bool container, bool extract) {
    char digest[kUpdSha256HexSize];
    UpdSha256_Hex(data, size, digest);
    // The table is built from this input's own size and digest, because a fixed digest would not
    // match mutated bytes.
    const RodaPackTable table = optfuzz::RodaTable(size, digest);
    RodaSpan span{0, size};
    if (container) {
        // Caps the header length at the bytes present, so a short input is offered as a short
        // header.
        const size_t head = size < kRodaHeaderSize ? size : kRodaHeaderSize;
        if (Refused(
                [&] {
                    span = RodaPack_Container(
                        data, head, size, "pack.krvlang", [&] { return std::string(digest); }, table);
                },
                "RODA_ARCHIVE_INVALID"))
            return;
        FUZZ_CHECK(span.offset == kRodaHeaderSize && span.offset + span.length == size,
                   "the archive is at %llu+%llu of %zu", static_cast<unsigned long long>(span.offset),
                   static_cast<unsigned long long>(span.length), size);
    }
    PackArchive archive = PackArchive_OpenMemory(data + span.offset, static_cast<size_t>(span.length));
    RodaContents contents;
    if (Refused([&] { contents = RodaPack_CheckArchive(archive, table); }, "RODA_ARCHIVE_INVALID")) return;
    FUZZ_CHECK(contents.files >= table.filesMin && contents.bytes >= table.bytesMin && contents.bytes <= table.totalMax,
               "%llu files of %llu bytes passed", static_cast<unsigned long long>(contents.files),
               static_cast<unsigned long long>(contents.bytes));
    for (const PackEntry &e : contents.entries) {
        // An empty target marks a member that is not written, so it has no path to check.
        const std::string target = RodaPack_Target(e.name, e.folder);
        if (target.empty()) continue;
        std::string again = target;
        FUZZ_CHECK(target.compare(0, 5, "RODA/") == 0 && valid_zip_relative_path(again, e.folder) && again == target,
                   "'%s' is written to '%s'", e.name.c_str(), target.c_str());
        if (extract && !e.folder) Extract(archive, e);
    }
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // A lone flag byte is allowed and gives an empty archive.
    if (size < 1 || size > kMaxInput) return 0;
    const u8 flags = data[0];
    // The container bit matters only together with the Roda bit; the texture branch ignores it.
    if (flags & optfuzz::kRoda) Roda(data + 1, size - 1, flags & optfuzz::kContainer, flags & optfuzz::kExtract);
    else Textures(data + 1, size - 1, flags & optfuzz::kExtract);
    return 0;
}
