#!/bin/sh
# Starts one program of the suite for PC-VORN.
# Arguments: the program name in lower case, the experiment name or "noname", the directory.
prog=$1
name=$2
dir=$3
# A link to this file (in a folder on the PATH) leads to the installation it belongs to.
self=$(readlink -f -- "$0" 2>/dev/null) || self=$0
case $self in
  */*) here=${self%/*} ;;
  *) here=. ;;
esac
# Made absolute now: the program's directory is entered before "beside" is looked at.
here=$(CDPATH= cd -- "$here" && pwd) || exit 1
# The programs find the atom data file under VORN; unless the user set it, that is the
# installation this file belongs to.
if [ -z "${VORN:-}" ]; then
  VORN=$(CDPATH= cd -- "$here/.." && pwd) || exit 1
  export VORN
fi

case $prog in
  tanquil | dovralt)
    [ "$prog" = tanquil ] && title=TANQUIL || title=DOVRALT
    cd "$dir" || exit 1
    program=$here/$prog
    if [ ! -x "$program" ]; then
      program=$(command -v "$prog") || {
        echo " $title is not installed beside $0 nor on the PATH" >&2
        exit 1
      }
    fi
    # TANQUIL takes no arguments; DOVRALT works on the experiment, or asks for one.
    set -- "$program"
    [ "$prog" = dovralt ] && [ "$name" != noname ] && set -- "$program" "$name"
    # Both talk to the user at a terminal, so each gets a window of its own. The window goes
    # when its command ends: after a failure it waits for Enter, so that the reason can be read.
    window='"$@" || { status=$?; echo; echo " $0 ended with status $status: press Enter to close this window"
      read -r answer; exit $status; }'
    for terminal in x-terminal-emulator xterm; do
      if command -v "$terminal" >/dev/null 2>&1; then
        exec "$terminal" -e /bin/sh -c "$window" "$title" "$@"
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
