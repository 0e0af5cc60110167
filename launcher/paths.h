// The installer's path helpers: folders made step by step, backup names that never replace an
// earlier backup, and archive member paths that cannot leave their target folder.
#pragma once
#include <string>

// Creates every missing folder of `path` (backslashes read as slashes; "/" and a drive prefix
// such as "C:" are kept and never created). Throws Stop when a file is in the way or a folder
// cannot be made.
void ensure_directories(const std::string &path);
// Creates the folders of root + `relative` (slashes only) one below the other, as
// ensure_directories does, and also refuses a symbolic link among them: what a pack writes below
// them stays under the root. Throws Stop ("A link blocks the required directory <path>.").
void ensure_directories_within(const std::string &root, const std::string &relative);
// root + "mko/setup/" + folder + "/" + name, or that with ".backup-N" (N = 1..999) added, whichever
// is first free; its folder is created (no link among the folders below root). Throws Stop when all
// are taken.
std::string unique_backup_path(const std::string &root, const std::string &name, const std::string &folder);
// Whether an archive member path is a safe relative path (1..500 bytes, no control byte, colon,
// leading slash, empty, "." or ".." component). Backslashes in `path` become slashes; with
// `allowFolder`, trailing slashes are removed and "" (the top entry) is valid.
bool valid_zip_relative_path(std::string &path, bool allowFolder);
// Slashes only, without trailing slashes (a lone "/" stays).
std::string normalized_path(std::string path);
