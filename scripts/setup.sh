#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need, when missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libglm-dev libsqlite3-dev zlib1g-dev libspdlog-dev libfmt-dev nlohmann-json3-dev
  libstb-dev fonts-dejavu-core libgl1-mesa-dri libgles-dev libegl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librecast-dev
  clang-14 libfuzzer-14-dev
  imagemagick python3-matplotlib sox
  xvfb xauth
  time
  # The browser build (scripts/web.sh): Debian's emscripten, the tools that fetch and unpack
  # Debian's source packages and generate SQLite's amalgamation, and a browser for its tests.
  emscripten python3 dpkg-dev xz-utils bzip2 tcl gcc make
  chromium
)
# The browser tests run on node with npm. Debian's npm conflicts with a node installed from
# elsewhere, which brings its own npm: each is installed only when missing.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
