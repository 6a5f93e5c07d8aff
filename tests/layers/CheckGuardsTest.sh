#!/usr/bin/env bash
# scripts/check-guards on a small tree made here: guards that name their
# functions pass (members out of and inside their class, a free function, an
# overload told apart by its parameters, an operator); a guard left with an old name, or
# one whose function was renamed, fails with the place and both names.
# usage: CheckGuardsTest.sh path/to/check-guards
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

make_tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t/engine"
  cat >"$work/t/engine/Good.cpp" <<'CPP'
namespace {
ULONG Min3(ULONG a, ULONG b, ULONG c) {
  YM_GUARD("Min3");
  return a;
}
struct Registration {
  Registration() {
    YM_GUARD("Registration::Registration");
  }
};
}  // namespace

CBuffer::CBuffer()
    : ulFill(0),
      ulSize(0) {
  YM_GUARD("CBuffer::CBuffer");
}

APIRET YmKillThread(TID tid,
                    LONG lTimeout) {
  YM_GUARD("YmKillThread( TID, LONG )");
  return 0;
}

CMem& CMem::operator=(const CMem& other) {
  YM_GUARD("CMem::operator=");
  return *this;
}

void CDart::StreamStarts() { YM_GUARD("CDart::StreamStarts"); }
CPP
}

# expect NAME CODE TEXT: the check ends with CODE; its output holds TEXT.
expect() {
  local name=$1 code=$2 text=$3 out rc
  out=$("$check" "$work/t" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc (want $code), output:"
    echo "$out"
    status=1
  else
    echo "ok   $name"
  fi
}

make_tree
expect "guards that name their functions" 0 ""

make_tree
sed -i 's/YM_GUARD("Min3")/YM_GUARD("Smallest")/' "$work/t/engine/Good.cpp"
expect "an old name" 1 'engine/Good.cpp:3: YM_GUARD("Smallest") in Min3'

make_tree
sed -i 's/^void CDart::StreamStarts()/void CDart::StreamBegins()/' "$work/t/engine/Good.cpp"
expect "a renamed function" 1 'YM_GUARD("CDart::StreamStarts") in CDart::StreamBegins'

make_tree
sed -i 's/YM_GUARD("Registration::Registration")/YM_GUARD("Other::Registration")/' \
  "$work/t/engine/Good.cpp"
expect "a member inside its class" 1 'YM_GUARD("Other::Registration") in Registration'

exit $status
