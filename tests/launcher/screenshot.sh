#!/bin/sh
# Runs the screenshot program on a virtual X screen; exit 77 (skipped) when there is none.
# Arguments: the screenshot program, the PNG to write.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xauth >/dev/null 2>&1; then
  echo "xvfb-run or xauth is not installed: screenshot skipped"
  exit 77
fi
exec xvfb-run -a env QT_QPA_PLATFORM=xcb "$1" "$2"
