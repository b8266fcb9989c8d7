#!/usr/bin/env bash
# Installs the build tools with apt and builds the two Windows-target libraries
# the product links (the iconv API and libxml2) into a cache outside the repo,
# beside the header-only checksum library (xxHash).
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cache="${LMR_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lmrbackup-deps}"
prefix="$cache/mingw64"
triplet=x86_64-w64-mingw32

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
          wine wine64 cmake ninja-build googletest xvfb xauth x11-apps imagemagick
          fonts-wqy-microhei dpkg-dev xz-utils nsis)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "bootstrap: installing ${missing[*]}"
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# apt-get source needs deb-src entries; derive them from the machine's own
# binary sources instead of naming any mirror here.
ensure_source_entries() {
  if apt-get source --print-uris -q libxml2 >/dev/null 2>&1; then return 0; fi
  local list=/etc/apt/sources.list.d/lmrbackup-deb-src.sources
  local tmp; tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in *lmrbackup-deb-src*) continue ;; esac
    sed -e 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" >> "$tmp"; echo >> "$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > "$tmp.list" || true
    [ -s "$tmp.list" ] && sudo_if_needed cp "$tmp.list" /etc/apt/sources.list.d/lmrbackup-deb-src.list
  fi
  [ -s "$tmp" ] && sudo_if_needed cp "$tmp" "$list"
  rm -f "$tmp" "$tmp.list"
  sudo_if_needed apt-get update -q
}

fetch_sources() {
  local work="$cache/src"
  mkdir -p "$work"
  cd "$work"
  if [ ! -d libxml2 ]; then
    apt-get source --download-only -q libxml2
    rm -rf libxml2.tmp
    dpkg-source -x libxml2_*.dsc libxml2.tmp >/dev/null
    mv libxml2.tmp libxml2
  fi
  if [ ! -f win_iconv/win_iconv.c ]; then
    apt-get source --download-only -q glib2.0
    mkdir -p win_iconv
    tar -xJf glib2.0_*.orig.tar.xz --wildcards '*/glib/win_iconv.c' -O > win_iconv/win_iconv.c.tmp
    mv win_iconv/win_iconv.c.tmp win_iconv/win_iconv.c
  fi
}

# The checksum library is header-only: take xxhash.h from Debian's development
# package into the cache's include folder (no system-wide install, which would
# put host headers on the Windows target's path).
fetch_xxhash() {
  [ -f "$prefix/include/xxhash.h" ] && return 0
  local work="$cache/src/xxhash"
  rm -rf "$work" && mkdir -p "$work" "$prefix/include"
  apt-cache show libxxhash-dev >/dev/null 2>&1 || sudo_if_needed apt-get update -q
  (cd "$work" && apt-get download -q libxxhash-dev && dpkg-deb -x libxxhash-dev_*.deb root)
  cp "$work/root/usr/include/xxhash.h" "$prefix/include/xxhash.h.tmp"
  mv "$prefix/include/xxhash.h.tmp" "$prefix/include/xxhash.h"
}

build_iconv() {
  [ -f "$prefix/lib/libiconv.a" ] && return 0
  local b="$cache/build/iconv"
  cmake -S "$here/deps/iconv" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DWIN_ICONV_SOURCE="$cache/src/win_iconv/win_iconv.c" -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$b" --target install
}

build_libxml2() {
  [ -f "$prefix/lib/libxml2.a" ] && return 0
  local b="$cache/build/libxml2"
  cmake -S "$cache/src/libxml2" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DIconv_INCLUDE_DIR="$prefix/include" -DIconv_LIBRARY="$prefix/lib/libiconv.a" \
    -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
    -DLIBXML2_WITH_ICONV=ON -DLIBXML2_WITH_THREADS=ON
  cmake --build "$b" --target install
}

install_packages
ensure_source_entries
fetch_sources
fetch_xxhash
build_iconv
build_libxml2
echo "$prefix"
