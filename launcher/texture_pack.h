// The HD texture pack: the archive "KRV-HD-Light-v1.0.zip" that the game's texture-pack reader takes
// from root + "textures/". It comes from a file or from the release in two parts, and is taken only
// when its size, SHA-256 and every member match the pack table; an archive it replaces goes to a
// backup, and the superseded older pack is removed once the new one is in place. Also the download
// of either optional pack (this archive or the Brazilian Portuguese pack) into the setup cache.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/install_sink.h"
#include "launcher/pack_archive.h"

constexpr const char kTextureArchive[] = "KRV-HD-Light-v1.0.zip";
constexpr const char kTextureTag[] = "krv-hd-textures-v1.0-light";
constexpr const char kTextureBackupFolder[] = "texture-pack-v1.0-light-originals";
constexpr int kTexturePieceCount = 2;

// The release's fixed values of the pack. They are data, like disc profiles: none is built in until
// the release's archive exists (texture_pack.cpp), and a build without them offers no texture pack.
struct TexturePackTable {
    std::uint64_t size = 0;  // the whole archive
    std::string sha256;      // of the whole archive, 64 lower-case hex digits
    // The download's parts "<archive>.001" and ".002": the archive's bytes in order.
    std::uint64_t pieceSize[kTexturePieceCount] = {};
    std::string pieceSha256[kTexturePieceCount];
    std::uint64_t files = 0;         // member files, all ".dds"
    std::uint64_t foldersMax = 0;    // folder entries besides them
    std::uint64_t fileBytesMax = 0;  // one file unpacked
    std::uint64_t totalBytes = 0;    // all files unpacked, exactly
    std::string topFolder;           // every member lies in it
    // The superseded pack in the textures folder, removed only when it is exactly this file. ""
    // names the file the game looks for (kUpdPreviousTexturePack, port/update/update.h).
    std::string legacyName;
    std::uint64_t legacySize = 0;
    std::string legacySha256;
};
// The table, or null when this build knows none.
const TexturePackTable *TexturePack_Table();
// Tests: registers a table (false, nothing kept, when a digest is not 64 lower-case hex digits, the
// parts do not add up to the archive, the top folder is not one plain name or the legacy name not
// a plain file name other than the archive's); a table of size 0 removes it.
bool TexturePack_SetTableForTest(const TexturePackTable &table);
void TexturePack_ResetForTest();

// The member checks of an opened archive: an entry count of `files` to `files + foldersMax`, every
// entry a safe path in the top folder (pack_archive.h), folders of size 0 and at most `foldersMax`,
// files ".dds" of at most `fileBytesMax`, `files` of them, `totalBytes` in all. Throws Stop
// ("TEXTURE_PACK_INVALID").
void TexturePack_CheckArchive(const PackArchive &archive, const TexturePackTable &table);

// Returns when the file at `path` (not a link) is the pack's archive: its size and SHA-256
// (reported as "@activity verify-package" and "@package 55".."65"), then its members. Throws Stop
// ("TEXTURE_PACK_INVALID", "INSTALL_CANCELLED"; "TEXTURE_PACK_UNAVAILABLE" without a table).
void validate_texture_archive(const std::string &path, const InstallSink &sink);

// Installs the archive from `source`, a file path (copied) or "@download" (fetched into the cache,
// then moved): reports the step "Texture pack", "@activity texture-copy", "@progress" lines and an
// "@ok" or "@skip" line. Nothing is written before the source passed its checks; an archive it
// replaces is moved to root + "mko/setup/" + kTextureBackupFolder and put back when the install
// fails. Throws Stop.
void install_texture_pack(const std::string &root, const std::string &source, const InstallSink &sink);

// Deletes the superseded pack in root + "textures/" when it is a plain file of exactly the table's
// size and digest ("@note Superseded HD pack removed after verifying the new installation"); any
// other file of that name stays.
void retire_legacy_texture_pack(const std::string &root, const InstallSink &sink);

// Fetches the HD archive (portuguese false: two parts, each checked, then joined; "@package" 0..27
// and 27..55) or the Brazilian Portuguese pack (0..55) into root + "mko/setup/cache/" and returns
// the cached file's path once its size and digest match; a cached file that matches is taken without
// any download. No ".part" or part file stays after a failure. Throws Stop.
std::string download_optional(const std::string &root, bool portuguese, const InstallSink &sink);
