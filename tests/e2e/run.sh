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
export CORVEL_BIN=$(realpath "$bin")
cd "$(dirname "$0")"

# Everything the tests start carries this mark, so whatever survives a crashed run is found.
CORVEL_E2E_SWEEP=$(od -An -tx8 -N8 /dev/urandom | tr -d ' \n')
export CORVEL_E2E_SWEEP
sweep() {
  local e pid
  export -n CORVEL_E2E_SWEEP
  for e in /proc/[0-9]*/environ; do
    pid=${e#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" ]] && continue
    tr '\0' '\n' 2>/dev/null <"$e" | grep -qx "CORVEL_E2E_SWEEP=$CORVEL_E2E_SWEEP" && kill -KILL "$pid" 2>/dev/null
  done
}
trap sweep EXIT

reporters=(--test-reporter=spec --test-reporter-destination=stdout)
if [[ -n ${CORVEL_JUNIT:-} ]]; then
  mkdir -p "$(dirname "$CORVEL_JUNIT")"
  reporters+=(--test-reporter=junit "--test-reporter-destination=$CORVEL_JUNIT")
fi

# Files run side by side, each in its own desktop; the whole run is bounded.
timeout --kill-after=15 900 node --test --test-concurrency="${CORVEL_E2E_CONCURRENCY:-3}" "${reporters[@]}" ./*.test.mjs
