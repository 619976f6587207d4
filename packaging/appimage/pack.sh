#!/usr/bin/env bash
# Builds the program in its own build folder and packs it as an AppImage:
#   packaging/appimage/pack.sh            release build -> build/Corvel-<version>-x86_64.AppImage
#   TEST=1 packaging/appimage/pack.sh     test build    -> build/Corvel-<version>-test-x86_64.AppImage
#   TEST=1 VERSION=1.7.22 ...             a test build that reports another version
# The test build's own folder (build/) and its embedded pages are never touched; a VERSION=
# build reuses the test image's folder, so only what the version reaches is rebuilt.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
HERE=$ROOT/packaging/appimage
TEST=${TEST:-}
VERSION=${VERSION:-}
JOBS=${JOBS:-$(nproc)}
[[ -z $VERSION || -n $TEST ]] || { echo "VERSION= is for test builds only (TEST=1)" >&2; exit 2; }
for tool in mksquashfs patchelf cc objdump python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup)" >&2; exit 2; }
done

if [[ -n $TEST ]]; then
  B=build-appimage-test
  args=(-DCMAKE_BUILD_TYPE=Release -DCORVEL_BUILD_TESTS=OFF "-DCORVEL_DIST_DIR=$ROOT/$B/dist"
    "-DCORVEL_TEST_VERSION=$VERSION")
  BUILD=$B scripts/configure "${args[@]}"
else
  B=build-appimage
  generator=()
  [[ -f $B/CMakeCache.txt ]] || generator=(-G Ninja)
  cmake -S . -B "$B" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCORVEL_TEST_HOOKS=OFF \
    -DCORVEL_BUILD_TESTS=OFF "-DCORVEL_DIST_DIR=$ROOT/$B/dist" >/dev/null
fi
cmake --build "$B" -j"$JOBS" --target corvel
version=$(sed -n 's/^CORVEL_VERSION:INTERNAL=//p' "$B/CMakeCache.txt")
[[ -n $version ]] || { echo "no CORVEL_VERSION in $B/CMakeCache.txt" >&2; exit 1; }
out=build/Corvel-$version${TEST:+-test}-x86_64.AppImage

# Times come from the last commit, so two packings of one tree give the same image.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH

app=$B/AppDir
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

exe=$app/usr/bin/corvel
install -m 755 "$B/src/corvel" "$exe"
python3 tools/mark_package_kind.py "$exe" APP
patchelf --set-rpath '$ORIGIN/../lib' "$exe"
# The bundled libraries, found where the loader finds them for this executable.
declare -A where
while read -r name _ path _; do
  [[ $path == /* ]] && where[$name]=$path
done < <(ldd "$B/src/corvel")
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
rt=$B/runtime
cc -O2 -Wall -Wextra -o "$rt" "$HERE/runtime.c" $(pkg-config --cflags squashfuse_ll) \
  -Wl,-Bstatic -lsquashfuse_ll -lsquashfuse -lfuse3 -lzstd -llz4 -llzma -llzo2 -lz -Wl,-Bdynamic
# Type 2 images carry "AI" and 2 in the ELF identification's padding.
printf 'AI\002' | dd of="$rt" bs=1 seek=8 conv=notrunc status=none
rm -f "$B/image.squashfs"
mksquashfs "$app" "$B/image.squashfs" -comp zstd -root-owned -no-xattrs -noappend -quiet -no-progress
tmp=$out.part
cat "$rt" "$B/image.squashfs" >"$tmp"
chmod 755 "$tmp"
mv -f "$tmp" "$out"
echo "[appimage] $out ($(stat -c %s "$out") bytes)"
