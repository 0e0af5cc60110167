// Build step: writes every shader program text to a folder, one file each, for glslc.
#include <cstdio>
#include <string>

#include "gs/backend/gs_shaders.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: shader_dump <folder>\n", stderr);
        return 2;
    }
    int n = 0;
    const GsShaderText *all = GsShaders_All(&n);
    for (int i = 0; i < n; i++) {
        std::string path = std::string(argv[1]) + "/" + all[i].name;
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fputs(all[i].text, f) < 0 || fclose(f) != 0) {
            fprintf(stderr, "shader_dump: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
