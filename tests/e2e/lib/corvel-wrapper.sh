#!/usr/bin/env bash
# Stands in for the program when WebKitWebDriver launches it, so a test can read what a
# driven run printed and how it ended. Records in $CORVEL_E2E_OUT: the launch time
# (launch_time, epoch seconds), the program's stdout and stderr, its pid and its exit status.
out=${CORVEL_E2E_OUT:?}
printf '%s\n' "$EPOCHREALTIME" >"$out/launch_time"
"${CORVEL_E2E_BIN:?}" "$@" >"$out/stdout" 2>"$out/stderr" &
pid=$!
printf '%s\n' "$pid" >"$out/pid"
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT HUP
while :; do
  wait "$pid"
  status=$?
  kill -0 "$pid" 2>/dev/null || break
done
printf '%s\n' "$status" >"$out/status"
exit "$status"
