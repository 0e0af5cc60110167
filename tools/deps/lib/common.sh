# Shared by tools/deps/*.sh: logging, stamps, a work folder outside the clone and source fetching
# from Debian's signed source indices.

deps_prefix=${ZARNOTH_DEPS_PREFIX:-/opt/zarnoth-deps}
deps_stamps="$deps_prefix/share/zarnoth-deps"
deps_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
deps_name=${deps_name:?set deps_name before sourcing common.sh}

deps_log() { echo "deps: $deps_name: $*"; }
deps_done() { deps_log "$* ($SECONDS s)"; }
deps_die() { echo "deps: $deps_name: FAILED: $*" >&2; exit 1; }

# The stamp's key names what was built: pinned version, the script's recipe number (raise it when
# the build changes) and a hash of any files of ours that go into the build. The stamp is written
# only after a successful install, so an interrupted build is redone next time.
deps_stamp_key() {
  local key="$1 recipe-$2"
  [ $# -gt 2 ] && key+=" $(cat "${@:3}" | sha256sum | cut -c1-16)"
  printf '%s' "$key"
}
deps_is_built() {
  local stamp="$deps_stamps/$deps_name.stamp"
  [ -f "$stamp" ] && [ "$(sed -n 's/^key=//p' "$stamp")" = "$1" ]
}
deps_built_version() { sed -n 's/^version=//p' "$deps_stamps/$1.stamp" 2>/dev/null; }
deps_write_stamp() {
  mkdir -p "$deps_stamps"
  printf 'key=%s\nversion=%s\n' "$1" "$2" >"$deps_stamps/$deps_name.stamp.tmp"
  mv "$deps_stamps/$deps_name.stamp.tmp" "$deps_stamps/$deps_name.stamp"
}

# A fresh work folder under the temp folder, removed on exit. apt's download user must be able to
# write into it.
deps_workdir() {
  deps_work=$(mktemp -d "${TMPDIR:-/tmp}/zarnoth-deps-$deps_name.XXXXXX")
  trap 'rm -rf "$deps_work"' EXIT
  # Paths relative to the work folder let ccache reuse a build made in an earlier work folder.
  export CCACHE_BASEDIR="$deps_work" CCACHE_NOHASHDIR=1
  if id _apt >/dev/null 2>&1; then chown _apt "$deps_work" 2>/dev/null || true; fi
}

# "3.2.10+ds-1" -> "3.2.10", "1:2.0-3" -> "2.0".
deps_upstream() { local v=${1#*:}; v=${v%-*}; v=${v%%+ds*}; v=${v%%+dfsg*}; v=${v%%~ds*}; echo "$v"; }

# Versions of a source package that the deb-src indices list, newest first.
deps_indexed_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# deps_fetch PKG SUITE PINNED SERIES [--tar-only]
# Fetches the pinned upstream version when an index lists it, else SUITE's current version if it
# is of the same SERIES (said in the log), else fails. apt checks every file against the signed
# index. Sets deps_src_version (Debian version) and deps_src_dir (unpacked tree; empty with
# --tar-only, where deps_src_tar is the upstream tarball).
deps_fetch() {
  local pkg=$1 suite=$2 pinned=$3 series=$4 tar_only=${5:-} v spec="" versions
  versions=$(deps_indexed_versions "$pkg")
  if [ -z "$versions" ]; then
    deps_die "no source index lists '$pkg' (tools/install.sh adds the trixie and sid sources and updates apt)"
  fi
  for v in $versions; do
    if [ "$(deps_upstream "$v")" = "$pinned" ]; then spec="$pkg=$v"; break; fi
  done
  local args=(source -q)
  [ "$tar_only" = --tar-only ] && args+=(--tar-only)
  if [ -n "$spec" ]; then
    deps_log "fetching $spec (pinned $pinned)"
    (cd "$deps_work" && apt-get "${args[@]}" "$spec" >"$deps_work/fetch.log" 2>&1) || {
      deps_log "fetching $spec failed, trying $pkg/$suite:"; sed 's/^/    /' "$deps_work/fetch.log" | tail -5
      spec=""; }
  fi
  if [ -z "$spec" ]; then
    deps_log "pinned $pinned not available; fetching $pkg/$suite's current version"
    (cd "$deps_work" && apt-get "${args[@]}" "$pkg/$suite" >"$deps_work/fetch.log" 2>&1) || {
      sed 's/^/    /' "$deps_work/fetch.log" | tail -10 >&2
      deps_die "could not fetch the source of $pkg (neither $pinned nor $pkg/$suite) from the package archive"; }
  fi
  deps_src_dir="" deps_src_tar=""
  if [ "$tar_only" = --tar-only ]; then
    deps_src_tar=$(ls "$deps_work"/"${pkg}"_*.orig.tar.* 2>/dev/null | head -1)
    [ -n "$deps_src_tar" ] || deps_die "apt-get source fetched no $pkg tarball"
    deps_src_version=$(basename "$deps_src_tar"); deps_src_version=${deps_src_version#"${pkg}"_}
    deps_src_version=${deps_src_version%.orig.tar.*}
    [ -n "$spec" ] && deps_src_version=${spec#*=}
  else
    local dsc
    dsc=$(ls "$deps_work"/"${pkg}"_*.dsc 2>/dev/null | head -1)
    [ -n "$dsc" ] || deps_die "apt-get source fetched no $pkg .dsc"
    deps_src_version=$(sed -n 's/^Version: //p' "$dsc" | head -1)
    deps_src_dir=$(ls -d "$deps_work"/"${pkg}"-*/ 2>/dev/null | head -1)
    [ -d "$deps_src_dir" ] || deps_die "apt-get source did not unpack $pkg"
    deps_src_dir=${deps_src_dir%/}
  fi
  local up
  up=$(deps_upstream "$deps_src_version")
  if [ "$up" = "$pinned" ]; then
    deps_log "fetched $pkg $deps_src_version (pinned $pinned)"
  elif [ "${up#"$series".}" != "$up" ]; then
    deps_log "NOTE: pinned $pinned is gone from the archive; using $pkg $deps_src_version (same $series.x series)"
  else
    deps_die "fetched $pkg $deps_src_version, which is not the pinned $pinned nor of the $series.x series"
  fi
  deps_src_upstream=$up
}
