#!/bin/bash
# Rewrites the replay cases' expectations (tests/replays/*/expected.json, and dump.sha256 where a
# case has one) from the current build, for when the game changes on purpose what a played
# session ends with. Read the diff of every file before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j8
BEANTOBAR_UPDATE_REPLAYS=1 ctest --preset release -R '^Sessions/Replay' --output-on-failure
git --no-pager diff --stat tests/replays
git status --short tests/replays
