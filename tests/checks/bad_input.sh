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

# data_fault_at NAME FILE WHAT: as data_fault, and the line that names FILE says WHAT.
data_fault_at() {
  data_fault "$1" "$2: " && check "$1" "no line of $2 says \"$3\"" line_says "$2: " "$3"
}
line_says() {
  grep -F -- "$1" "$LOG" | grep -qF -- "$2"
}

settings_value() {  # the Level counter stored in the case's save folder
  sed -n 's/.*"Level": *\(-\{0,1\}[0-9]*\).*/\1/p' "$S/settings.json"
}

no_negative_seq() {
  ! grep -q '"seq":-' "$S/analytics-queue.jsonl"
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

# Values no float holds in vectors: the customer panel anchored at 1e39 would never draw.
fresh
perl -0pi -e 's/"anchorMin": \[\s*0,/"anchorMin": [ 1e39,/' \
  "$D/prefabs/ui/customer_profile_panel.json"
data_fault_at "panel anchor 1e39" data/prefabs/ui/customer_profile_panel.json \
  "/anchorMin/0: expected a number a float can hold, found 1e+39"

# Values the game cannot work with, refused at load rather than met in play.
house=data/prefabs/houses/rose_cottage.json
fresh
sed -i '0,/"cost": 9000/s//"cost": -2147483648/' "$D/${house#data/}"
data_fault_at "upgrade cost -2147483648" "$house" "/cost: expected at least 0, found -2147483648"
fresh
perl -0pi -e 's/"Parent": \{\s*"object": "[^"]*"\s*\}/"Parent": null/' "$D/${house#data/}"
data_fault_at "Enable option with Parent null" "$house" \
  "/Parent: required while slotAction is Enable"
fresh
sed -i 's/"Neighbors": 2/"Neighbors": -1/' "$D/assets/houses/rose_cottage.json"
data_fault_at "negative Neighbors" data/assets/houses/rose_cottage.json \
  "/fields/Neighbors: expected at least 0, found -1"
for icon in -1 2147483647; do
  fresh
  sed -i "0,/\"DialogueIconSprite\": \"[^\"]*\"/s//\"DialogueIconSprite\": $icon/" \
    "$D/assets/dialogue/options.json"
  data_fault_at "DialogueIconSprite $icon" data/assets/dialogue/options.json \
    "/DialogueIconSprite: unknown Icon value $icon; expected one of"
done
fresh
sed -i '0,/"A big garden"/s//"A big\\u0000garden"/' "$D/assets/dialogue/options.json"
data_fault_at "NUL inside a string" data/assets/dialogue/options.json \
  "/CustomerDesireDescription: expected a string without NUL characters"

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
echo '["Ann", "B\u0000o"]' >"$D/names/male_first_names.json"
data_fault "name table with a NUL inside a name" \
  "names/male_first_names.json: /1: expected a string without NUL characters"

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

# --- Sounds, pictures and text: refused at load with the file named, never a signal ---------

corpus=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
# A RIFF WAVE header for 16-bit stereo at 44.1 kHz with a data chunk of $1 bytes.
wav_header() {
  local n=$1
  le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) \
    $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
  printf "RIFF$(le32 $((n + 36)))WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data$(le32 "$n")"
}

for f in "$corpus"/ogg/*.ogg; do
  case $(basename "$f") in ok-*) continue ;; esac
  fresh
  cp "$f" "$D/sounds/sale.ogg"
  data_fault "sound $(basename "$f")" "data/sounds/sale.ogg: "
done
fresh
head -c $(($(wc -c <"$D/sounds/sale.ogg") / 2)) "$data/sounds/sale.ogg" >"$D/sounds/sale.ogg"
data_fault "sound cut in half" "data/sounds/sale.ogg: cut short"
fresh
{ wav_header 66060288; head -c 66060288 /dev/zero; } >"$D/sounds/long.wav"  # 63 MiB: 374 s
data_fault "63 MiB WAV" "data/sounds/long.wav: lasts 374.5 s; a sound may last at most 180 s"
fresh
cp "$corpus/wav/nan-samples.wav" "$D/sounds/nan.wav"
data_fault "WAV of NaN samples" "data/sounds/nan.wav: sample 0 is not a finite number"
fresh
mkfifo "$D/sounds/extra.ogg"
data_fault "sound that is a FIFO" "data/sounds/extra.ogg: cannot be read (not a regular file)"
fresh
ln -s /dev/zero "$D/sounds/zero.wav"
data_fault "sound that links to /dev/zero" "data/sounds/zero.wav: cannot be read (not a regular file)"
for id in button_press checkout profile_reveal sale; do
  fresh
  rm "$D/sounds/$id.ogg"
  data_fault "sound $id missing" "no sound '$id' in data/sounds"
done
fresh
rm "$D/music/music_loop.json"
data_fault "music score missing" "no sound 'music_loop' in data/sounds (a file music_loop.ogg or music_loop.wav) nor a score data/music/music_loop.json"

for f in "$corpus"/png/*.png; do
  case $(basename "$f") in ok-*) continue ;; esac
  fresh
  cp "$f" "$D/pictures/design/blue_sofa.png"
  data_fault "picture $(basename "$f")" "'pictures/design/blue_sofa.png': "
done
fresh
rm "$D/pictures/design/blue_sofa.png" && mkfifo "$D/pictures/design/blue_sofa.png"
data_fault "picture that is a FIFO" "'pictures/design/blue_sofa.png' cannot be read (not a regular file)"

fresh
{
  printf '{ "type": "HouseProfile", "fields": { "Name": "'
  head -c 10485760 /dev/zero | tr '\0' 'a'
  printf '", "Neighbors": 2, "houseModel": { "asset": "prefabs/houses/rose_cottage" } } }\n'
} >"$D/assets/houses/rose_cottage.json"
data_fault "10 MB house name" \
  "data/assets/houses/rose_cottage.json: /fields/Name: a string of 10485760 bytes; authored text may be at most 1000 bytes long"
fresh
{ printf '["Ann", "'; head -c 10485760 /dev/zero | tr '\0' 'b'; printf '"]\n'; } >"$D/names/last_names.json"
data_fault "10 MB surname" "names/last_names.json: /1: expected a string of at most 1000 bytes"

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

# A wrong value costs its own key, reported and defaulted; the level counter is kept.
for bad in '"SoundMuted": "yes"' '"MusicMuted": 1e300'; do
  key=${bad%%\":*}
  key=${key#\"}
  fresh
  echo "{ \"Level\": 50, $bad }" >"$S/settings.json"
  run "settings $bad" 0 "\"$key\" is not a 32-bit whole number" --headless --autoplay \
    --levels 1 --seed 1 --data "$D" --save-dir "$S" &&
    check "settings $bad" "level $(settings_value), expected 51" test "$(settings_value)" = 51
done
fresh
echo '{ "Level": 12, "Level": 3 }' >"$S/settings.json"
run "settings key given twice" 0 "settings.json: /Level is given more than once" --headless \
  --frames 30 --data "$D" --save-dir "$S"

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

# The analytics queue as something no bounded read can take: reported, and play goes on.
for make in "mkfifo" "ln -s /dev/zero"; do
  fresh
  echo '{ "Level": 3 }' >"$S/settings.json"
  if [ "$make" = mkfifo ]; then
    mkfifo "$S/analytics-queue.jsonl"
  else
    ln -s /dev/zero "$S/analytics-queue.jsonl"
  fi
  run "analytics queue made with $make" 0 "analytics-queue.jsonl" --headless --autoplay \
    --levels 1 --seed 1 --data "$D" --save-dir "$S" &&
    check "analytics queue made with $make" "level $(settings_value), expected 4" \
      test "$(settings_value)" = 4
done

# A stored seq at the end of 64 bits: the numbers go on from the others, never negative.
fresh
printf '{"seq":1}\n{"seq":9223372036854775807}\n' >"$S/analytics-queue.jsonl"
echo '{"seq":1}' >"$S/analytics-queue.jsonl.tmp"
run "analytics seq at the end of 64 bits" 0 "" --headless --autoplay --levels 1 --seed 1 \
  --data "$D" --save-dir "$S" &&
  check "analytics seq at the end of 64 bits" "the numbers did not go on from the others" \
    grep -q '^{"seq":2,' "$S/analytics-queue.jsonl" &&
  check "analytics seq at the end of 64 bits" "a negative number" no_negative_seq &&
  check "analytics seq at the end of 64 bits" "the killed rewrite is still there" \
    test ! -e "$S/analytics-queue.jsonl.tmp"

# A lock that cannot be taken stops the game as a held one does; nothing is played or written.
for make in "mkdir" "ln -s /nonexistent/openhouse/lock"; do
  fresh
  echo '{ "Level": 3 }' >"$S/settings.json"
  $make "$S/settings.lock"
  run "settings.lock made with $make" 5 "$S/settings.lock is" --headless --autoplay --levels 1 \
    --seed 1 --data "$D" --save-dir "$S" &&
    check "settings.lock made with $make" "the stored level changed" test "$(settings_value)" = 3
done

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

# A broken install file: said, a new install id is made, the game plays on. A collector that
# is not there: the events wait in the queue, the run ends as usual.
fresh
printf '{"install": 42' >"$S/analytics-install.json"
run "unreadable analytics install file" 0 "analytics-install.json is unreadable" --headless \
  --autoplay --levels 1 --seed 1 --data "$D" --save-dir "$S" --analytics-url http://127.0.0.1:9
check "unreadable analytics install file" "the events wait in the queue" \
  test -s "$S/analytics-queue.jsonl"

fresh
run "empty --save-dir" 2 "--save-dir expects a folder" --headless --frames 5 --save-dir ""
run "--analytics-url that is not http" 2 "--analytics-url expects an http:// or https://" \
  --headless --frames 5 --analytics-url file:///etc/passwd
run "empty --data" 2 "--data expects a folder" --headless --frames 5 --data ""
run "headless levels nobody plays" 2 "--levels without --autoplay" --headless --levels 2 \
  --data "$D" --save-dir "$S"
if [ -n "${DISPLAY:-}" ]; then
  run "screenshot into a missing folder" 1 "$work/missing/shot.png: No such file or directory" \
    --frames 600 --screenshot "$work/missing/shot.png" --data "$D" --save-dir "$S"
else
  echo "note: no DISPLAY, the screenshot case is skipped"
fi

echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
