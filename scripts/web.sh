#!/usr/bin/env bash
# The game in a browser, built with Debian's emscripten:
#   bash scripts/web.sh build          build the page into build/web/dist/
#   bash scripts/web.sh serve [PORT]   build it, then serve it on 127.0.0.1 (port 8080 unless PORT)
#   bash scripts/web.sh test           build it, then play it in headless Chromium (tests/web)
#   bash scripts/web.sh bench          build it, then measure it beside the desktop window
#
# `serve` listens on $BEANTOBAR_WEB_BIND, 127.0.0.1 unless set (0.0.0.0 lets a phone on the same
# network open it). `test` and `bench` compare with the desktop build, build/release.
#
# The libraries the page links (SDL2, SDL2_ttf, FreeType, zlib, Recast/Detour, SQLite) are built
# for wasm from Debian's own source packages, the versions apt would install here, into a folder
# outside the source tree: $BEANTOBAR_WEB_CACHE, by default ~/.cache/beantobar-web. A build
# with the same versions (and the same recipe below) takes them from there.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

cache=${BEANTOBAR_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/beantobar-web}
jobs=$(nproc)
em_root=/usr/share/emscripten

step="starting"
log=""
main_shell=$BASHPID
on_error() {
    local rc=$?
    # A subshell (a step's commands run into its log) leaves the telling to the script.
    [ "$BASHPID" = "$main_shell" ] || exit "$rc"
    tell "FAILED while $step (exit $rc)"
    exit "$rc"
}
trap on_error ERR

fail() {
    tell "$*"
    exit 1
}

# The message, and the end of the log of the step that failed, when it wrote one.
tell() {
    trap - ERR
    echo "web.sh: $*" >&2
    if [ -n "$log" ] && [ -s "$log" ]; then
        echo "web.sh: the last lines of $log:" >&2
        tail -n 40 "$log" >&2
    fi
}

say() { echo "web.sh: $*"; }

usage() {
    sed -n '2,6s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

# --- emscripten -------------------------------------------------------------------------------

# Debian's emscripten keeps its config and its cache of system libraries read-only, with the
# cache frozen; it compiles offline from a writable copy of both. The copy keeps the libraries
# Debian built, so no system library is rebuilt unless a link asks for one Debian lacks.
prepare_emscripten() {
    step="preparing emscripten's config and cache in $cache/emscripten"
    [ -f "$em_root/.emscripten" ] || fail "emscripten is not installed ($em_root/.emscripten is missing); run scripts/setup.sh"
    local dir=$cache/emscripten
    local version
    version=$(dpkg-query -W -f='${Version}' emscripten)
    if [ ! -f "$dir/ready-$version" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        cp -a "$em_root/cache" "$dir/cache"
        {
            sed -e 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' "$em_root/.emscripten"
            echo
            echo "CACHE = '$dir/cache'"
        } >"$dir/config"
        touch "$dir/ready-$version"
    fi
    export EM_CONFIG=$dir/config
    # emscripten's JavaScript tools need Debian's node modules (acorn), and Debian's python.
    export NODE_PATH=/usr/share/nodejs
    export EMSDK_PYTHON=/usr/bin/python3
}

# --- the libraries ----------------------------------------------------------------------------

# The source packages built for wasm, each with the binary package whose apt candidate names
# its version (the -dev package the desktop build uses).
source_packages=(
    "zlib zlib1g-dev"
    "freetype libfreetype-dev"
    "libsdl2 libsdl2-dev"
    "libsdl2-ttf libsdl2-ttf-dev"
    "recastnavigation librecast-dev"
    "sqlite3 libsqlite3-dev"
)
# Header-only libraries, copied from the installed -dev packages: package and include folder.
header_packages=(
    "libglm-dev glm"
    "nlohmann-json3-dev nlohmann"
    "libspdlog-dev spdlog"
    "libfmt-dev fmt"
    "libstb-dev stb"
)

# "SOURCE VERSION" of the source package that apt would install the binary package from, or, when
# apt has no candidate for it, of the installed one.
source_version() {
    local binary=$1 line
    line=$(apt-cache show --no-all-versions "$binary" 2>/dev/null | awk '
        /^Package:/ { pkg = $2 }
        /^Version:/ { ver = $2 }
        /^Source:/  { src = $2; if ($3 != "") { srcver = $3; gsub(/[()]/, "", srcver) } }
        /^$/        { exit }
        END { if (ver != "") print (src != "" ? src : pkg), (srcver != "" ? srcver : ver) }')
    if [ -z "$line" ]; then
        line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary" 2>/dev/null) || true
    fi
    [ -n "$line" ] || fail "apt knows no version of $binary; run scripts/setup.sh (it runs apt-get update)"
    echo "$line"
}

# The entries apt reads here, turned into deb-src entries in a private folder, with their own
# lists: the machine's apt configuration is read, never changed.
apt_private=()
prepare_source_index() {
    step="deriving deb-src entries from the machine's apt sources"
    local dir=$cache/apt
    rm -rf "$dir/sources.list.d"
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache"
    local list parts f n=0
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    # One-line entries: "deb [options] URI suite components" becomes "deb-src ...".
    for f in "$list" "$parts"*.list; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$dir/sources.list.d/$n-$(basename "$f")"
    done
    # deb822 entries: every stanza's types become deb-src.
    for f in "$parts"*.sources; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$dir/sources.list.d/$n-$(basename "$f")"
    done
    apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/sources.list.d"
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Sandbox::User=root)
    step="updating the deb-src lists in $dir"
    log=$dir/update.log
    # A repository without sources (a vendor's) makes update fail; what matters is whether the
    # packages below can then be fetched, which `apt-get source` says loudly.
    if ! apt-get "${apt_private[@]}" update >"$log" 2>&1; then
        say "warning: apt-get update of the deb-src lists reported errors (see $log)"
    fi
}

# Downloads the source package NAME=VERSION into downloads/ (kept: apt skips what it has) and
# unpacks it with Debian's patches into DIR.
fetch_source() {
    local name=$1 version=$2 dir=$3
    step="fetching the source package $name $version"
    log=$cache/downloads/$name.log
    mkdir -p "$cache/downloads"
    if ! (cd "$cache/downloads" && apt-get "${apt_private[@]}" source --download-only "$name=$version") >"$log" 2>&1; then
        fail "cannot fetch the source package $name $version, the version apt would install here" \
            "(when apt's lists are old, apt-get update brings them up to date)"
    fi
    local dsc
    dsc=$cache/downloads/${name}_${version#*:}.dsc
    [ -f "$dsc" ] || fail "apt-get source $name=$version left no $dsc (see $log)"
    step="unpacking $dsc"
    dpkg-source -x "$dsc" "$dir" >>"$log" 2>&1
}

# The CMake options every library is configured with: static, optimised, installed into the
# prefix and finding the others there.
cmake_package() {
    local name=$1 src=$2
    shift 2
    local build=$work/build-$name
    step="configuring $name for wasm"
    emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
    step="building $name for wasm"
    cmake --build "$build" -j "$jobs" >>"$log" 2>&1
    cmake --install "$build" >>"$log" 2>&1
}

build_zlib() {
    # zlib's CMake build makes a shared and a static libz.a of one name under emscripten; its
    # own configure script builds the static one alone.
    step="building zlib for wasm"
    (cd "$1" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" install) >>"$log" 2>&1
}

build_freetype() {
    # Debian's FreeType sources carry no copy of zlib: compressed fonts go through the zlib built
    # above.
    cmake_package freetype "$1" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libsdl2() {
    # SDL's emscripten backend, without threads: the page plays on the browser's main thread and
    # needs no SharedArrayBuffer.
    cmake_package libsdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
        -DSDL_PTHREADS=OFF
}

build_libsdl2_ttf() {
    cmake_package libsdl2-ttf "$1" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
}

build_recastnavigation() {
    cmake_package recastnavigation "$1" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
        -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_sqlite3() {
    # Debian ships SQLite's full source tree; its amalgamation (one sqlite3.c) is generated by the
    # tree's own tools, built for this machine, and then compiled for wasm. No threads in the
    # page, and no extensions to load.
    local src=$1 build=$work/build-sqlite3
    step="generating SQLite's amalgamation"
    mkdir -p "$build"
    (cd "$build" && "$src/configure" --disable-tcl --disable-readline && make -j "$jobs" sqlite3.c) >>"$log" 2>&1
    step="building SQLite for wasm"
    (cd "$build" && emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DHAVE_USLEEP=1 \
        -c sqlite3.c -o sqlite3.o && emar rcs libsqlite3.a sqlite3.o) >>"$log" 2>&1
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$prefix/include/"
    cp "$build/libsqlite3.a" "$prefix/lib/"
}

copy_headers() {
    step="copying the header-only libraries"
    log=""
    local entry package folder
    mkdir -p "$prefix/include"
    for entry in "${header_packages[@]}"; do
        read -r package folder <<<"$entry"
        [ -d "/usr/include/$folder" ] || fail "/usr/include/$folder is missing: is $package installed? run scripts/setup.sh"
        cp -a "/usr/include/$folder" "$prefix/include/"
    done
}

# What the libraries are built by: a change to any of these builds them again.
recipe=(cmake_package build_zlib build_freetype build_libsdl2 build_libsdl2_ttf build_recastnavigation
    build_sqlite3 copy_headers)

# Builds the libraries into $prefix unless a build of the same versions and recipe is there.
prepare_libraries() {
    step="reading the library versions"
    local entry name binary version versions=()
    for entry in "${source_packages[@]}"; do
        read -r name binary <<<"$entry"
        versions+=("$(source_version "$binary")")
    done
    for entry in "${header_packages[@]}"; do
        read -r binary _ <<<"$entry"
        versions+=("$binary $(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || echo missing)")
    done
    local key
    key=$({
        echo "emscripten $(dpkg-query -W -f='${Version}' emscripten)"
        printf '%s\n' "${versions[@]}"
        declare -f "${recipe[@]}"
    } | sha256sum | cut -c1-16)
    prefix=$cache/libs/$key
    export BEANTOBAR_WEB_PREFIX=$prefix
    if [ -f "$prefix/.complete" ]; then
        say "libraries from $prefix"
        return
    fi

    local started=$SECONDS
    # The libraries build alike whatever flags the calling shell carries for the game.
    local flags
    flags=$(export -p | grep -E '^declare -x (C|CXX|CPP|LD)FLAGS=') || true
    unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
    say "building the libraries for wasm into $prefix:"
    printf '    %s\n' "${versions[@]:0:${#source_packages[@]}}"
    rm -rf "$prefix"
    work=$cache/work
    rm -rf "$work"
    mkdir -p "$work" "$prefix"
    prepare_source_index
    local i=0 began
    for entry in "${source_packages[@]}"; do
        read -r name binary <<<"$entry"
        read -r _ version <<<"${versions[$i]}"
        i=$((i + 1))
        began=$SECONDS
        fetch_source "$name" "$version" "$work/$name"
        log=$work/$name.log
        "build_${name//-/_}" "$work/$name"
        say "  $name $version: $((SECONDS - began)) s"
    done
    copy_headers
    rm -rf "$work"
    touch "$prefix/.complete"
    # Libraries of versions that no longer stand.
    local old
    for old in "$cache/libs"/*/; do
        [ "${old%/}" = "$prefix" ] || rm -rf "$old"
    done
    log=""
    eval "${flags//declare -x/declare -gx}"
    say "libraries built in $((SECONDS - started)) s"
}

# --- the game ---------------------------------------------------------------------------------

build_game() {
    step="configuring the web preset"
    log=""
    # Where CMake found each library is kept in its cache: libraries built anew elsewhere (other
    # versions, another cache folder) need the build configured from the start.
    local fresh=()
    if [ -f build/web/CMakeCache.txt ] &&
        [ "$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' build/web/CMakeCache.txt)" != "$BEANTOBAR_WEB_PREFIX" ]; then
        say "libraries other than the last build's: configuring build/web from the start"
        fresh=(--fresh)
    fi
    cmake --preset web "${fresh[@]}" >/dev/null
    step="building the game for the browser"
    cmake --build --preset web
    local f
    for f in index.html index.js index.wasm index.data; do
        [ -s "build/web/dist/$f" ] || fail "build/web/dist/$f was not made"
    done
    say "the page is in build/web/dist/:"
    find build/web/dist -type f -printf '    %10s  %P\n' | sort -k2
}

build() {
    local started=$SECONDS
    step="installing the packages the build needs"
    bash scripts/setup.sh
    # One build at a time prepares a cache folder; another waits, then finds it ready.
    mkdir -p "$cache"
    exec 9>"$cache/.lock"
    if ! flock -n 9; then
        step="waiting for another web build preparing $cache"
        say "waiting for another web build preparing $cache"
        flock 9
    fi
    prepare_emscripten
    prepare_libraries
    exec 9>&-
    build_game
    say "built in $((SECONDS - started)) s"
}

serve() {
    local port=${1:-8080}
    if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
        fail "the port must be a number from 1 to 65535, not '$port'"
    fi
    build
    local bind=${BEANTOBAR_WEB_BIND:-127.0.0.1}
    say "serving build/web/dist/ on http://$bind:$port/ (Ctrl+C stops)"
    exec /usr/bin/python3 -m http.server "$port" --bind "$bind" --directory build/web/dist
}

# The browser tests' own packages (puppeteer-core, no browser of its own), from their lock file:
# installed when missing or when the lock file changed since.
browser_packages() {
    step="installing the browser tests' packages (tests/web)"
    if [ ! -f tests/web/node_modules/.package-lock.json ] ||
        [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
        say "installing the browser tests' packages"
        log="$cache/npm.log"
        (cd tests/web && npm ci --no-audit --no-fund) >"$log" 2>&1
        log=""
    fi
}

desktop_build() {
    step="building the desktop game the browser is compared with"
    if [ ! -x build/release/beantobar ]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target beantobar
    fi
}

run_tests() {
    build
    desktop_build
    browser_packages
    step="playing the page in headless Chromium"
    node tests/web/run.mjs
}

run_bench() {
    build
    desktop_build
    browser_packages
    step="measuring the page"
    node bench/web_bench.mjs
}

case "${1:-}" in
build) [ $# -eq 1 ] || usage; build ;;
serve) [ $# -le 2 ] || usage; serve "${2:-}" ;;
test) [ $# -eq 1 ] || usage; run_tests ;;
bench) [ $# -eq 1 ] || usage; run_bench ;;
*) usage ;;
esac
