#!/usr/bin/env bash
# Installs what is missing, builds VrTest in build/ and starts it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# a window needs a display; find out before spending minutes on a build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start VrTest from a graphical session." >&2
    exit 1
fi

vr_install "${VR_PACKAGES[@]}"
echo "run.sh: building VrTest in build/ (errors only; the first build takes a few minutes)"
vr_build_quiet "$VR_ROOT/build" vrtest
exec "$VR_ROOT/build/vrtest/vrtest" "$@"
