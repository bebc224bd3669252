#!/usr/bin/env bash
# The game as a player gets it: installed under a prefix, packed as a .deb, its build folder
# moved. Each copy must find its data beside itself and play a level; a program with no data
# beside it says where it looked.
#   tests/checks/install.sh BUILD_DIR    (CTest runs it; see tests/CMakeLists.txt)
set -uo pipefail

build=$(cd "${1:?usage: install.sh BUILD_DIR}" && pwd)
limit=${INSTALL_CHECK_LIMIT:-120}  # seconds per run of the game
work=$(mktemp -d "${TMPDIR:-/tmp}/openhouse-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

check() { # check WHAT CONDITION...: counts a failure when the condition does not hold
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

plays() { # plays BINARY NAME: one autoplayed level from that copy, in a save folder of its own
  local out=$work/$2.txt
  (cd "$work" && timeout "$limit" "$1" --headless --autoplay --levels 1 --seed 3 \
     --save-dir "$work/save-$2") >"$out" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || { echo "    $1 exited with $status:"; sed 's/^/    | /' "$out" | tail -n 8; }
  [ "$status" -eq 0 ]
}

# Installed under a prefix.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.txt" 2>&1 ||
  { cat "$work/install.txt"; exit 1; }
p=$work/prefix
check "installed: the program, its data, the desktop entry and the icon" \
  test -x "$p/bin/openhouse" -a -f "$p/share/openhouse/data/scenes/build.json" \
       -a -f "$p/share/applications/openhouse.desktop" \
       -a -f "$p/share/icons/hicolor/512x512/apps/openhouse.png"
check "the installed copy plays a level" plays "$p/bin/openhouse" installed

# The build folder moved: the program and the data copy beside it, somewhere else.
mkdir -p "$work/moved"
cp "$build/openhouse" "$work/moved/" && cp -R "$build/data" "$work/moved/data"
check "a moved build folder plays a level" plays "$work/moved/openhouse" moved

# Alone, with no data anywhere near it.
mkdir -p "$work/lonely"
cp "$build/openhouse" "$work/lonely/"
(cd "$work" && timeout "$limit" "$work/lonely/openhouse" --headless --frames 1 \
   --save-dir "$work/save-lonely") >"$work/lonely.txt" 2>&1
status=$?
check "with no data beside it the program exits 1 (got $status)" test "$status" -eq 1
check "and says where it looked" grep -q "no game data beside the program (looked in $work/lonely/data" \
  "$work/lonely.txt"

# The .deb: what it holds, what it depends on, and that its unpacked copy plays.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg") >"$work/cpack.txt" 2>&1 ||
    { cat "$work/cpack.txt"; exit 1; }
  deb=$(ls "$work"/pkg/openhouse_*.deb 2>/dev/null | head -n 1)
  check "cpack made a .deb" test -n "$deb"
  if [ -n "$deb" ]; then
    depends=$(dpkg-deb -f "$deb" Depends)
    check "the .deb depends on SDL2 and the fonts ($depends)" \
      bash -c '[[ $0 == *libsdl2* && $0 == *fonts-quicksand* && $0 == *fonts-font-awesome* ]]' "$depends"
    dpkg-deb -x "$deb" "$work/root"
    check "the .deb puts the program on the PATH and in the menu" \
      test -x "$work/root/usr/bin/openhouse" -a -f "$work/root/usr/share/applications/openhouse.desktop"
    check "the unpacked .deb plays a level" plays "$work/root/usr/bin/openhouse" deb
  fi
else
  echo "FAIL cpack or dpkg-deb is missing (scripts/install-deps installs dpkg-dev)"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "install check passed" || echo "$failures install check(s) failed"
[ "$failures" -eq 0 ]
