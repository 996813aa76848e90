#!/bin/bash
# Redraws the gallery's reference pictures (tests/gallery/*.png) from the current build, for when
# the look changes on purpose. Look at every picture before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j8
BEANTOBAR_UPDATE_GALLERY=1 ctest --preset release -R '^Moments/Gallery\.' --output-on-failure
git status --short tests/gallery
