#!/usr/bin/env python3
"""Prints the frame-cost table from the results bench/frame_cost_table.sh collected.

    bench/frame_cost_table.py <results folder>     (with all/ and two/ inside)

Each figure is taken from the benchmark that measures it, on every core and on two, beside
its floor where it has one (the bare SDL2 + GL window of the window benchmarks) with the
ratio; a figure whose benchmark did not run says so. Every benchmark's own figures follow.
"""
import json
import os
import re
import sys

MODES = (("all", "all cores"), ("two", "2 cores"))


def load(folder):
    """{benchmark name: entry} of every JSON file in a mode's folder; cold.json apart."""
    found, cold = {}, {}
    if not os.path.isdir(folder):
        return found, cold
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        target = cold if name == "cold.json" else found
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                target.setdefault(b["name"], b)
    return found, cold


def pick(found, pattern):
    """The first benchmark whose name matches, if it ran without an error."""
    for name, b in found.items():
        if re.search(pattern, name) and not b.get("error_occurred"):
            return b
    return None


def counter(b, key):
    return None if b is None or key not in b else float(b[key])


def web(folder):
    try:
        with open(os.path.join(folder, "web_budget.txt"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    m = re.search(r"longest task while loading and playing: (\d+) ms \(runs ([^;]+);", text)
    return (float(m.group(1)), m.group(2)) if m else None


def ms(v, digits=1):
    return "-" if v is None else f"{v:.{digits}f} ms"


def ratio(v, floor):
    return "-" if v is None or not floor else f"{v / floor:.2f}x"


def rows(results):
    """(figure, [(value, floor, ratio) per mode], aim)"""
    out = []

    def row(figure, aim, cell):
        out.append((figure, [cell(*results[m]) for m, _ in MODES], aim))

    def start(found, cold, which):
        source = found if which == 1 else cold
        b = pick(source, rf"ProcessToFirstFrameAndExit/kept_save:{which}\b")
        game, bare = counter(b, "game_ms"), counter(b, "bare_ms")
        return ms(game, 0), ms(bare, 0), ratio(game, bare)

    row("exec to first frame, warm (kept save folder and Mesa cache)", "< 1.3x",
        lambda f, c, w: start(f, c, 1))
    row("exec to first frame, cold (fresh save folder, Mesa's shader cache off)", "< 1.8x",
        lambda f, c, w: start(f, c, 0))

    def level(f, c, w):
        b = pick(f, r"LevelAtDefaultQuality")
        fps, p99 = counter(b, "fps"), counter(b, "p99_ms")
        return ("-" if b is None else f"{fps:.0f} fps; p99 {p99:.1f} ms"), "-", "-"

    row("autoplayed level at default quality", "60 fps, p99 < 16.7 ms", level)

    def screens(f, c, w):
        b = pick(f, r"LevelAtDefaultQuality")
        if b is None:
            return "-", "-", "-"
        parts = [f"{s} {counter(b, s + '_p99_ms'):.1f}" for s in
                 ("office", "street", "dialogue", "design", "rewards")
                 if counter(b, s + "_p99_ms") is not None]
        return ", ".join(parts) + " ms", "-", "-"

    row("per screen p99 at default quality", "< 16.7 ms", screens)

    def street(f, c, w):
        b = pick(f, r"StreetFrame/x:16\b")
        floor = pick(f, r"FloorBareWindowFrame")
        v, fl = counter(b, "main_cpu_ms"), counter(floor, "main_cpu_ms")
        return ms(v, 2), ms(fl, 2), ratio(v, fl)

    row("main-thread CPU per frame, street x16", "< 1.5 ms", street)

    def memory(f, c, w):
        b = pick(f, r"GamePeakMemoryOneLevel")
        floor = pick(f, r"ProcessToFirstFrameAndExit/kept_save:1\b")
        v, fl = counter(b, "peak_rss_mb"), counter(floor, "bare_rss_mb")
        mb = lambda x: "-" if x is None else f"{x:.0f} MB"
        return mb(v), mb(fl), ratio(v, fl)

    row("peak memory, one windowed level", "< 1.5x", memory)

    def played(f, c, w):
        b = pick(f, r"PlayedLevelFrameWithBot")
        if b is None:
            return "-", "-", "-"
        unit = b.get("time_unit", "us")
        return f"{float(b['real_time']):.2f} {unit}", "-", "-"

    row("played headless frame, bot on", "< 2.5 us", played)

    def browser(f, c, w):
        return ("-" if w is None else f"{w[0]:.0f} ms (runs {w[1]})"), "-", "-"

    row("browser: longest task while loading and playing", "< 100 ms", browser)
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    results = {}
    for mode, _ in MODES:
        found, cold = load(os.path.join(root, mode))
        results[mode] = (found, cold, web(os.path.join(root, mode)))
    header = "| figure |" + "".join(f" {label} | floor | ratio |" for _, label in MODES) + " aim |"
    print(header)
    print("|---|" + "---|---|---|" * len(MODES) + "---|")
    for figure, cells, aim in rows(results):
        print(f"| {figure} |" + "".join(f" {v} | {fl} | {r} |" for v, fl, r in cells) +
              f" {aim} |")
    for mode, label in MODES:
        found, cold, _ = results[mode]
        print(f"\n{label}: every benchmark")
        for name, b in list(found.items()) + [("(cold) " + n, b) for n, b in cold.items()]:
            if b.get("error_occurred"):
                print(f"  {name}: {b.get('error_message', 'error')}")
                continue
            skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
                    "repetitions", "repetition_index", "threads", "iterations", "real_time",
                    "cpu_time", "time_unit", "aggregate_name", "aggregate_unit"}
            extra = ", ".join(f"{k}={float(v):.4g}" for k, v in b.items()
                              if k not in skip and isinstance(v, (int, float)))
            print(f"  {name}: {float(b['real_time']):.4g} {b.get('time_unit', '')}"
                  + (f"; {extra}" if extra else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
