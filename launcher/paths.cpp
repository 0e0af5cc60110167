/*
 * Makes folder paths one component at a time and settles which names may be used. Both folder
 * makers cut their path at slashes and hand each growing prefix to MakeFolder, which throws when
 * something blocks it. unique_backup_path makes its folder that way before it looks for a free
 * name. The two string helpers at the end never touch the disk.
 */
#include "launcher/paths.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "launcher/stop.h"

namespace {
enum class Kind { kNone, kFolder, kOther };

// stat follows links, so a link to a folder counts as a folder and a dangling link as nothing
// there.
Kind KindOf(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Kind::kNone;
    return S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kOther;
}

// lstat sees the link itself, so even a dangling link makes a backup name count as taken.
bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// One folder of a path being made: there already, or created now.
void MakeFolder(const std::string &current, bool refuseLinks) {
    struct stat st;
    // A link could lead anywhere: what is written below it would leave the root.
    if (refuseLinks && lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw Stop("A link blocks the required directory " + current + ".");
    Kind kind = KindOf(current);
    if (kind == Kind::kOther) throw Stop("A file blocks the required directory " + current + ".");
    // The second KindOf accepts a folder that someone else made between the first look and mkdir.
    if (kind == Kind::kNone && mkdir(current.c_str(), 0777) != 0 && KindOf(current) != Kind::kFolder)
        throw Stop("Could not create directory " + current + ". Is the disk full or the folder read-only?");
}
}  // namespace

void ensure_directories(const std::string &path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::string current;
    std::size_t from = 0;
    if (!p.empty() && p[0] == '/') {
        current = "/";
        from = 1;
    } else if (p.size() > 2 && p[1] == ':' && p[2] == '/') {
        // For "C:/a/b" this starts at "C:" and reads on from index 3, making "C:/a" and then
        // "C:/a/b".
        current = p.substr(0, 2);
        from = 3;
    }
    while (from <= p.size()) {
        std::size_t end = p.find('/', from);
        if (end == std::string::npos) end = p.size();
        std::string part = p.substr(from, end - from);
        from = end + 1;
        // Doubled and trailing slashes give empty parts, which are skipped.
        if (part.empty()) continue;
        if (!current.empty() && current.back() != '/') current += '/';
        current += part;
        MakeFolder(current, false);
    }
}

void ensure_directories_within(const std::string &root, const std::string &relative) {
    // The root is only the starting prefix: it is neither created nor tested for being a link
    // itself.
    std::string current = root;
    std::size_t from = 0;
    while (from <= relative.size()) {
        std::size_t end = relative.find('/', from);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(from, end - from);
        from = end + 1;
        if (part.empty()) continue;
        if (!current.empty() && current.back() != '/') current += '/';
        current += part;
        MakeFolder(current, true);
    }
}

std::string unique_backup_path(const std::string &root, const std::string &name, const std::string &folder) {
    const std::string relative = "mko/setup/" + folder + "/" + name;
    std::string candidate = root + relative;
    // `name` may hold folders of its own, and they are made too. The path is joined as root +
    // relative, so `root` must end in a slash.
    ensure_directories_within(root, relative.substr(0, relative.rfind('/')));
    if (!Exists(candidate)) return candidate;
    for (int n = 1; n <= 999; n++) {
        std::string next = candidate + ".backup-" + std::to_string(n);
        if (!Exists(next)) return next;
    }
    throw Stop("Could not choose a safe backup path for " + name + ".");
}

bool valid_zip_relative_path(std::string &path, bool allowFolder) {
    if (path.empty() || path.size() > 500) return false;
    for (char &c : path) {
        if (static_cast<unsigned char>(c) < 32 || c == ':') return false;
        // The caller's string is changed in place, and may be partly changed even when the answer
        // is false.
        if (c == '\\') c = '/';
    }
    if (path[0] == '/') return false;
    // "a/b/" becomes "a/b" here; without allowFolder its last part is empty and the loop below
    // refuses it.
    if (allowFolder) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        if (path.empty()) return true;
    }
    std::size_t from = 0;
    while (true) {
        std::size_t end = path.find('/', from);
        std::string part = path.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        from = end + 1;
    }
}

std::string normalized_path(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() >= 2 && path.back() == '/') path.pop_back();
    return path;
}
