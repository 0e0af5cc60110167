/*
 * Installs the HD texture archive: it comes as a file the caller names or as a download in two
 * parts, and ends up under the root's textures folder. A registered table supplies the sizes,
 * digests and limits that the checks compare against, and without one an install stops at once.
 * install_texture_pack drives the rest: it gets the source, validates it, then keeps, moves or
 * copies it into place. The superseded pack is retired only after the new archive has passed
 * validation. Failures travel as Stop exceptions, and unfinished ".part" files are deleted on the
 * way out.
 */
#include "launcher/texture_pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "launcher/download.h"
#include "launcher/language_pack.h"
#include "launcher/pack_files.h"
#include "launcher/paths.h"
#include "launcher/roda_pack.h"
#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/stop.h"
#include "port/update/update.h"

namespace {
// The release's archive: 2,537,577,424 bytes in two parts of 1,270,000,000 and 1,267,577,424 bytes,
// 48,739 ".dds" files of at most 50,000,000 bytes and 19,814,081,152 bytes in all, at most 1,024
// folder entries, in one top folder of 61 characters; the superseded v1.07 pack is 3,690,378,076
// bytes. Until the release's archive exists no table (digests, top folder) is built in: tests
// register their own. Process lifetime; changed only by tests before an install runs.
TexturePackTable sTable;

// The text is a failure code rather than a sentence, because install_texture_pack maps it back
// with SetupFailure_Of to tell a bad archive from other stops.
std::string Invalid() { return SetupFailure_Code(SetupFailure::TexturePackInvalid); }

// Use this where a missing table must end the step; TexturePack_Table answers null instead, for
// callers that can go on without one.
const TexturePackTable &Table() {
    if (!TexturePack_Table()) throw Stop(SetupFailure_Code(SetupFailure::TexturePackUnavailable));
    return sTable;
}

// The index counts from 0 while the suffix counts from 1: part 0 is ".001" and part 1 is ".002".
std::string Piece(int k) { return std::string(kTextureArchive) + (k == 0 ? ".001" : ".002"); }

// The complete progress line of a one-file copy.
std::string Complete(std::uint64_t size) {
    return "@progress " + std::to_string(size) + " " + std::to_string(size) + " 1 1";
}
}  // namespace

// A size of zero is the mark for "no table", so a table that is registered has a nonzero size.
const TexturePackTable *TexturePack_Table() { return sTable.size ? &sTable : nullptr; }

// Registers a table only if all its fields agree; a refused one leaves the current table as it
// was. A table of size 0 clears the registration and counts as success.
bool TexturePack_SetTableForTest(const TexturePackTable &table) {
    if (table.size == 0) {
        sTable = TexturePackTable{};
        return true;
    }
    TexturePackTable t = table;
    if (t.legacyName.empty()) t.legacyName = kUpdPreviousTexturePack;
    std::string top = t.topFolder;
    // The first part is compared with the whole before the sum is, so a sum that wrapped around
    // cannot pass. The top folder must come through the path check unchanged and hold no slash,
    // because TexturePack_CheckArchive uses it as the one leading folder of the entry names.
    bool ok = PackFiles_IsDigest(t.sha256) && t.files > 0 && t.fileBytesMax > 0 &&
              valid_zip_relative_path(top, false) && top == t.topFolder && top.find('/') == std::string::npos &&
              PackFiles_PlainName(t.legacyName) && t.legacyName != kTextureArchive &&
              PackFiles_IsDigest(t.legacySha256) && t.pieceSize[0] <= t.size &&
              t.pieceSize[0] + t.pieceSize[1] == t.size;
    for (int k = 0; k < kTexturePieceCount; k++) ok = ok && t.pieceSize[k] > 0 && PackFiles_IsDigest(t.pieceSha256[k]);
    if (!ok) return false;
    sTable = t;
    return true;
}

void TexturePack_ResetForTest() { sTable = TexturePackTable{}; }

// Checks the archive's listing only, without unpacking anything: names, kinds and sizes must add
// up to exactly what the table states. The first entry that breaks a rule ends the check with
// Stop.
void TexturePack_CheckArchive(const PackArchive &archive, const TexturePackTable &t) {
    const std::int64_t count = PackArchive_Count(archive);
    // The order matters: a negative count is refused before the cast, and a count below the file
    // number before the subtraction, which would wrap. With 48,739 files and at most 1,024
    // folders, counts from 48,739 to 49,763 pass.
    if (count < 0 || static_cast<std::uint64_t>(count) < t.files ||
        static_cast<std::uint64_t>(count) - t.files > t.foldersMax)
        throw Stop(Invalid());
    // The slash keeps a sibling whose name merely starts the same from passing: for a top folder
    // "a", "a/x.dds" matches and "ab/x.dds" does not.
    const std::string inside = t.topFolder + "/";
    std::uint64_t files = 0, folders = 0, total = 0;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); i++) {
        PackEntry e;
        if (!PackArchive_Entry(archive, i, &e)) throw Stop(Invalid());
        if (e.name != t.topFolder && e.name.compare(0, inside.size(), inside) != 0) throw Stop(Invalid());
        if (e.folder) {
            if (++folders > t.foldersMax) throw Stop(Invalid());
            continue;
        }
        const std::size_t dot = e.name.rfind('.');
        std::string extension = dot == std::string::npos ? "" : e.name.substr(dot);
        // Only ASCII letters are folded, whatever the locale, so ".DDS" passes as ".dds" ('D' is
        // 68, and 68 + 32 is 'd').
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        // Comparing with the bytes still left, rather than adding first, cannot overflow: total
        // never exceeds totalBytes, so the subtraction stays at zero or above.
        if (extension != ".dds" || e.size > t.fileBytesMax || e.size > t.totalBytes - total) throw Stop(Invalid());
        total += e.size;
        files++;
    }
    if (total != t.totalBytes || files != t.files) throw Stop(Invalid());
}

// Cheap checks come first: a link, a non-regular file or a wrong size is refused before gigabytes
// are hashed. The listing is read only after the digest has matched.
void validate_texture_archive(const std::string &path, const InstallSink &sink) {
    const TexturePackTable &t = Table();
    PackFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != t.size)
        throw Stop(Invalid());
    // The digest and the members are read from the one descriptor whose size was checked.
    if (PackFiles_Digest(fd.fd, sink) != t.sha256) throw Stop(Invalid());
    PackArchive archive = PackArchive_OpenFd(fd.fd, 0, t.size);
    TexturePack_CheckArchive(archive, t);
}

// Deletes the old pack only if it is a regular file with the recorded size and digest; anything
// else under that name is left alone without a message. Callers run it once the new archive is in
// place.
void retire_legacy_texture_pack(const std::string &root, const InstallSink &sink) {
    const TexturePackTable *t = TexturePack_Table();
    if (!t) return;
    const std::string path = root + "textures/" + t->legacyName;
    PackFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != t->legacySize || PackFiles_Digest(fd.fd, sink) != t->legacySha256)
        return;
    if (unlink(path.c_str()) == 0)
        Sink_Say(sink, "@note Superseded HD pack removed after verifying the new installation");
}

// Returns the path of a verified file in the setup cache, reusing one left by an earlier run if it
// still matches. The language pack arrives as one file, the texture archive as two parts joined
// here.
std::string download_optional(const std::string &root, bool portuguese, const InstallSink &sink) {
    std::string name, digest;
    std::uint64_t size = 0;
    if (portuguese) {
        const RodaPackTable *r = RodaPack_Table();
        if (!r) throw Stop(SetupFailure_Code(SetupFailure::RodaPackUnavailable));
        name = kRodaPackFile, size = r->size, digest = r->sha256;
    } else {
        name = kTextureArchive, size = Table().size, digest = Table().sha256;
    }
    ensure_directories_within(root, "mko/setup/cache");
    const std::string cache = root + "mko/setup/cache/";
    const std::string target = cache + name;
    if (PackFiles_Matches(target, size, digest, sink)) return target;
    // A wrong file of that name is not kept beside the new one.
    unlink(target.c_str());
    Sink_Say(sink, "@activity download");
    Sink_Say(sink, "@package 0");
    if (portuguese) {
        download_public_asset(root, kLanguagePackTag, name, target, size, 0, 55, sink);
    } else {
        const TexturePackTable &t = Table();
        const std::string part = target + ".part";
        PackFd out(PackFiles_CreateFresh(part));
        if (out.fd < 0) throw Stop("Could not create the texture download. Check free disk space.");
        std::string piece;  // the downloaded part in hand, deleted however the step ends
        try {
            std::vector<std::uint8_t> buffer(kPackFilesChunk);
            const std::string incomplete = SetupFailure_Code(SetupFailure::LanguageDownloadIncomplete);
            for (int k = 0; k < kTexturePieceCount; k++) {
                Sink_CheckCancel(sink);
                if (k > 0) Sink_Say(sink, "@activity download");
                // Set before the download starts, so the handler below also removes a part that
                // was only half fetched.
                piece = cache + Piece(k);
                // Part k reports 27 x k .. 27 x k + 27 + k: 0..27, then 27..55.
                const int base = 27 * k, span = 27 + k;
                download_public_asset(root, kTextureTag, Piece(k), piece, t.pieceSize[k], base, span, sink);
                // Nothing of a part is joined before its digest matched.
                PackFd in(open(piece.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
                if (in.fd < 0) throw Stop(incomplete);
                if (PackFiles_Digest(in.fd, sink, base + span, 0) != t.pieceSha256[k])
                    throw Stop(SetupFailure_Code(SetupFailure::LanguageVerifyFailed));
                std::uint64_t done = 0;
                while (done < t.pieceSize[k]) {
                    Sink_CheckCancel(sink);
                    const std::size_t want =
                        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), t.pieceSize[k] - done));
                    const std::size_t got = PackFiles_ReadAt(in.fd, done, buffer.data(), want);
                    // A short read counts as a failure, since the part's digest has just matched
                    // at its full length.
                    if (got != want || !PackFiles_WriteAll(out.fd, buffer.data(), got)) throw Stop(incomplete);
                    done += got;
                }
                in.Close();
                // Each part goes as soon as it is joined, which limits the disk space needed. The
                // peak comes at the end of the second part: 1,270,000,000 bytes joined earlier
                // plus twice 1,267,577,424, or 3,805,154,848 bytes.
                unlink(piece.c_str());
                piece.clear();
            }
            // The close result is checked because a write error may surface only there; the final
            // name appears only after both parts are joined.
            if (!out.Close() || rename(part.c_str(), target.c_str()) != 0) throw Stop(incomplete);
        } catch (...) {
            out.Close();
            unlink(part.c_str());
            if (!piece.empty()) unlink(piece.c_str());
            throw;
        }
    }
    // The finished file is checked as a whole, whichever branch fetched it, and is deleted if it
    // does not match.
    if (PackFiles_Matches(target, size, digest, sink)) return target;
    unlink(target.c_str());
    throw Stop(SetupFailure_Code(SetupFailure::LanguageVerifyFailed));
}

// The source "@download" fetches the archive first; any other value is taken as a file path. After
// validation there are four outcomes: the source already is the destination, a valid archive is
// already there, the download is moved in, or the caller's file is copied in.
void install_texture_pack(const std::string &root, const std::string &src, const InstallSink &sink) {
    Table();  // without a table there is nothing to check the pack against
    Sink_Step(sink, SetupStep_Name(SetupStep::TexturePack));
    std::string source = src;
    const bool downloaded = source == "@download";
    if (downloaded) source = download_optional(root, false, sink);
    Sink_Say(sink, "@activity texture-copy");
    validate_texture_archive(source, sink);
    const std::string destination = root + "textures/" + kTextureArchive;
    struct stat from;
    if (lstat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) throw Stop(Invalid());
    const std::uint64_t size = static_cast<std::uint64_t>(from.st_size);
    // The folder before anything in it is looked at: a link there could lead anywhere.
    ensure_directories_within(root, "textures");

    struct stat to;
    const bool existed = lstat(destination.c_str(), &to) == 0;
    // Device and inode also catch the same file reached by another path, such as a hard link.
    // Without this test the file could be moved to the backup folder as its own predecessor.
    if (normalized_path(source) == normalized_path(destination) ||
        (existed && to.st_dev == from.st_dev && to.st_ino == from.st_ino)) {
        Sink_Say(sink, Complete(size));
        retire_legacy_texture_pack(root, sink);
        Sink_Say(sink, "@ok HD texture pack is already in textures");
        return;
    }
    if (existed) {
        // lstat does not follow links, so a symbolic link at the destination is refused here just
        // like a folder.
        if (!S_ISREG(to.st_mode)) throw Stop("A non-file already exists at the HD texture pack destination.");
        bool valid = false;
        // A different size already proves the archive is another one, so the long digest run is
        // skipped.
        if (static_cast<std::uint64_t>(to.st_size) == size) {
            try {
                validate_texture_archive(destination, sink);
                valid = true;
            } catch (const Stop &e) {
                // An archive that fails its check is replaced below; a cancel is not a verdict.
                if (SetupFailure_Of(e.what()) != SetupFailure::TexturePackInvalid) throw;
            }
        }
        if (valid) {
            Sink_Say(sink, Complete(size));
            retire_legacy_texture_pack(root, sink);
            Sink_Say(sink, "@skip KRV HD v1.0 Light is already installed");
            // The cached download is no longer needed once the installed archive has proved valid.
            if (downloaded) unlink(source.c_str());
            return;
        }
    }

    if (downloaded) {
        // The checked download is moved into place; a replaced archive goes back on failure.
        std::string backup;
        try {
            if (existed) {
                const std::string path =
                    unique_backup_path(root, std::string("textures/") + kTextureArchive, kTextureBackupFolder);
                if (rename(destination.c_str(), path.c_str()) != 0)
                    throw Stop("Could not preserve the existing HD pack.");
                // Recorded only after the rename succeeded, so the handler puts back only a file
                // that was really moved away.
                backup = path;
            }
            if (rename(source.c_str(), destination.c_str()) != 0)
                throw Stop("Could not finish installing the texture pack. Check available disk space.");
        } catch (...) {
            if (!backup.empty()) rename(backup.c_str(), destination.c_str());
            throw;
        }
        Sink_Say(sink, Complete(size));
        retire_legacy_texture_pack(root, sink);
        Sink_Say(sink, "@ok KRV HD v1.0 Light installed");
        return;
    }

    // A file named by the caller is copied beside the destination and renamed over it at the end.
    const std::string part = destination + ".part";
    PackFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    PackFd out(in.fd < 0 ? -1 : PackFiles_CreateFresh(part));
    if (out.fd < 0) {
        unlink(part.c_str());
        throw Stop("Could not open the texture pack or create its destination. Check disk space and permissions.");
    }
    std::string backup;
    try {
        std::vector<std::uint8_t> buffer(kPackFilesChunk);
        std::uint64_t copied = 0;
        std::uint64_t lastPercent = 0;
        while (copied < size) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied));
            const std::size_t got = PackFiles_ReadAt(in.fd, copied, buffer.data(), want);
            // Leaving the loop early is not yet an error report: the comparison of copied with
            // size below turns it into one.
            if (got == 0 || !PackFiles_WriteAll(out.fd, buffer.data(), got)) break;
            copied += got;
            Sink_CheckCancel(sink);
            const std::uint64_t percent = copied * 100 / size;
            // A line is sent only when the whole percent changes, so a copy reports at most 100
            // times however small the chunks are.
            if (percent != lastPercent) {
                lastPercent = percent;
                Sink_Say(sink, "@progress " + std::to_string(copied) + " " + std::to_string(size) + " 1 1");
            }
            if (got < want) break;
        }
        in.Close();
        // The data is flushed to disk before the rename, so the final name does not point at
        // contents that a power loss could still drop.
        const bool synced = fsync(out.fd) == 0;
        if (!out.Close() || !synced || copied != size)
            throw Stop("Could not copy the HD texture pack. Check available disk space.");
        if (existed) {
            const std::string path = unique_backup_path(root, kTextureArchive, kTextureBackupFolder);
            if (rename(destination.c_str(), path.c_str()) != 0)
                throw Stop("Could not preserve the existing texture pack before replacing it.");
            backup = path;
        }
        // The old archive is already in the backup folder at this point, so a failed rename must
        // bring it back before stopping.
        if (rename(part.c_str(), destination.c_str()) != 0) {
            if (!backup.empty()) rename(backup.c_str(), destination.c_str());
            throw Stop("Could not finish installing the texture pack. Check available disk space.");
        }
    } catch (...) {
        in.Close();
        out.Close();
        unlink(part.c_str());
        throw;
    }
    Sink_Say(sink, Complete(size));
    retire_legacy_texture_pack(root, sink);
    Sink_Say(sink, "@ok KRV HD v1.0 Light copied to textures");
}
