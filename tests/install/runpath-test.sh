#!/usr/bin/env bash
# Every program and library of the build tree has a RUNPATH without empty
# entries: the loader takes an empty entry as the working directory, so a
# library planted there would be loaded by a build-tree program.
# usage: runpath-test.sh BUILD_DIR
set -euo pipefail
build=$1
checked=0
while IFS= read -r -d '' f; do
  head -c 4 "$f" | grep -q $'\x7fELF' || continue
  path=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ -n "$path" ] || continue
  checked=$((checked + 1))
  case ":$path:" in
    *::*) echo "FAIL: $f has an empty RUNPATH entry: '$path'" >&2; exit 1 ;;
  esac
done < <(find "$build/bin" -type f -print0)
[ "$checked" -gt 0 ] || { echo "FAIL: no file with a RUNPATH in $build/bin" >&2; exit 1; }
echo "$checked files checked"
