#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# from another directory: the usage text, the manual page, and a short play
# on the simulated device (which needs the multimedia modules and the
# platform library from the prefix, not from the build tree).
# usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
for f in bin/sonilo bin/excread lib/sonilo/MDM.so lib/sonilo/MCIAPI.so \
         lib/sonilo/libsonilo_platform.so share/man/man1/sonilo.1 share/man/man1/excread.1; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done

# The installed files point into the prefix, never into the build tree.
runpath() { readelf -d "$1" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p'; }
[ "$(runpath "$prefix/bin/sonilo")" = '$ORIGIN/../lib/sonilo:$ORIGIN' ] ||
  fail "sonilo RUNPATH is '$(runpath "$prefix/bin/sonilo")'"
for m in MDM MCIAPI; do
  [ "$(runpath "$prefix/lib/sonilo/$m.so")" = '$ORIGIN' ] || fail "$m.so RUNPATH is '$(runpath "$prefix/lib/sonilo/$m.so")'"
done

# Run from an unrelated directory, through PATH, with no help from the
# environment.
mkdir "$tmp/work"
cd "$tmp/work"
unset LD_LIBRARY_PATH SONILO_AUDIO_DEVICES
export PATH="$prefix/bin:$PATH"
export SONILO_VIO_NOTTY=1

out=$(sonilo /? </dev/null) || fail "sonilo /? exited with $?"
case $out in "Sonilo by "*) ;; *) fail "usage text: $out" ;; esac
grep -q "^/bufcnt buffer count for playing" <<<"$out" || fail "usage text incomplete"

MANWIDTH=80 man -l "$prefix/share/man/man1/sonilo.1" 2>"$tmp/man.err" | grep -q "console audio player" ||
  fail "manual page does not render"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man warned"; }
MANWIDTH=80 man -l "$prefix/share/man/man1/excread.1" 2>"$tmp/man.err" | grep -q "trap report" ||
  fail "excread manual page does not render"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man warned about excread.1"; }

# A short play (0.25 s of 8-bit mono at 8000 Hz) on the simulated device:
# the played bytes must be the file's samples.
sox -n -r 8000 -c 1 -b 8 -e unsigned tone.wav synth 0.25 sine 440 2>/dev/null || fail "sox"
sox tone.wav -t raw expected.raw
SONILO_AUDIO_DEVICES="sim:play=$tmp/work/played.raw,pace=fast" \
  sonilo tone.wav </dev/null >"$tmp/play.out" 2>&1 || { cat "$tmp/play.out"; fail "play exited with $?"; }
cmp -s expected.raw <(head -c "$(stat -c %s expected.raw)" played.raw) ||
  fail "played bytes differ from the file's samples"
echo "install test passed: $prefix"
