// Writes the region list "<program>.mem" after a link: the two marker lines (the addresses of the
// re-run flag and the blank counter) first, then the game layer's writable data and zeroed data,
// which the link gathers into .game_data and .game_bss (game_sections.ld).
// Usage: make_state <program>
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/exit_status.h"

namespace {
int Fail(const char *what, const char *program) {
    fprintf(stderr, "make_state: %s: %s\n", program, what);
    return ExitCode(ExitStatus::ToolFailed);
}

// The bytes are copied out rather than cast because an offset in the file need not be aligned for
// T. Testing off against the size first keeps the subtraction from wrapping: in a 100-byte file,
// offset 90 leaves 10 bytes, so a 64-byte header is refused.
template <class T>
bool At(const std::vector<char> &file, size_t off, T *out) {
    if (off > file.size() || file.size() - off < sizeof(T)) return false;
    memcpy(out, file.data() + off, sizeof(T));
    return true;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: make_state <program>\n", stderr);
        return ExitCode(ExitStatus::ToolUsage);
    }
    const char *program = argv[1];
    std::ifstream in(program, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr eh;
    if (!At(file, 0, &eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return Fail("not a 64-bit ELF program", program);
    // A program with no sections gives an empty table, which the name-section check below then
    // rejects, since any index is at or past a size of 0.
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    for (unsigned i = 0; i < eh.e_shnum; i++)
        if (!At(file, eh.e_shoff + static_cast<size_t>(i) * eh.e_shentsize, &sh[i]))
            return Fail("damaged section table", program);
    if (eh.e_shstrndx >= sh.size()) return Fail("no section names", program);
    const Elf64_Shdr &names = sh[eh.e_shstrndx];
    // Names are looked up by offset in the name section. An offset past the file gives an empty
    // string, and the length search stops at the end of the file if no terminator comes first.
    auto name = [&](const Elf64_Shdr &s) -> std::string {
        size_t off = names.sh_offset + s.sh_name;
        if (off >= file.size()) return {};
        return std::string(file.data() + off, strnlen(file.data() + off, file.size() - off));
    };
    unsigned long long resim = 0, blanks = 0;
    std::vector<std::pair<unsigned long long, unsigned long long>> regions;
    // One pass collects both the regions, kept in section table order, and the two marker
    // addresses.
    for (const Elf64_Shdr &s : sh) {
        const std::string n = name(s);
        if ((n == ".game_data" || n == ".game_bss") && s.sh_size > 0) regions.push_back({s.sh_addr, s.sh_size});
        if (s.sh_type != SHT_SYMTAB || s.sh_link >= sh.size()) continue;
        const Elf64_Shdr &str = sh[s.sh_link];
        for (size_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!At(file, s.sh_offset + off, &sym) || str.sh_offset + sym.st_name >= file.size()) continue;
            const char *symName = file.data() + str.sh_offset + sym.st_name;
            if (strcmp(symName, "gPortResim") == 0) resim = sym.st_value;
            if (strcmp(symName, "gPortVBlanks") == 0) blanks = sym.st_value;
        }
    }
    // Zero doubles as "not found", so both markers must have nonzero addresses.
    if (!resim || !blanks) return Fail("gPortResim or gPortVBlanks is not in the symbol table", program);
    if (regions.empty()) return Fail("no .game_data or .game_bss section (game_sections.ld not linked?)", program);
    const std::string out = std::string(program) + ".mem";
    // The list is built under a temporary name and renamed once complete, so a failed write does
    // not replace an earlier list.
    const std::string tmp = out + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f) return Fail("cannot write the region list", program);
    // Markers first: a reader that stops early still sees them.
    fprintf(f, "0 %llx\n1 %llx\n", resim, blanks);
    // Start and size are bare hexadecimal: a section of 0x1200 bytes at 0x4a000 becomes "4a000
    // 1200".
    for (const auto &r : regions) fprintf(f, "%llx %llx\n", r.first, r.second);
    // Buffered output may fail only at the close, so the rename runs only after the close has
    // succeeded.
    if (fclose(f) != 0 || rename(tmp.c_str(), out.c_str()) != 0) return Fail("cannot write the region list", program);
    return ExitCode(ExitStatus::Ok);
}
