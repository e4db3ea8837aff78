#!/usr/bin/env bash
# Installs what is missing, builds VrTest in build/ and starts it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

vr_install "${VR_PACKAGES[@]}"
vr_build "$VR_ROOT/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start VrTest from a graphical session." >&2
    exit 1
fi
exec "$VR_ROOT/build/vrtest/vrtest" "$@"
