#!/usr/bin/env bash
# The benchmarks: bench/run.sh <builddir>. Prints figures, never judges them.
# Needs a build with CORVEL_TEST_HOOKS=ON (the page timings go through WebKitWebDriver).
# Knobs: CORVEL_BENCH_RUNS (start-up runs, default 5), CORVEL_BENCH_IDLE (seconds before
# the memory reading, default 60), CORVEL_BENCH_ONLY (a space-separated subset of
# "startup memory bridge assets gsi switcher signin servers serverpage themes tabs messages markup list emoji members appimage", or "trace":
# where the start-up time goes, step by step). "servers", "serverpage" and "themes" also run in Chromium when
# web/e2e/.dist holds a test build; "tabs", "messages" and "emoji" run only there, "markup" and "list" there and once in the window.
set -uo pipefail
builddir=$(realpath "${1:?usage: bench/run.sh <builddir>}")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
built=$builddir/src/corvel
baseline=$builddir/bench/corvel-baseline
[[ -x $built ]] || { echo "no program at $built" >&2; exit 2; }
# The program as shipped installs its own updates: the plain executable measured is a copy
# marked as the AppImage's, so the image's figures show only the image's own cost.
mkdir -p "$builddir/bench"
corvel=$builddir/bench/corvel-app
cp "$built" "$corvel" && python3 "$repo/tools/mark_package_kind.py" "$corvel" APP || exit 2
image=${CORVEL_APPIMAGE:-}

# The baseline: cc -O2 bench/baseline/baseline.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
"$here/baseline/build.sh" "$baseline" || exit 2

# Everything started from here on is marked, and swept up when this script ends.
# shellcheck source=/dev/null
source "$here/sweep.sh"

only=${CORVEL_BENCH_ONLY:-startup memory bridge assets gsi switcher signin servers serverpage themes tabs messages markup list emoji members appimage}
bench() { timeout --kill-after=10 "$1" node "${@:2}" || echo "  (benchmark ended with status $?)"; }
# Figures taken on a busy machine are not comparable with quiet ones: say how busy it was.
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "corvel: $corvel"
echo "baseline: $baseline"
for b in $only; do
  echo
  case $b in
    startup) bench 600 "$here/startup/startup.mjs" --corvel "$corvel" --baseline "$baseline" --runs "${CORVEL_BENCH_RUNS:-5}" ;;
    trace) bench 900 "$here/startup/trace.mjs" --corvel "$corvel" --baseline "$baseline" --runs "${CORVEL_BENCH_RUNS:-5}" ;;
    memory) bench 600 "$here/startup/memory.mjs" --corvel "$corvel" --baseline "$baseline" --idle "${CORVEL_BENCH_IDLE:-60}" ;;
    bridge) bench 300 "$here/bridge/bridge.mjs" --corvel "$corvel" --baseline "$baseline" ;;
    assets) bench 300 "$here/assets/assets.mjs" --corvel "$corvel" --dist "$repo/dist" --builddir "$builddir" ;;
    gsi) bench 300 "$here/gsi/gsi.mjs" --corvel "$corvel" ;;
    switcher) bench 120 "$here/web/switcher.mjs" ;;
    signin)
      bench 300 "$here/web/signin.mjs"
      bench 300 "$here/web/signin-webkit.mjs" --corvel "$corvel"
      ;;
    servers)
      bench 600 "$here/web/permissions-webkit.mjs" --corvel "$corvel"
      if [[ -d $repo/web/e2e/.dist ]]; then bench 600 "$here/web/permissions.mjs"; else echo "server state in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    serverpage)
      bench 900 "$here/web/server-page-webkit.mjs" --corvel "$corvel"
      if [[ -d $repo/web/e2e/.dist ]]; then bench 900 "$here/web/server-page.mjs"; else echo "server page in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    themes)
      bench 600 "$here/web/themes-webkit.mjs" --corvel "$corvel"
      if [[ -d $repo/web/e2e/.dist ]]; then bench 300 "$here/web/themes.mjs"; else echo "theme switches in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    tabs)
      if [[ -d $repo/web/e2e/.dist ]]; then bench 300 "$here/web/tabs.mjs"; else echo "title-strip tabs in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    messages)
      if [[ -d $repo/web/e2e/.dist ]]; then bench 900 "$here/web/messages.mjs"; else echo "message store in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    markup)
      if [[ -d $repo/web/e2e/.dist ]]; then bench 900 "$here/web/markup.mjs" --corvel "$corvel"; else echo "message markup: n/a (no test build in web/e2e/.dist)"; fi ;;
    list)
      if [[ -d $repo/web/e2e/.dist ]]; then bench 900 "$here/web/list.mjs" --corvel "$corvel"; else echo "message list: n/a (no test build in web/e2e/.dist)"; fi ;;
    emoji)
      if [[ -d $repo/web/e2e/.dist ]]; then bench 600 "$here/web/emoji.mjs"; else echo "emoji picker in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    members)
      bench 900 "$here/web/members-webkit.mjs" --corvel "$corvel"
      if [[ -d $repo/web/e2e/.dist ]]; then bench 900 "$here/web/members.mjs"; else echo "member list in Chromium: n/a (no test build in web/e2e/.dist)"; fi ;;
    appimage)
      if [[ -x $image ]]; then
        bench 900 "$here/appimage/appimage.mjs" --corvel "$corvel" --image "$image" --runs "${CORVEL_BENCH_RUNS:-5}"
      else
        echo "  (no AppImage: set CORVEL_APPIMAGE, or run make bench, which packs one)"
      fi ;;
    *) echo "unknown benchmark $b" ;;
  esac
done
echo
echo "machine afterwards: load average $(cut -d' ' -f1-3 /proc/loadavg)"
exit 0
