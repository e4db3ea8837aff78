# Shared by run.sh and test.sh: package installation and the build.
# shellcheck shell=bash

VR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VR_JOBS=${VR_JOBS:-$(nproc 2>/dev/null || echo 2)}

VR_PACKAGES=(cmake g++ make qtbase5-dev libqt5serialport5-dev libqt5svg5-dev qt5-image-formats-plugins)

vr_missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

# vr_install <package...>: installs the packages that are not there yet.
vr_install() {
    local missing
    missing=$(vr_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages:" $missing "- run as root or install them first." >&2
        return 1
    fi
    if [ -z "${VR_APT_UPDATED:-}" ]; then
        apt-get update -qq || return 1
        VR_APT_UPDATED=1
    fi
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null || return 1
}

# vr_build <build dir> [cmake options...]
vr_build() {
    local dir=$1
    shift
    cmake -S "$VR_ROOT" -B "$dir" "$@" >/dev/null || return 1
    cmake --build "$dir" --parallel "$VR_JOBS" || return 1
}

# vr_build_quiet <build dir> <target>: configures and builds one target without the progress lines;
# on failure prints the compiler's and CMake's error lines (or the log's end) and returns 1.
vr_build_quiet() {
    local dir=$1 target=$2 log
    log=$(mktemp)
    if cmake -S "$VR_ROOT" -B "$dir" >"$log" 2>&1 &&
        cmake --build "$dir" --parallel "$VR_JOBS" --target "$target" >>"$log" 2>&1; then
        rm -f "$log"
        return 0
    fi
    grep -E -A3 'error|Error|\*\*\*' "$log" >&2 || tail -n 40 "$log" >&2
    rm -f "$log"
    return 1
}
