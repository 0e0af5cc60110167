// Release archives for the install's tests and seeds, built in memory with libzip: members with
// their names exactly as given (no clean-up), Unix permission bits, links, other file types and
// folder entries, other compression methods and encryption, and unpacked sizes claimed without the
// bytes.
#pragma once
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace relzip {

struct Member {
    std::string name;
    std::string bytes;
    unsigned mode = 0;                    // Unix permission bits (0: the archive says nothing of them)
    bool link = false;                    // a symbolic link to `bytes`
    bool folder = false;                  // a folder entry (the name ends in a slash)
    bool stored = false;                  // not compressed
    zip_int32_t method = ZIP_CM_DEFAULT;  // another compression method (ZIP_CM_*)
    bool encrypted = false;               // AES-256 with a password
    unsigned fileType = 0;                // another Unix file type (S_IFIFO, S_IFCHR...) for its mode
};

// The archive's bytes; empty when libzip refuses a member.
inline std::string Build(const std::vector<Member> &members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) return "";
    zip_source_keep(out);
    zip_t *archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(out);
        return "";
    }
    bool ok = true;
    for (const Member &m : members) {
        zip_int64_t index;
        if (m.folder) {
            index = zip_dir_add(archive, m.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            void *copy = malloc(m.bytes.size() + 1);
            memcpy(copy, m.bytes.data(), m.bytes.size());
            zip_source_t *src = zip_source_buffer(archive, copy, m.bytes.size(), 1);
            index = src ? zip_file_add(archive, m.name.c_str(), src, ZIP_FL_ENC_RAW) : -1;
            if (index < 0 && src) zip_source_free(src);
        }
        if (index < 0) {
            ok = false;
            continue;
        }
        if (m.stored || m.method != ZIP_CM_DEFAULT)
            ok = zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), m.stored ? ZIP_CM_STORE : m.method,
                                          0) == 0 &&
                 ok;
        if (m.encrypted)
            ok = zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "release") == 0 &&
                 ok;
        // Without a mode the member says it was made elsewhere, with no Unix bits at all.
        unsigned type = m.fileType ? m.fileType : m.link ? S_IFLNK : m.folder ? S_IFDIR : S_IFREG;
        if (m.mode || m.link || m.fileType)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>((type | (m.mode ? m.mode : 0777)) << 16));
        else
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_DOS, 0);
    }
    if (ok && zip_close(archive) != 0) ok = false;
    if (!ok) {
        zip_discard(archive);
        zip_source_free(out);
        return "";
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
        bytes.resize(static_cast<size_t>(st.size));
        zip_int64_t got = zip_source_read(out, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        zip_source_close(out);
    }
    zip_source_free(out);
    return bytes;
}

// Gives member `name` of a built archive (no data descriptor, no zip64) the unpacked size `size`
// in both its local and its central header, so that a test can claim sizes it never writes. False
// when the member is not found in both.
inline bool ClaimSize(std::string &archive, const std::string &name, uint32_t size) {
    struct Header {
        const char *signature;
        size_t sizeAt, nameLengthAt, nameAt;
    };
    const Header headers[] = {{"PK\x03\x04", 22, 26, 30}, {"PK\x01\x02", 24, 28, 46}};
    int found = 0;
    for (const Header &h : headers) {
        for (size_t at = archive.find(h.signature, 0, 4); at != std::string::npos;
             at = archive.find(h.signature, at + 4, 4)) {
            if (at + h.nameAt > archive.size()) break;
            const auto *p = reinterpret_cast<const unsigned char *>(archive.data() + at);
            size_t length = p[h.nameLengthAt] | p[h.nameLengthAt + 1] << 8;
            if (at + h.nameAt + length > archive.size() || archive.compare(at + h.nameAt, length, name) != 0) continue;
            for (int i = 0; i < 4; i++) archive[at + h.sizeAt + i] = static_cast<char>(size >> (8 * i));
            found++;
            break;
        }
    }
    return found == 2;
}

}  // namespace relzip
