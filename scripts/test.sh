#!/usr/bin/env bash
# Builds and runs every test: `scripts/test.sh` (release) or `scripts/test.sh debug` (sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
