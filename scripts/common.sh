# Shared by scripts/play and scripts/test: install what is missing, then build.
# Sourced, not run. Fast when everything is already there.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${WRIGGLE_BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libsdl2-image-dev
          libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev nlohmann-json3-dev libsqlite3-dev fonts-dejavu-core zlib1g-dev libzstd-dev python3)

# The browser build (scripts/web) adds these; the browser test adds chromium and npm.
WEB_PACKAGES=(cmake ninja-build g++ make emscripten tcl xz-utils nlohmann-json3-dev python3)
BROWSER_TEST_PACKAGES=(chromium)  # npm: installed with Node.js where missing
# The fuzz targets (scripts/fuzz) are built with clang and its libFuzzer.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# Installs PACKAGES, or the packages named.
install_packages() {
    local missing=() wanted=("${PACKAGES[@]}")
    [ $# -gt 0 ] && wanted=("$@")
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; run this as root or install sudo." >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # A fresh machine has no package lists yet.
    if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
        "${sudo[@]}" apt-get update
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build() {
    local type="${1:-Release}"
    shift || true
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
}
