#!/usr/bin/env bash
# End-to-end tests of the real program under Xvfb: tests/e2e/run.sh <path-to-corvel>
# The program must be built with CORVEL_TEST_HOOKS=ON. Set CORVEL_JUNIT=<file> for a JUnit
# report beside the console output, CORVEL_E2E_KEEP=1 to keep the temp folders.
set -uo pipefail
bin=${1:?usage: tests/e2e/run.sh <path-to-corvel>}
[[ -x $bin ]] || { echo "not an executable: $bin" >&2; exit 2; }
for tool in Xvfb openbox dbus-run-session xdotool xprop xwininfo wmctrl WebKitWebDriver node; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup)" >&2; exit 2; }
done
CORVEL_BIN=$(realpath "$bin")
export CORVEL_BIN
[[ -n ${CORVEL_JUNIT:-} ]] && CORVEL_JUNIT=$(realpath -m "$CORVEL_JUNIT")
cd "$(dirname "$0")" || exit 2

# Everything started from here on is marked, and swept up when this script ends.
# shellcheck source=/dev/null
source ./lib/sweep.sh

reporters() {  # junit-file
  echo --test-reporter=spec --test-reporter-destination=stdout
  [[ -n $1 ]] && echo --test-reporter=junit "--test-reporter-destination=$1"
}
[[ -n ${CORVEL_JUNIT:-} ]] && mkdir -p "$(dirname "$CORVEL_JUNIT")"

# Every test build asks the same baked update server port, so the files that run one run
# alone: any program started beside them would talk to their server. The AppImage's program
# installs its own updates, and the test platform's ports are baked in the same way, so the
# files that run either run alone too.
serial=(updater.test.mjs appimage.test.mjs appimage-update.test.mjs signin.test.mjs themes.test.mjs chat-overlay-feed.test.mjs markup.test.mjs message-list.test.mjs emoji-picker.test.mjs social.test.mjs recovery-download.test.mjs settings.test.mjs servers.test.mjs games.test.mjs activity.test.mjs notifications.test.mjs update-indicator.test.mjs)
parallel=()
for f in ./*.test.mjs; do
  [[ " ${serial[*]} " == *" ${f#./} "* ]] || parallel+=("$f")
done

# The other files run side by side, each in its own desktop; each run is bounded.
status=0
# shellcheck disable=SC2046
timeout --kill-after=15 900 node --test --test-concurrency="${CORVEL_E2E_CONCURRENCY:-3}" \
  $(reporters "${CORVEL_JUNIT:-}") "${parallel[@]}" || status=1
# shellcheck disable=SC2046
timeout --kill-after=15 1500 node --test --test-concurrency=1 \
  $(reporters "${CORVEL_JUNIT:+${CORVEL_JUNIT%.xml}-serial.xml}") "${serial[@]}" || status=1
exit $status
