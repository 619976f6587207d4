#!/usr/bin/env bash
# Packs the program as an AppImage:
#   packaging/appimage/pack.sh                      a release build in build-appimage/
#                                                   -> build/Corvel-<version>-x86_64.AppImage
#   packaging/appimage/pack.sh --test-images [DIR]  the test build in DIR (build/) as it is:
#       its program, and the one that reports the next version (the update the test server
#       offers) -> DIR/Corvel-<version>-test-x86_64.AppImage, DIR/Corvel-<next>-test-x86_64.AppImage
#   TEST=1 packaging/appimage/pack.sh               builds the test build in build/, then the same
# Test images are packed on every test run: zstd at its fastest level packs them in a fraction
# of a second (the default level takes seconds of every core) and is read by the same
# decompressor as a release image, which keeps the default level's smaller size.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
HERE=$ROOT/packaging/appimage
TEST=${TEST:-}
VERSION=${VERSION:-}
JOBS=${JOBS:-$(nproc)}
test_dir=
if [[ ${1:-} == --test-images ]]; then
  test_dir=${2:-build}
elif [[ -n $TEST ]]; then
  test_dir=build
elif [[ $# -gt 0 ]]; then
  echo "usage: $0 [--test-images [DIR]]" >&2
  exit 2
fi
[[ -z $VERSION || -n $TEST ]] || { echo "VERSION= is for test images only (TEST=1)" >&2; exit 2; }
for tool in mksquashfs patchelf cc objdump strip python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup)" >&2; exit 2; }
done

# Times come from the last commit, so two packings of one tree give the same image.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH

cached() {  # build-folder name: a value of its CMakeCache.txt
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

runtime() {  # output file
  cc -O2 -Wall -Wextra -o "$1" "$HERE/runtime.c" $(pkg-config --cflags squashfuse_ll) \
    -Wl,-Bstatic -lsquashfuse_ll -lsquashfuse -lfuse3 -lzstd -llz4 -llzma -llzo2 -lz -Wl,-Bdynamic
  # Type 2 images carry "AI" and 2 in the ELF identification's padding.
  printf 'AI\002' | dd of="$1" bs=1 seek=8 conv=notrunc status=none
}

# pack <program> <version> <work folder> <runtime> <image> <mksquashfs compression options...>
# STRIP_DEBUG=1 drops the program copy's debug information.
pack() {
  local program=$1 version=$2 work=$3 rt=$4 out=$5
  shift 5
  local app=$work/AppDir
  rm -rf "$app"
  mkdir -p "$app/usr/bin" "$app/usr/lib" "$app/usr/share/applications" "$app/usr/share/metainfo"
  install -m 755 "$HERE/AppRun" "$app/AppRun"
  install -m 644 "$HERE/corvel.desktop" "$app/corvel.desktop"
  install -m 644 "$HERE/corvel.desktop" "$app/usr/share/applications/corvel.desktop"
  sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)/" \
    "$HERE/com.corvel.app.metainfo.xml" >"$app/usr/share/metainfo/com.corvel.app.metainfo.xml"
  install -m 644 icons/128x128@2x.png "$app/corvel.png"
  ln -s corvel.png "$app/.DirIcon"
  for pair in 32x32:32x32.png 128x128:128x128.png 256x256:128x128@2x.png 512x512:icon.png; do
    dir=$app/usr/share/icons/hicolor/${pair%%:*}/apps
    mkdir -p "$dir"
    install -m 644 "icons/${pair#*:}" "$dir/corvel.png"
  done

  local exe=$app/usr/bin/corvel
  install -m 755 "$program" "$exe"
  [[ -z ${STRIP_DEBUG:-} ]] || strip --strip-debug "$exe"
  python3 tools/mark_package_kind.py "$exe" APP
  patchelf --set-rpath '$ORIGIN/../lib' "$exe"
  # The bundled libraries, found where the loader finds them for this executable.
  local -A where
  while read -r name _ path _; do
    [[ $path == /* ]] && where[$name]=$path
  done < <(ldd "$program")
  while read -r soname _; do
    [[ -z $soname || $soname == \#* ]] && continue
    src=${where[$soname]:-}
    [[ -n $src ]] || { echo "$soname is listed in bundled-libs.txt but the program does not load it" >&2; exit 1; }
    install -m 644 "$(realpath "$src")" "$app/usr/lib/$soname"
    patchelf --set-rpath '$ORIGIN' "$app/usr/lib/$soname"
  done <"$HERE/bundled-libs.txt"
  for sym in GLIBC GLIBCXX; do
    need=$(objdump -T "$exe" | grep -o "${sym}_[0-9.]*" | sort -Vu | tail -n 1)
    echo "[appimage] usr/bin/corvel needs at most ${need:-no $sym}"
  done

  # The runtime, then the image appended to it.
  rm -f "$work/image.squashfs"
  mksquashfs "$app" "$work/image.squashfs" "$@" -root-owned -no-xattrs -noappend -quiet -no-progress
  local tmp=$out.part
  cat "$rt" "$work/image.squashfs" >"$tmp"
  chmod 755 "$tmp"
  mv -f "$tmp" "$out"
  echo "[appimage] $out ($(stat -c %s "$out") bytes)"
}

if [[ -z $test_dir ]]; then
  B=build-appimage
  generator=()
  [[ -f $B/CMakeCache.txt ]] || generator=(-G Ninja)
  cmake -S . -B "$B" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCORVEL_TEST_HOOKS=OFF \
    -DCORVEL_BUILD_TESTS=OFF "-DCORVEL_DIST_DIR=$ROOT/$B/dist" >/dev/null
  cmake --build "$B" -j"$JOBS" --target corvel
  version=$(cached "$B" CORVEL_VERSION)
  [[ -n $version ]] || { echo "no CORVEL_VERSION in $B/CMakeCache.txt" >&2; exit 1; }
  runtime "$B/runtime"
  pack "$B/src/corvel" "$version" "$B" "$B/runtime" "build/Corvel-$version-x86_64.AppImage" -comp zstd
  exit 0
fi

if [[ -n $TEST && -z ${1:-} ]]; then
  scripts/configure
  cmake --build build -j"$JOBS" --target corvel corvel-next
fi
B=$test_dir
[[ $(cached "$B" CORVEL_TEST_HOOKS) == ON ]] || { echo "$B is not a test build (scripts/configure)" >&2; exit 2; }
version=$(cached "$B" CORVEL_VERSION)
next=$(cached "$B" CORVEL_NEXT_VERSION)
[[ -n $version && -n $next ]] || { echo "no CORVEL_VERSION or CORVEL_NEXT_VERSION in $B/CMakeCache.txt" >&2; exit 1; }
# Callers that still name one of the two versions get both images.
[[ -z $VERSION || $VERSION == "$version" || $VERSION == "$next" ]] ||
  { echo "VERSION=$VERSION: the test images are $version and $next" >&2; exit 2; }
for exe in "$B/src/corvel" "$B/src/corvel-next"; do
  [[ -x $exe ]] || { echo "no $exe (cmake --build $B)" >&2; exit 2; }
done
work=$B/appimage
mkdir -p "$work/$version" "$work/$next"
runtime "$work/runtime"
export STRIP_DEBUG=1
pack "$B/src/corvel" "$version" "$work/$version" "$work/runtime" "$B/Corvel-$version-test-x86_64.AppImage" -comp zstd -Xcompression-level 1
pack "$B/src/corvel-next" "$next" "$work/$next" "$work/runtime" "$B/Corvel-$next-test-x86_64.AppImage" -comp zstd -Xcompression-level 1
