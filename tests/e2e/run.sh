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

reporters=(--test-reporter=spec --test-reporter-destination=stdout)
if [[ -n ${CORVEL_JUNIT:-} ]]; then
  mkdir -p "$(dirname "$CORVEL_JUNIT")"
  reporters+=(--test-reporter=junit "--test-reporter-destination=$CORVEL_JUNIT")
fi

# Files run side by side, each in its own desktop; the whole run is bounded.
timeout --kill-after=15 900 node --test --test-concurrency="${CORVEL_E2E_CONCURRENCY:-3}" "${reporters[@]}" ./*.test.mjs
