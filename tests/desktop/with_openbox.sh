#!/usr/bin/env bash
# tests/desktop/with_openbox.sh PROGRAM [ARGS...]
# Runs PROGRAM on its own Xvfb display (1024x768, or XVFB_SCREEN as WIDTHxHEIGHTxDEPTH) under the
# openbox window manager, as a desktop would, and gives its exit status.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
# shellcheck disable=SC2016
exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1024x768x24}" bash -c '
  openbox --sm-disable >/dev/null 2>&1 & wm=$!
  # openbox announces itself on the root window once it manages windows.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"
' with_openbox "$@"
