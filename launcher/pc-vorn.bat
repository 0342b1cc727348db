#!/bin/sh
# Starts one program of the suite for PC-VORN.
# Arguments: the program name in lower case, the experiment name or "noname", the directory.
prog=$1
dir=$3
case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
# Made absolute now: the program's directory is entered before "beside" is looked at.
here=$(CDPATH= cd -- "$here" && pwd) || exit 1

case $prog in
  tanquil)
    cd "$dir" || exit 1
    program=$here/tanquil
    if [ ! -x "$program" ]; then
      program=$(command -v tanquil) || {
        echo " TANQUIL is not installed beside $0 nor on the PATH" >&2
        exit 1
      }
    fi
    # TANQUIL talks to the user at a terminal, so it gets a window of its own.
    for terminal in x-terminal-emulator xterm; do
      if command -v "$terminal" >/dev/null 2>&1; then
        exec "$terminal" -e "$program"
      fi
    done
    echo " No terminal window program (x-terminal-emulator or xterm) is installed" >&2
    exit 1
    ;;
  *)
    echo " $prog is not part of this system" >&2
    exit 1
    ;;
esac
