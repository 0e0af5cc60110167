#!/usr/bin/env bash
# Dear ImGui from Debian's sid source package, compiled here as a static library with the item
# hooks (IMGUI_ENABLE_TEST_ENGINE) and the SDL3, SDL GPU and OpenGL3 back ends, against the SDL 3
# in $ZARNOTH_DEPS_PREFIX. Installs include/imgui/, lib/libimgui.a and lib/cmake/imgui
# (find_package(imgui) -> imgui::imgui). Skipped when already built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps_name=imgui
. "$here/lib/common.sh"

pinned=1.92.2b
patches=()
for p in "$here"/patches/imgui/*.patch; do [ -e "$p" ] && patches+=("$p"); done

[ -f "$deps_prefix/lib/cmake/SDL3/SDL3Config.cmake" ] ||
  deps_die "SDL 3 is not in $deps_prefix: run tools/deps/sdl3.sh first"
sdl_version=$(deps_built_version sdl3)
recipe=1
key=$(deps_stamp_key "$pinned" "$recipe sdl-$sdl_version" \
      "$here/imgui/hooks_default.cpp" "$here/imgui/imguiConfig.cmake" ${patches[@]+"${patches[@]}"})
if deps_is_built "$key" && [ -f "$deps_prefix/lib/libimgui.a" ]; then
  deps_log "ImGui $(deps_built_version imgui) already in $deps_prefix"
  exit 0
fi

# Our own changes to ImGui, applied in name order. Each must apply cleanly to the fetched version.
imgui_apply_patches() {
  local src=$1 p
  for p in ${patches[@]+"${patches[@]}"}; do
    deps_log "applying $(basename "$p")"
    patch -d "$src" -p1 --forward --batch --no-backup-if-mismatch --quiet <"$p" ||
      deps_die "$(basename "$p") does not apply to ImGui $deps_src_version"
  done
}

deps_workdir
deps_fetch imgui sid "$pinned" 1.92
src=$deps_src_dir
header_version=$(sed -n 's/^#define IMGUI_VERSION *"\(.*\)"/\1/p' "$src/imgui.h")
[ "$header_version" = "$deps_src_upstream" ] ||
  deps_die "imgui.h says $header_version, the package says $deps_src_upstream"
imgui_apply_patches "$src"

sources=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp misc/cpp/imgui_stdlib.cpp
         backends/imgui_impl_sdl3.cpp backends/imgui_impl_sdlgpu3.cpp backends/imgui_impl_opengl3.cpp)
headers=(imgui.h imconfig.h imgui_internal.h imstb_rectpack.h imstb_textedit.h imstb_truetype.h misc/cpp/imgui_stdlib.h
         backends/imgui_impl_sdl3.h backends/imgui_impl_sdlgpu3.h backends/imgui_impl_opengl3.h)
cp "$here/imgui/hooks_default.cpp" "$src/zarnoth_hooks_default.cpp"
sources+=(zarnoth_hooks_default.cpp)

cxx=(c++)
command -v ccache >/dev/null && cxx=(ccache c++)
flags=(-std=c++20 -O2 -g -fPIC -DIMGUI_ENABLE_TEST_ENGINE -I"$src" -I"$src/backends" -I"$src/misc/cpp"
       -I"$deps_prefix/include")
deps_log "compiling ${#sources[@]} files with $deps_jobs jobs"
mkdir -p "$deps_work/obj"
printf '%s\n' "${sources[@]}" |
  xargs -P "$deps_jobs" -I{} sh -c 'o="$1/obj/$(basename "$2" .cpp).o"; shift 2; "$@" -c "$0" -o "$o"' \
    "$src/{}" "$deps_work" {} "${cxx[@]}" "${flags[@]}" 2>"$deps_work/build.log" ||
  { tail -30 "$deps_work/build.log" >&2; deps_die "ImGui did not compile"; }
rm -f "$deps_work/libimgui.a"
ar rcs "$deps_work/libimgui.a" "$deps_work"/obj/*.o

deps_log "installing into $deps_prefix"
rm -rf "$deps_prefix/include/imgui"
install -d "$deps_prefix/include/imgui" "$deps_prefix/lib/cmake/imgui"
for h in "${headers[@]}"; do install -m 644 "$src/$h" "$deps_prefix/include/imgui/"; done
install -m 644 "$deps_work/libimgui.a" "$deps_prefix/lib/libimgui.a"
install -m 644 "$here/imgui/imguiConfig.cmake" "$deps_prefix/lib/cmake/imgui/imguiConfig.cmake"
cat >"$deps_prefix/lib/cmake/imgui/imguiConfigVersion.cmake" <<CONFIG
# ImGui $deps_src_version; any 1.92 request is met.
set(PACKAGE_VERSION "${deps_src_upstream%%[a-z]*}")
set(PACKAGE_VERSION_COMPATIBLE FALSE)
if(PACKAGE_FIND_VERSION VERSION_LESS_EQUAL PACKAGE_VERSION AND PACKAGE_FIND_VERSION_MAJOR EQUAL 1
   AND PACKAGE_FIND_VERSION_MINOR EQUAL $(echo "$deps_src_upstream" | cut -d. -f2))
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
  set(PACKAGE_VERSION_EXACT TRUE)
endif()
CONFIG
deps_write_stamp "$key" "$deps_src_version"
deps_done "installed ImGui $deps_src_version into $deps_prefix"
