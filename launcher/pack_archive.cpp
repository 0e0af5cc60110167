#include "launcher/pack_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>

#include "launcher/paths.h"

namespace {
// Archive records are read with every consistency check libzip has: these come from outside.
constexpr int kOpenFlags = ZIP_RDONLY | ZIP_CHECKCONS;

PackArchive Open(zip_source_t *source, zip_error_t *error) {
    PackArchive archive;
    if (!source) return archive;
    archive.zip.reset(zip_open_from_source(source, kOpenFlags, error));
    if (!archive.zip) zip_source_free(source);
    return archive;
}
}  // namespace

void PackArchive::Close::operator()(zip_t *archive) const { zip_discard(archive); }

PackArchive PackArchive_OpenFd(int fd, std::uint64_t offset, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(INT64_MAX) || offset > static_cast<std::uint64_t>(INT64_MAX) - length)
        return {};
    int own = dup(fd);
    FILE *file = own < 0 ? nullptr : fdopen(own, "rb");
    if (!file) {
        if (own >= 0) close(own);
        return {};
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the stream from here, also when it cannot be made.
    zip_source_t *source = zip_source_filep_create(file, offset, static_cast<zip_int64_t>(length), &error);
    if (!source) fclose(file);
    PackArchive archive = Open(source, &error);
    zip_error_fini(&error);
    return archive;
}

PackArchive PackArchive_OpenMemory(const void *data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    PackArchive archive = Open(zip_source_buffer_create(data, size, 0, &error), &error);
    zip_error_fini(&error);
    return archive;
}

std::int64_t PackArchive_Count(const PackArchive &archive) {
    return archive ? zip_get_num_entries(archive.zip.get(), 0) : -1;
}

bool PackArchive_Entry(const PackArchive &archive, std::uint64_t index, PackEntry *out) {
    zip_t *za = archive.zip.get();
    zip_stat_t st;
    zip_stat_init(&st);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (!za || zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & kNeeded) != kNeeded || !st.name)
        return false;
    std::string name = st.name;
    if (name.empty() || name.size() > kPackNameMax) return false;
    const char last = name.back();
    const bool folder = last == '/' || last == '\\';
    if (!valid_zip_relative_path(name, folder)) return false;
    if (st.encryption_method != ZIP_EM_NONE || !zip_compression_method_supported(st.comp_method, 0)) return false;
    if (folder && st.size != 0) return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0) return false;
    // Made on a Unix system: the upper half is the file's mode. Only plain files and folders are
    // unpacked; a link, device or pipe could reach outside the folder or block a reader.
    const unsigned type = (attributes >> 16) & S_IFMT;
    if (system == ZIP_OPSYS_UNIX && type != 0 && type != (folder ? S_IFDIR : S_IFREG)) return false;
    out->index = index;
    out->name = std::move(name);
    out->folder = folder;
    out->size = st.size;
    return true;
}

bool PackArchive_Extract(const PackArchive &archive, const PackEntry &entry, std::vector<std::uint8_t> &out) {
    zip_t *za = archive.zip.get();
    if (!za || entry.folder || entry.size >= SIZE_MAX) return false;
    zip_file_t *file = zip_fopen_index(za, entry.index, 0);
    if (!file) return false;
    // One byte more than the record says: a member that unpacks longer is caught, and the read
    // that reaches its end is the one where libzip compares the CRC-32.
    const std::size_t size = static_cast<std::size_t>(entry.size);
    out.resize(size + 1);
    std::size_t got = 0;
    bool ok = true;
    while (got <= size) {
        zip_int64_t n = zip_fread(file, out.data() + got, size + 1 - got);
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (zip_fclose(file) != 0) ok = false;
    out.resize(got <= size ? got : size);
    return ok && got == size;
}
