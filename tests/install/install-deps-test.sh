#!/usr/bin/env bash
# scripts/install-deps against stand-ins for dpkg-query, apt-get and sudo
# that tell which packages a machine has and record what apt-get is asked:
# every install is asked with --no-remove, a PipeWire desktop (with
# pipewire-alsa, which conflicts with pulseaudio) gets no pulseaudio, the
# play command asks for no test tools, and a machine that has everything
# is asked nothing. Then apt-get itself, simulated (-s) with what
# install-deps asks for on this machine: it removes nothing.
# usage: install-deps-test.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
grep -qx "$pkg" "$FAKE_INSTALLED" && echo "install ok installed" || exit 1
STUB
cat >"$tmp/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_APT_LOG"
STUB
cat >"$tmp/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$tmp/bin"/*

# run NAME MODE INSTALLED...: install-deps on a machine with those packages.
run() {
  local name=$1 mode=$2
  shift 2
  printf '%s\n' "$@" >"$tmp/$name.installed"
  : >"$tmp/$name.apt"
  PATH="$tmp/bin:$PATH" FAKE_INSTALLED="$tmp/$name.installed" FAKE_APT_LOG="$tmp/$name.apt" \
    SONILO_BOTH_SERVERS=0 "$src/scripts/install-deps" $mode >"$tmp/$name.out" 2>&1 || fail "$name: exit $?: $(cat "$tmp/$name.out")"
  grep '^install ' "$tmp/$name.apt" || true
}
# Whether any install line asks for the word (lines joined by blanks).
asks() { [[ " ${1//$'\n'/ } " == *" $2 "* ]]; }

pipewire_desktop=$(run pipewire "" pipewire pipewire-bin pipewire-alsa pipewire-pulse wireplumber)
[ -n "$pipewire_desktop" ] || fail "PipeWire desktop: nothing asked for"
asks "$pipewire_desktop" --no-remove || fail "PipeWire desktop: no --no-remove: $pipewire_desktop"
asks "$pipewire_desktop" pulseaudio && fail "PipeWire desktop: pulseaudio asked for: $pipewire_desktop"
asks "$pipewire_desktop" libgtest-dev || fail "PipeWire desktop: the test tools not asked for: $pipewire_desktop"

plain=$(run plain "")
asks "$plain" --no-remove || fail "plain machine: no --no-remove: $plain"
asks "$plain" pulseaudio || fail "plain machine: no sound server for the tests: $plain"

play=$(run play --play)
asks "$play" --no-remove || fail "play: no --no-remove: $play"
for p in libasound2-dev cmake sox; do asks "$play" "$p" || fail "play: $p not asked for: $play"; done
for p in pulseaudio pipewire libgtest-dev tmux libbenchmark-dev; do
  asks "$play" "$p" && fail "play: $p asked for: $play"
done

# a machine that has every package is asked nothing, not even an update
all=$(printf '%s\n' "$plain" | sed 's/^install //' | tr ' ' '\n' | grep -v '^-' | grep -v '^$')
# shellcheck disable=SC2086
run full "" $all >/dev/null
[ ! -s "$tmp/full.apt" ] || fail "a machine with everything: apt-get was asked: $(cat "$tmp/full.apt")"

# apt-get's own answer on this machine for what install-deps asks: no removal.
if command -v apt-get >/dev/null && [ -r /var/lib/dpkg/status ]; then
  mkdir "$tmp/apt"
  cp "$tmp/bin/apt-get" "$tmp/bin/sudo" "$tmp/apt/"
  PATH="$tmp/apt:$PATH" FAKE_APT_LOG="$tmp/here.apt" "$src/scripts/install-deps" >/dev/null 2>&1 || fail "install-deps here"
  : >"$tmp/sim.out"
  here=$(sed -n 's/^install -y -qq --no-remove //p' "$tmp/here.apt" 2>/dev/null || true)
  # shellcheck disable=SC2086
  [ -z "$here" ] || apt-get -s install --no-remove $here >"$tmp/sim.out" 2>&1 || true
  if grep -q '^Remv ' "$tmp/sim.out"; then fail "apt-get would remove: $(grep '^Remv ' "$tmp/sim.out")"; fi
fi
echo "install-deps: ok"
