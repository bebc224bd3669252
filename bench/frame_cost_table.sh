#!/usr/bin/env bash
# The frame-cost figures beside their floor (the bare SDL2 + GL window the window benchmarks
# open), on every core and on two (taskset -c 0,1), in one run: every benchmark program built
# in <build>/bench runs in both, the cold start once more with Mesa's shader cache off, and the
# web budget (bench/web_budget.mjs) when the web build and playwright-core are there; then the
# table is printed with its ratios, followed by every benchmark's own figures.
#
#   scripts/build && bench/frame_cost_table.sh [build-dir]    (default build/)
#   OPENHOUSE_BENCH_FILTER=Level bench/frame_cost_table.sh    (only benchmarks matching a regex)
#
# The results stay in <build-dir>/frame-cost/ (JSON from each program, logs, the table as
# table.md). Without a display it runs under xvfb-run. Expect about half an hour: llvmpipe
# draws every window frame on the CPU, and the machine's other work shows in the figures, so
# compare runs made side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x2048x24" "$0" "$@"
fi
if ! ls "$build"/bench/bench_* >/dev/null 2>&1; then
  echo "frame_cost_table: no benchmarks in $build/bench (run scripts/build first)" >&2
  exit 2
fi
out=$build/frame-cost
rm -rf "$out"
filter=${OPENHOUSE_BENCH_FILTER:-}
for mode in all two; do
  mkdir -p "$out/$mode"
  prefix=()
  [ "$mode" = two ] && prefix=(taskset -c 0,1)
  for program in "$build"/bench/bench_*; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    args=(--benchmark_out="$out/$mode/$name.json" --benchmark_out_format=json)
    [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
    echo "[$mode] $name" >&2
    "${prefix[@]}" "$program" "${args[@]}" >"$out/$mode/$name.log" 2>&1 ||
      echo "[$mode] $name failed (see $out/$mode/$name.log)" >&2
    # The first start on a machine: no save folder and no shader cache of Mesa's either.
    if [ "$name" = bench_render_game_bench ] && { [ -z "$filter" ] || [[ ProcessToFirstFrameAndExit =~ $filter ]]; }; then
      MESA_SHADER_CACHE_DISABLE=true "${prefix[@]}" "$program" \
        --benchmark_filter='ProcessToFirstFrameAndExit/kept_save:0' \
        --benchmark_out="$out/$mode/cold.json" --benchmark_out_format=json \
        >"$out/$mode/cold.log" 2>&1 || echo "[$mode] cold start failed" >&2
    fi
  done
  if [ -z "$filter" ] && [ -f build-web/index.wasm ] && [ -d tests/web/node_modules/playwright-core ]; then
    echo "[$mode] web budget" >&2
    "${prefix[@]}" node bench/web_budget.mjs build-web >"$out/$mode/web_budget.txt" 2>&1 ||
      echo "[$mode] the web budget reports a broken budget (see $out/$mode/web_budget.txt)" >&2
  fi
done
python3 bench/frame_cost_table.py "$out" | tee "$out/table.md"
