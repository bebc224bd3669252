#!/usr/bin/env bash
# Replays broken copies of the game data, the save folder and the command line against the real
# executable. Every case must end, within its time limit, with its own exit status (never a
# signal, never a hang) and a message naming the file or option at fault; some also check what
# is left in the save folder.
#   tests/checks/bad_input.sh BUILD/openhouse DATA_DIR    (CTest runs it; see tests/CMakeLists.txt)
# Every run is bounded by --frames or --levels and by `timeout`.
set -uo pipefail

bin=${1:?usage: bad_input.sh OPENHOUSE_BINARY DATA_DIR}
data=${2:?usage: bad_input.sh OPENHOUSE_BINARY DATA_DIR}
limit=${BAD_INPUT_LIMIT:-30}  # seconds per run; a healthy case takes well under one
work=$(mktemp -d "${TMPDIR:-/tmp}/openhouse-bad-input.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/xdg  # a case that falls back to the default folder stays in here

failures=0
cases=0
D= S= LOG=

# A fresh copy of the data and an empty save folder for each case.
fresh() {
  rm -rf "$work/case"
  mkdir -p "$work/case/save"
  cp -R "$data" "$work/case/data"
  D=$work/case/data
  S=$work/case/save
  LOG=$work/case/output.txt
}

fail() {
  echo "FAIL $1: $2"
  sed 's/^/    | /' "$LOG" | head -n 20
  failures=$((failures + 1))
}

# run NAME WANT_STATUS FRAGMENT ARGS...: runs the game on the case's data and save folder.
# FILE_BLOCKS, when set, limits every file the game writes to that many KiB (a full disk); the
# output goes through a pipe so that the limit does not cut the log.
run() {
  local name=$1 want=$2 fragment=$3
  shift 3
  cases=$((cases + 1))
  local got
  (
    trap '' XFSZ
    [ -n "${FILE_BLOCKS:-}" ] && ulimit -f "$FILE_BLOCKS"
    exec timeout -k 5 "$limit" "$bin" "$@"
  ) 2>&1 | cat >"$LOG"
  got=${PIPESTATUS[0]}
  if [ "$got" -eq 124 ] || [ "$got" -eq 137 ]; then
    fail "$name" "still running after ${limit}s"
    return 1
  elif [ "$got" -gt 128 ]; then
    fail "$name" "ended by signal $((got - 128))"
    return 1
  elif [ "$got" -ne "$want" ]; then
    fail "$name" "exit status $got, expected $want"
    return 1
  elif [ -n "$fragment" ] && ! grep -qF -- "$fragment" "$LOG"; then
    fail "$name" "no message containing \"$fragment\""
    return 1
  fi
  return 0
}

# data NAME FRAGMENT: the changed data must stop the start with exit status 1.
data_fault() {
  run "$1" 1 "$2" --headless --frames 30 --data "$D" --save-dir "$S"
}

settings_value() {  # the Level counter stored in the case's save folder
  sed -n 's/.*"Level": *\(-\{0,1\}[0-9]*\).*/\1/p' "$S/settings.json"
}

check() {  # check NAME CONDITION-TEXT COMMAND...: a condition on what the run left behind
  local name=$1 what=$2
  shift 2
  "$@" && return 0
  fail "$name" "$what"
  return 1
}

# --- Authored data: a clear error naming the file, exit 1 ----------------------------------

profile=$data/assets/customers/first_time_buyer.json
profile_name=data/assets/customers/first_time_buyer.json
for c in "Budget 1e400" "Budget 0" "Budget -5" "Bedrooms 0" "Bedrooms 2147483647"; do
  set -- $c
  fresh
  sed -i "s/\"$1\": [0-9]*/\"$1\": $2/" "$D/assets/customers/first_time_buyer.json"
  data_fault "profile $1 $2" "$profile_name: "
done
[ -f "$profile" ] || echo "note: $profile moved; the profile cases above test nothing"

fresh
anim=$(cd "$D" && ls animations/*/*.json | head -n 1)
sed -i '0,/"time": [0-9.]*/s//"time": 1e400/' "$D/$anim"
data_fault "animator number out of range" "data/$anim: "

fresh
ln -s loop.json "$D/animations/loop.json"
mkdir -p "$D/animations/deeper" && ln -s ../deeper "$D/animations/deeper/again"
run "link loops under data/animations are skipped like elsewhere" 0 "" \
  --headless --frames 30 --data "$D" --save-dir "$S"

fresh
{
  printf '{ "type": '
  head -c 200000 /dev/zero | tr '\0' '['
  head -c 200000 /dev/zero | tr '\0' ']'
  printf ' }\n'
} >"$D/assets/deep.json"
data_fault "JSON nested 200000 deep" "data/assets/deep.json: JSON nested deeper than"

fresh
awk 'BEGIN { printf "  { \"id\": \"chain0\" },\n";
             for (i = 1; i < 100000; i++) printf "  { \"id\": \"chain%d\", \"parent\": \"chain%d\" },\n", i, i - 1 }' \
  >"$work/chain.txt"
sed -i "/\"objects\": \[/r $work/chain.txt" "$D/scenes/SampleScene.json"
data_fault "parent chain 100000 deep" "data/scenes/SampleScene.json: "

fresh
rm "$D/names/last_names.json"
data_fault "name table missing" "names/last_names.json: cannot be read"
fresh
echo '[]' >"$D/names/female_first_names.json"
data_fault "name table empty" "names/female_first_names.json: expected at least one entry"
fresh
echo '["Ann", ' >"$D/names/male_first_names.json"
data_fault "name table malformed" "names/male_first_names.json: malformed JSON"
fresh
echo '["Ann", ""]' >"$D/names/male_first_names.json"
data_fault "name table with a blank name" "names/male_first_names.json: /1: expected a non-empty"

fresh
sed -i 's/"tempo": 92/"tempo": "fast"/' "$D/music/music_loop.json"
data_fault "music score with a word for its tempo" "data/music/music_loop.json: /tempo: expected a number"
fresh
sed -i 's/"C4+E4+G4 - - - - - - -"/"C4+E4+G4 - - - - -"/' "$D/music/music_loop.json"
data_fault "music score with a bar one step short" "data/music/music_loop.json: /phrases/padA/0: expected a bar of 8 steps"
fresh
cp "$D/sounds/deal.ogg" "$D/sounds/music_loop.ogg"
data_fault "a recording and a score of one id" "data/music/music_loop.json: a second sound with the id 'music_loop'"

fresh
echo '{ "scenes": ["SampleScene", 5] }' >"$D/scenes/build.json"
data_fault "build list entry not a scene name" "data/scenes/build.json: /scenes/1: "
fresh
echo '{ "scenes": ["SampleScene"], "firstScene": "SampleScene" }' >"$D/scenes/build.json"
data_fault "build list unknown key" "data/scenes/build.json: /firstScene: unknown key"

for speed in 0 -1; do
  fresh
  sed -i "s/\"transitionSpeed\": [0-9.]*/\"transitionSpeed\": $speed/" "$D/scenes/SampleScene.json"
  data_fault "transition speed $speed" "data/scenes/SampleScene.json: "
done

fresh
rm "$D/scenes/SampleScene.json" && mkfifo "$D/scenes/SampleScene.json"
data_fault "scene file is a FIFO" "SampleScene.json"

fresh
printf '{ "objects": [ { "id": "a", } ] }' >"$D/prefabs/broken.json"
data_fault "malformed prefab" "data/prefabs/broken.json: malformed JSON at line 1"

# --- Settings and the save folder: nothing lost, nothing silently reset ---------------------

fresh
echo '{ "Level": 2147483647 }' >"$S/settings.json"
run "level counter at its largest value" 0 "" --headless --autoplay --levels 1 --seed 1 \
  --data "$D" --save-dir "$S" &&
  check "level counter at its largest value" "the counter moved: $(settings_value)" \
    test "$(settings_value)" = 2147483647

for level in -5 -2147483648; do
  fresh
  echo "{ \"Level\": $level }" >"$S/settings.json"
  run "stored level $level, --levels 1" 0 "" --headless --autoplay --levels 1 --seed 1 \
    --data "$D" --save-dir "$S" &&
    check "stored level $level, --levels 1" "played to $(settings_value), not one level" \
      test "$(settings_value)" = $((level + 1))
done

fresh
echo '{ "Level": 7.0, "MusicVolume": 0.5, "Theme": "dark" }' >"$S/settings.json"
run "unknown keys and 7.0 are kept" 0 "" --headless --autoplay --levels 1 --seed 1 \
  --data "$D" --save-dir "$S" &&
  check "unknown keys and 7.0 are kept" "the file was not kept: $(cat "$S/settings.json")" \
    grep -q '"Theme": "dark"' "$S/settings.json" &&
  check "unknown keys and 7.0 are kept" "level $(settings_value), expected 8" \
    test "$(settings_value)" = 8

fresh
mkfifo "$S/settings.json"
run "settings file is a FIFO" 0 "settings.json is unreadable" --headless --frames 30 \
  --data "$D" --save-dir "$S"
fresh
ln -s /dev/zero "$S/settings.json"
run "settings file links to /dev/zero" 0 "settings.json is unreadable" --headless --frames 30 \
  --data "$D" --save-dir "$S" &&
  check "settings file links to /dev/zero" "the link was not kept aside" \
    test -L "$S/settings.json.corrupt-1"

fresh
echo '{ "Level": 3 }' >"$S/settings.json"
FILE_BLOCKS=0 run "full save folder" 4 "$S/settings.json" --headless --autoplay --levels 2 \
  --seed 1 --data "$D" --save-dir "$S" &&
  check "full save folder" "said more than once" \
    test "$(grep -c 'Could not save progress' "$LOG")" -eq 1 &&
  check "full save folder" "the stored level changed" test "$(settings_value)" = 3

# A save folder no write reaches: read-only where permissions hold (not for root), else one
# whose temporary settings file cannot be created.
fresh
echo '{ "Level": 3 }' >"$S/settings.json"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$S"
else
  mkdir -p "$S/settings.json.tmp/kept"
fi
run "save folder that cannot be written" 4 "$S/settings.json" --headless --autoplay \
  --levels 2 --seed 1 --data "$D" --save-dir "$S" &&
  check "save folder that cannot be written" "the stored level changed" \
    test "$(settings_value)" = 3
chmod u+w "$S"

# A disk that fills in the middle of an analytics line: the queue keeps whole lines only.
fresh
for i in $(seq 1 13); do  # 1014 bytes: the next line crosses 1024
  printf '{"kind":"design","id":"padding-%04d","initialized":true,"seq":%d,"time":0.0}\n' "$i" "$i"
done >"$S/analytics-queue.jsonl"
FILE_BLOCKS=1 run "disk full during an analytics append" 0 "analytics-queue.jsonl" \
  --headless --autoplay --levels 1 --seed 1 --data "$D" --save-dir "$S" &&
  check "disk full during an analytics append" "the queue ends in a torn line" \
    test "$(tail -c 1 "$S/analytics-queue.jsonl" | od -An -c | tr -d ' ')" = '\n'

fresh
timeout -k 5 "$limit" "$bin" --headless --autoplay --levels 1000000 --seed 1 --data "$D" \
  --save-dir "$S" >/dev/null 2>&1 &
first=$!
for _ in $(seq 1 100); do
  [ -f "$S/settings.json" ] && break
  sleep 0.1
done
run "second game on a save folder in use" 5 "is in use by another game" --headless --frames 30 \
  --data "$D" --save-dir "$S"
kill "$first" 2>/dev/null
wait "$first" 2>/dev/null

# --- Command line ----------------------------------------------------------------------------

fresh
run "empty --save-dir" 2 "--save-dir expects a folder" --headless --frames 5 --save-dir ""
run "empty --data" 2 "--data expects a folder" --headless --frames 5 --data ""
if [ -n "${DISPLAY:-}" ]; then
  run "screenshot into a missing folder" 1 "$work/missing/shot.png: No such file or directory" \
    --frames 600 --screenshot "$work/missing/shot.png" --data "$D" --save-dir "$S"
else
  echo "note: no DISPLAY, the screenshot case is skipped"
fi

echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
