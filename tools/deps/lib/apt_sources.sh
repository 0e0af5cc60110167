#!/usr/bin/env bash
# Writes the apt source file that adds bookworm-backports (binaries) and trixie + sid (sources),
# using the URIs and key of the machine's own Debian source so no host name lives in the repo.
# Leaves the file untouched when it already says the same. Run as root by tools/install.sh.
set -euo pipefail

zarnoth_apt_sources_file=${ZARNOTH_APT_SOURCES_FILE:-/etc/apt/sources.list.d/zarnoth.sources}

# Prints "URIs: ..." and, when present, "Signed-By: ..." (continuation lines kept) of the deb822
# stanza that serves the release's main suite.
zarnoth_apt_main_fields_deb822() {
  awk -v codename="$1" '
    function flush() {
      if (is_deb && has_suite && uris != "") { printf "%s%s", uris, signed; found = 1; exit }
      is_deb = 0; has_suite = 0; uris = ""; signed = ""; field = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (field == "signed-by") signed = signed $0 "\n"; next }
    {
      name = tolower($1); sub(/:$/, "", name); field = name
      value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (name == "types") { n = split(value, t, /[ \t]+/); for (i = 1; i <= n; i++) if (t[i] == "deb") is_deb = 1 }
      else if (name == "suites") {
        n = split(value, s, /[ \t]+/); for (i = 1; i <= n; i++) if (s[i] == codename) has_suite = 1
      }
      else if (name == "uris") uris = "URIs: " value "\n"
      else if (name == "signed-by") signed = "Signed-By: " value "\n"
    }
    END { if (!found) flush() }
  ' "$2"
}

# Same from a one-line sources.list: "deb [signed-by=...] URI codename components".
zarnoth_apt_main_fields_list() {
  awk -v codename="$1" '
    /^[ \t]*deb[ \t]/ {
      opts = ""; i = 2
      if ($2 ~ /^\[/) { while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } i++ } }
      uri = $i; suite = $(i + 1)
      if (suite != codename) next
      printf "URIs: %s\n", uri
      if (match(opts, /signed-by=[^] \t]+/)) printf "Signed-By: %s\n", substr(opts, RSTART + 10, RLENGTH - 10)
      exit
    }
  ' "$2"
}

zarnoth_apt_sources() {
  local codename fields="" src
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ "$codename" != bookworm ]; then
    echo "deps: this installer is for Debian 12 (bookworm); this system says '${codename:-unknown}'" >&2
    return 1
  fi
  for src in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    [ -r "$src" ] || continue
    case "$src" in
      *.sources) fields=$(zarnoth_apt_main_fields_deb822 "$codename" "$src") ;;
      *) fields=$(zarnoth_apt_main_fields_list "$codename" "$src") ;;
    esac
    [ -n "$fields" ] && break
  done
  if [ -z "$fields" ]; then
    echo "deps: no Debian '$codename' source in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" >&2
    return 1
  fi
  local wanted
  wanted=$(printf '%s\n' "# Written by Zarnoth tools/install.sh from this machine's Debian source." "" \
    "Types: deb" "$fields" "Suites: $codename-backports" "Components: main" "" \
    "Types: deb-src" "$fields" "Suites: trixie sid" "Components: main")
  if [ -f "$zarnoth_apt_sources_file" ] && [ "$(cat "$zarnoth_apt_sources_file")" = "$wanted" ]; then
    echo "deps: apt sources $zarnoth_apt_sources_file already in place"
    return 0
  fi
  echo "deps: writing apt sources $zarnoth_apt_sources_file (backports binaries, trixie and sid sources)"
  printf '%s\n' "$wanted" >"$zarnoth_apt_sources_file.tmp"
  mv "$zarnoth_apt_sources_file.tmp" "$zarnoth_apt_sources_file"
}

zarnoth_apt_sources
