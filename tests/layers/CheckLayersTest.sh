#!/usr/bin/env bash
# scripts/check-layers on small trees made here: a tree along the order
# passes; an include or a library link upwards, an include of a file that no
# folder has, and a name that two folders have each fail with their message;
# so does an engine or app source that names a screen call, a panel writer
# or a panel area, while console may and a comment may.
# usage: CheckLayersTest.sh path/to/check-layers
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A tree along the order: each folder has a header and includes the one of
# the folder below it; each library links the one below.
declare -A below=([ymlib]=platform [wavfile]=ymlib [engine]=wavfile [console]=engine
                  [app]=console [tools]=ymlib)
make_tree() {
  local t=$1 dir down
  rm -rf "$t"
  for dir in platform ymlib wavfile engine console app tools; do
    down=${below[$dir]:-}
    mkdir -p "$t/$dir"
    echo "#pragma once" >"$t/$dir/${dir^}Api.h"
    {
      echo "#include \"${dir^}Api.h\""
      [ -n "$down" ] && echo "#include \"${down^}Api.h\""
    } >"$t/$dir/${dir^}.cpp"
    if [ "$dir" = platform ]; then
      echo "add_library(sonilo_platform SHARED)" >"$t/$dir/CMakeLists.txt"
    else
      echo "sonilo_folder_library(sonilo_$dir sonilo_$down)" >"$t/$dir/CMakeLists.txt"
    fi
  done
}

# expect NAME CODE TEXT: the check on $work/t ends with CODE, and with a
# non-zero CODE its output holds TEXT.
expect() {
  local name=$1 code=$2 text=$3 out rc
  out=$("$check" "$work/t" 2>&1)
  rc=$?
  if [ "$rc" != "$code" ]; then
    echo "FAIL $name: exit $rc, expected $code"; echo "$out"; status=1; return
  fi
  if [ "$code" != 0 ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: no \"$text\" in:"; echo "$out"; status=1; return
  fi
  echo "ok   $name"
}

make_tree "$work/t"
expect "tree along the order" 0 ""

make_tree "$work/t"
echo '#include "ConsoleApi.h"' >>"$work/t/engine/Engine.cpp"
expect "include upwards" 1 'engine/Engine.cpp includes "ConsoleApi.h": engine -> console'

make_tree "$work/t"
echo '#include "AppApi.h"' >"$work/t/tools/Tools.cpp"
expect "include between the two top folders" 1 'tools/Tools.cpp includes "AppApi.h": tools -> app'

make_tree "$work/t"
echo "sonilo_folder_library(sonilo_engine sonilo_wavfile sonilo_console)" >"$work/t/engine/CMakeLists.txt"
expect "library link upwards" 1 'engine/CMakeLists.txt links sonilo_console: engine -> console'

make_tree "$work/t"
echo '#include "Missing.h"' >>"$work/t/wavfile/Wavfile.cpp"
expect "include of no file" 1 '"Missing.h" is no file of the tree'

make_tree "$work/t"
echo "#pragma once" >"$work/t/ymlib/Shared.h"
echo "#pragma once" >"$work/t/platform/Shared.h"
echo '#include "Shared.h"' >>"$work/t/engine/Engine.cpp"
expect "name in two folders" 1 '"Shared.h" exists in several folders'

make_tree "$work/t"
echo '#include "Local.h"' >>"$work/t/engine/Engine.cpp"
echo "#pragma once" >"$work/t/engine/Local.h"
echo "#pragma once" >"$work/t/console/Local.h"
expect "a file of the folder itself wins" 0 ""

# Only console draws: each line planted in engine or app fails, by its word.
while IFS='|' read -r dir line word; do
  make_tree "$work/t"
  echo "$line" >>"$work/t/$dir/${dir^}.cpp"
  expect "$dir names $word" 1 "$dir/${dir^}.cpp:3 names the screen or the panel ($word"
done <<'PLANTED'
engine|  YmVioWrtCharStr(1, 2, "paused");|YmVioWrtCharStr
engine|  VioWrtCharStrAtt(ach, 1, 2, 3, &b, 0);|VioWrtCharStrAtt
app|  VioShowBuf(0, 0, 0);|VioShowBuf
engine|  Pegel(rec, 0, 1, 2, 3);|Pegel
app|  TextArea ta = {};|TextArea
app|  rec.taFile.ulRow = 1;|taFile
engine|  ULONG ulRow = usPanelRow + panel::ROW_VOLUMES;|usPanelRow
engine|#include "PanelLayout.h"|PanelLayout
PLANTED

make_tree "$work/t"
echo '  YmVioWrtCharStr(1, 2, "paused");' >>"$work/t/console/Console.cpp"
echo '  // the console draws it: YmVioWrtCharStr, panel::ROW_VOLUMES' >>"$work/t/engine/Engine.cpp"
expect "console draws; a comment names what it likes" 0 ""

exit $status
