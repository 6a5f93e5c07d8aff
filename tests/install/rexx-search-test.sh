#!/usr/bin/env bash
# The Rexx interpreter is loaded by the system's search only: a
# libregina.so.3 beside the program (in a copy of the build tree's program
# and libraries) is not the one a procedure gets.
# usage: rexx-search-test.sh BUILD_DIR
set -euo pipefail
bin=$1/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
system=$(ldconfig -p | sed -n 's/^[[:space:]]*libregina\.so\.3 (.*x86-64.*) => //p' | head -n 1)
[ -n "$system" ] || system=$(ldconfig -p | sed -n 's/^[[:space:]]*libregina\.so\.3 .* => //p' | head -n 1)
[ -n "$system" ] || fail "no libregina.so.3 known to the system's loader (package libregina3)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/run"
for f in sonilo libsonilo_platform.so MDM.so MCIAPI.so; do cp "$bin/$f" "$tmp/bin/"; done
# The planted copy: the same library, so that a wrong choice shows only in
# the loader's trace.
cp "$system" "$tmp/bin/libregina.so.3"
printf 'return 0\n' >"$tmp/run/p.rexx"
cd "$tmp/run"
LD_DEBUG=libs LD_DEBUG_OUTPUT=$tmp/ld SONILO_VIO_NOTTY=1 SONILO_AUDIO_DEVICES=sim:pace=fast \
  XDG_RUNTIME_DIR=$tmp "$tmp/bin/sonilo" /r /ct:0.2 /rexx:p.rexx take </dev/null >/dev/null 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "the recording exited with $?"; }
ls "$tmp"/ld.* >/dev/null 2>&1 || fail "no loader trace"
grep -h 'calling init: .*libregina' "$tmp"/ld.* >"$tmp/init" || fail "the interpreter was not loaded"
! grep -q "$tmp/bin/libregina" "$tmp/init" || fail "the libregina.so.3 beside the program was loaded: $(cat "$tmp/init")"
echo "ok: $(sed 's/.*calling init: //' "$tmp/init" | head -n 1)"
