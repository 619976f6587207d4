# Sourced by the benchmark script: marks every process it starts (CORVEL_E2E_SWEEP in the
# environment) and kills whatever still carries the mark when the script exits; the temp
# folders of the run live under CORVEL_E2E_TMP, removed then too (unless CORVEL_E2E_KEEP).
CORVEL_E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/corvel-e2e.XXXXXX")
export CORVEL_E2E_TMP
CORVEL_E2E_SWEEP=$(od -An -tx8 -N8 /dev/urandom | tr -d ' \n')
export CORVEL_E2E_SWEEP
corvel_sweep() {
  local e pid
  export -n CORVEL_E2E_SWEEP
  for e in /proc/[0-9]*/environ; do
    pid=${e#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" ]] && continue
    tr '\0' '\n' 2>/dev/null <"$e" | grep -qx "CORVEL_E2E_SWEEP=$CORVEL_E2E_SWEEP" && kill -KILL "$pid" 2>/dev/null
  done
  [[ -n ${CORVEL_E2E_KEEP:-} ]] || rm -rf "$CORVEL_E2E_TMP"
}
trap corvel_sweep EXIT
