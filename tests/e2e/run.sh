#!/usr/bin/env bash
# End-to-end tests of the real program under Xvfb: tests/e2e/run.sh <path-to-corvel> [file ...]
# The program must be built with CORVEL_TEST_HOOKS=ON. Files run several at a time, each in its
# own network namespace (tools/run_suites.mjs); CORVEL_RESULTS names where the JUnit reports go,
# CORVEL_E2E_KEEP=1 keeps the temp folders.
set -uo pipefail
bin=${1:?usage: tests/e2e/run.sh <path-to-corvel> [file ...]}
shift
here=$(dirname "$0")
exec node "$here/../../tools/run_suites.mjs" --results "${CORVEL_RESULTS:-$here/.results}" --e2e "$bin" "$@"
