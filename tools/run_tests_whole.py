#!/usr/bin/env python3
"""Runs every test program whole: all its tests in one process, in their order and shuffled.

ctest runs each test in a process of its own, so a test that depends on what an earlier one
left behind (a used-up diagnostic limit, a run-time block left started, a switched clock) passes
there and fails when a developer runs the program directly. This runs each test program of a
build the way ctest would (its environment and working directory, disabled tests included) but
without a filter, once in order and once shuffled per seed:

    tools/run_tests_whole.py BUILD_DIR [-j N] [--seeds 1,2,3] [--no-order] [--timeout S] [-v]
                           [--only NAME...]

The programs are the ones ctest's gtest cases name (`ctest --show-only=json-v1`). Prints each
failing run with the tests that failed in it (or its end, when the process died) and exits 1
when any run failed.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

FAILED = re.compile(r"^\[  FAILED  \] (\S+)(?:, where| \(|$)", re.M)


def programs(build_dir):
    """{program: (environment, working directory, ctest's flags without the filter)}."""
    out = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                         capture_output=True, text=True, check=True).stdout
    found = {}
    for t in json.loads(out)["tests"]:
        cmd = t.get("command") or []
        if not any(a.startswith("--gtest_filter=") for a in cmd[1:]):
            continue
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(os.environ)
        for kv in props.get("ENVIRONMENT", []):
            k, _, v = kv.partition("=")
            env[k] = v
        flags = [a for a in cmd[1:] if not a.startswith("--gtest_filter=")]
        found.setdefault(cmd[0], (env, props.get("WORKING_DIRECTORY"), flags))
    return found


def run(program, env, cwd, flags, seed, timeout, build_dir):
    extra = [] if seed is None else ["--gtest_shuffle", f"--gtest_random_seed={seed}"]
    # Runs of one program side by side keep their files (TEST_TMPDIR) apart; a failed run's
    # are left for looking at.
    tmp = os.path.join(os.path.abspath(build_dir), "whole_runs",
                       f"{os.path.basename(program)}_{'order' if seed is None else seed}")
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    env = dict(env, TEST_TMPDIR=tmp + "/")
    t = time.monotonic()
    # A session of its own: a hang is ended with what it started (death tests' children, X).
    p = subprocess.Popen([program, *flags, *extra], env=env, cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        rc = "none (it did not end)"
    text = out.decode(errors="replace")
    if rc == 0:
        shutil.rmtree(tmp, ignore_errors=True)
    return program, seed, rc, text, time.monotonic() - t


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("-j", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--seeds", default="1,2,3",
                    help="comma-separated seeds of the shuffled runs (empty: in order only)")
    ap.add_argument("--no-order", action="store_true", help="only the shuffled runs")
    ap.add_argument("--timeout", type=float, default=900,
                    help="seconds after which a run counts as hanging (default 900)")
    ap.add_argument("-v", action="store_true", help="print what each failed test printed")
    ap.add_argument("--only", nargs="*", default=[], help="program names to run (default: all)")
    opts = ap.parse_args()
    seeds = ([] if opts.no_order else [None]) + [int(s) for s in opts.seeds.split(",") if s.strip()]
    found = programs(opts.build_dir)
    if opts.only:
        found = {p: v for p, v in found.items() if os.path.basename(p) in opts.only}
    # The longest programs first, so the pool's last jobs are short ones.
    jobs = sorted(((p, s) for p in found for s in seeds), key=lambda j: -os.path.getsize(j[0]))
    failed = 0
    seconds = 0.0
    with concurrent.futures.ThreadPoolExecutor(opts.j) as pool:
        futures = [pool.submit(run, p, *found[p], s, opts.timeout, opts.build_dir) for p, s in jobs]
        for f in concurrent.futures.as_completed(futures):
            program, seed, rc, text, secs = f.result()
            seconds += secs
            if rc == 0:
                continue
            failed += 1
            how = "in order" if seed is None else f"shuffled, seed {seed}"
            names = sorted(set(FAILED.findall(text)))
            print(f"== {os.path.relpath(program, opts.build_dir)} ({how}, {secs:.0f}s): "
                  f"exit status {rc}")
            for n in names:
                print(f"   {n}")
                if opts.v:  # what the test printed, up to its end line
                    start = text.find(f"[ RUN      ] {n}\n")
                    lines = text[start:].splitlines()[1:] if start >= 0 else []
                    for line in lines[:20]:
                        if line.startswith("[  FAILED  ]"):
                            break
                        print(f"      {line}")
            if not names:  # the process died: its last lines say where
                print("   " + "\n   ".join(text.rstrip().splitlines()[-15:]))
    print(f"whole test programs: {len(found)} programs, {len(jobs)} runs ({seconds:.0f} s in "
          f"all), {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
