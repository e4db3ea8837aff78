#!/usr/bin/env bash
# Renders the console window offscreen into docs/vrtest-window.png, the README's picture.
set -euo pipefail
source "$(dirname "$0")/common.sh"

vr_install "${VR_PACKAGES[@]}"
echo "screenshot.sh: building the screenshot tool in build/ (errors only)"
vr_build_quiet "$VR_ROOT/build" vrtestscreenshot
mkdir -p "$VR_ROOT/docs"
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='default.debug=false;qt.qpa.*=false' \
    "$VR_ROOT/build/tests/vrtest/vrtestscreenshot" "$VR_ROOT/docs/vrtest-window.png"
echo "screenshot.sh: wrote docs/vrtest-window.png"
