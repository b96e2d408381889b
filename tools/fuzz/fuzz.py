#!/usr/bin/env python3
"""Fuzzes the game with mutated scene files, damaged stored values and random input scripts.

Run by hand against a sanitizer build, for example:
    tools/fuzz/fuzz.py --game build-asan/eightworlds --runs 300 --out /tmp/fuzz
Every run whose game crashed (a signal, a sanitizer report, an exit other than 0, 1 or 2) or hung is
kept in --out with the command that reproduces it. Add each new crash to tests/corpus/ with its
expected outcome in tests/game/FuzzCorpusTest.cpp, so it is replayed by every test run.
"""
import argparse
import json
import pathlib
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXTREMES = [1e999, -1e999, 1e300, -1e300, 1e-30, 1e7, -1e7, -1, 0, 2**31, 2**63, 0.5]
TEXTS = ["", "x" * 300, "../../etc", "\u00e9\u2713", "a" * 100000]


def mutate_value(value, rng, depth=0):
    """A copy of a JSON value with one random change somewhere in it."""
    if isinstance(value, dict) and value and rng.random() < 0.8:
        key = rng.choice(list(value))
        return {**value, key: mutate_value(value[key], rng, depth + 1)}
    if isinstance(value, list) and value and rng.random() < 0.8:
        i = rng.randrange(len(value))
        return value[:i] + [mutate_value(value[i], rng, depth + 1)] + value[i + 1:]
    choice = rng.random()
    if choice < 0.4:
        return rng.choice(EXTREMES)
    if choice < 0.6:
        return rng.choice(TEXTS)
    if choice < 0.7:
        nested = value
        for _ in range(rng.choice([10, 300, 2000])):
            nested = [nested]
        return nested
    if choice < 0.8:
        return None
    return [value] * rng.randint(2, 50)


def dump(value):
    # Python writes inf as "Infinity"; the game's content is JSON, where 1e999 is the honest spelling.
    return json.dumps(value).replace("-Infinity", "-1e999").replace("Infinity", "1e999").replace("NaN", "1e999")


def run(game, args, timeout):
    try:
        done = subprocess.run([str(game), *args], capture_output=True, text=True, timeout=timeout,
                              env={"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy",
                                   "ASAN_OPTIONS": "detect_leaks=1",
                                   "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1", "PATH": "/usr/bin:/bin"})
    except subprocess.TimeoutExpired:
        return "hung"
    sanitizer = "Sanitizer" in done.stderr or "runtime error:" in done.stderr
    if done.returncode not in (0, 1, 2) or sanitizer:
        return f"exit {done.returncode}\n{done.stderr[-4000:]}"
    return None


def fuzz_scene(game, rng, work):
    assets = work / "Assets"
    shutil.copytree(ROOT / "Assets", assets, ignore=shutil.ignore_patterns("*.cpp", "*.hpp"))
    files = sorted((assets / "Scenes").glob("*.json")) + sorted((assets / "Prefabs").rglob("*.json")) + \
        sorted((assets / "Skins").glob("*.json"))
    target = rng.choice(files)
    data = json.loads(target.read_text())
    for _ in range(rng.randint(1, 3)):
        data = mutate_value(data, rng)
    target.write_text(dump(data))
    return ["--check", "--assets", str(assets)], f"mutated {target.relative_to(assets)}"


def fuzz_store(game, rng, work):
    prefs = work / "prefs.sqlite"
    run(game, ["--headless", "--frames", "2", "--prefs", str(prefs)], 60)
    keys = ["Star_Number", "Score_Number", "Sublevel_Unlocked", "SETTINGS_VOLUME", "SETTINGS_JOYSTICK_POSITION",
            "SETTINGS_LASE_CLIP_NAME", "SETTINGS_LASE_CLIP_POSITION", "PLAYER_NAME", "DEVICE_ID", "HIGH_SCORES"]
    values = [b"\x00\xff", 2**40, -2**40, 1e300, 4294968, "9" * 400, "1,2,x", "", 3.5, ",,,,"]
    db = sqlite3.connect(prefs)
    db.execute("PRAGMA ignore_check_constraints = 1")
    changed = []
    for key in rng.sample(keys, rng.randint(1, 4)):
        value = rng.choice(values)
        db.execute("INSERT OR REPLACE INTO prefs VALUES (?, ?)", (key, value))
        changed.append(f"{key}={value!r:.40}")
    db.commit()
    db.close()
    scene = rng.choice(["Main Menu", "Levels", "Settings", "HighScores", "Level 1_1"])
    return ["--headless", "--frames", "90", "--scene", scene, "--prefs", str(prefs)], ", ".join(changed)


def fuzz_input(game, rng, work):
    lines, time = [], 0.0
    commands = ["press right", "release right", "press space", "tap {x} {y}", "click {x} {y}",
                "touch {f} down {x} {y}", "touch {f} move {x} {y}", "touch {f} up", "mouse down {x} {y}",
                "mouse up {x} {y}", "axis Horizontal {v}", "axis Jump off"]
    for _ in range(rng.choice([10, 200, 5000])):
        time += rng.choice([0, 0, 0.01, 0.5])
        lines.append(f"{time:.2f} " + rng.choice(commands).format(
            x=rng.randint(-100, 2000), y=rng.randint(-100, 2000), f=rng.randint(0, 12), v=rng.uniform(-1, 1)))
    script = work / "fuzz.input"
    script.write_text("\n".join(lines) + "\n")
    return ["--headless", "--seconds", f"{min(time, 5) + 0.5:.2f}", "--scene", rng.choice(["Main Menu", "Levels"]),
            "--input", str(script), "--prefs", str(work / "prefs.sqlite")], f"{len(lines)} lines"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", type=pathlib.Path, default=ROOT / "build-asan" / "eightworlds")
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kinds", default="scene,store,input")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("fuzz-findings"))
    options = parser.parse_args()
    makers = {"scene": fuzz_scene, "store": fuzz_store, "input": fuzz_input}
    kinds = [makers[k] for k in options.kinds.split(",")]
    rng = random.Random(options.seed)
    found = 0
    for n in range(options.runs):
        with tempfile.TemporaryDirectory(prefix="ew-fuzz-") as temp:
            work = pathlib.Path(temp)
            args, what = rng.choice(kinds)(options.game, rng, work)
            failure = run(options.game, args, options.timeout)
            print(f"{n}: {what[:100]}: {'CRASH' if failure else 'ok'}", flush=True)
            if failure:
                found += 1
                keep = options.out / f"finding-{options.seed}-{n}"
                shutil.copytree(work, keep)
                (keep / "README").write_text(f"{what}\n{options.game} {' '.join(args)}\n{failure}\n")
    print(f"{options.runs - found} passed, {found} failed")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
