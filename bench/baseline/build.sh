#!/usr/bin/env bash
# Builds the baseline program: bench/baseline/build.sh <output path>
set -euo pipefail
out=${1:?usage: build.sh <output path>}
src=$(dirname "$0")/baseline.c
mkdir -p "$(dirname "$out")"
if [[ ! -x $out || $src -nt $out ]]; then
  # shellcheck disable=SC2046
  cc -O2 -Wall -Wextra -o "$out" "$src" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi
