#!/usr/bin/env bash
# The program starts without the Rexx interpreter: neither it nor the
# libraries and modules of the build tree need libregina (the Rexx bridge
# loads it when a procedure runs), and a play on the simulated device maps
# no libregina.
# usage: no-interpreter-test.sh BUILD_DIR
set -euo pipefail
bin=$1/bin
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$bin/sonilo" "$bin/libsonilo_platform.so" "$bin/MDM.so" "$bin/MCIAPI.so"; do
  [ -f "$f" ] || fail "$f is missing"
  ! readelf -d "$f" | grep -q 'NEEDED.*libregina' || fail "$f needs libregina"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 2 -b 16 -e signed "$tmp/short.wav" synth 0.2 sine 440 2>/dev/null ||
  fail "sox could not make the test file"
LD_DEBUG=files LD_DEBUG_OUTPUT=$tmp/ld SONILO_VIO_NOTTY=1 SONILO_AUDIO_DEVICES=sim:pace=fast \
  "$bin/sonilo" "$tmp/short.wav" </dev/null >/dev/null || fail "the play exited with $?"
ls "$tmp"/ld.* >/dev/null 2>&1 || fail "no loader trace"
! grep -h 'file=.*libregina' "$tmp"/ld.* || fail "libregina was loaded for a play"
grep -qh 'file=.*MDM.so' "$tmp"/ld.* || fail "the loader trace shows no module load"
echo ok
