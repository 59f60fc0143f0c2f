#!/usr/bin/env python3
"""Checks that every source and every header compiles on its own.

A unity build puts several sources into one translation unit, so a source that uses a name whose
header only a neighbour in its batch includes still builds there, and fails in a build without
batches. This runs the compiler's syntax check (no code generation) in parallel over each header
of the tree alone and over each source of a unity build's batches alone, with its target's own
flags:

    tools/check_self_contained.py BUILD_DIR [-j N] [--tests] [-v]

BUILD_DIR is a unity build (its compile_commands.json and generated sources). Every check leaves
out the precompiled header a target is built with (it would stand in for includes a file lacks).
Left out, because the build itself already compiles them alone: the first source of each batch
(nothing precedes it) and sources outside a batch, of targets without a precompiled header. Left
out for their cost unless --tests is given: the test programs' sources (their headers are
checked). Not checked again on its own: a header that a checked source or header includes before
any code of its own (nothing precedes it there either). Left out: generated sources (one
generator's preamble, proven by the first of each batch). A first include that many checked
sources share is parsed once, into a precompiled header their checks read in its place (the
compiler uses one only as a file's first include, where it gives exactly what parsing the header
there would). Exits 1 when anything fails or warns, printing the compiler's messages.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Directories whose headers are checked (generated and third-party headers are not ours).
HEADER_DIRS = ("runtime", "guest", "vu_pages", "tests", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# An include before any code: only blank lines, comments and #pragma once precede it.
FIRST_INCLUDE = re.compile(r'\A(?:\s|//[^\n]*\n|/\*.*?\*/|#\s*pragma\s+once\b[^\n]*\n)*'
                           r'#\s*include\s+"([^"]+)"', re.S)
# Sources with the same flags and the same first include share its parse when at least this many
# do (precompiling a header costs about five parses of it).
SHARED_FIRST = 6


def syntax_command(command, source):
    """The entry's compiler command made a syntax check of `source`, without its precompiled
    header."""
    args = shlex.split(command)
    out = [args[0]]
    skip = False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a in ("-o", "-c") or (a == "-include" and uses_pch(args[i + 1:i + 2])):
            skip = True
            continue
        if a != "-Winvalid-pch":
            out.append(a)
    return out + ["-fsyntax-only", source]


def uses_pch(args):
    """True when the forced include among args is CMake's precompiled header."""
    return any(a.endswith("/cmake_pch.hxx") for a in args)


def batches(entries, tests):
    """{source: command} for the sources the build compiles only after another (in a unity
    batch) or behind a precompiled header."""
    seen = {}
    for e in entries:
        path = e["file"]
        # Behind a precompiled header not even the first source of a batch is built alone.
        pch = uses_pch(shlex.split(e["command"]))
        if re.search(r"/Unity/unity_\d+_cxx\.cxx$", path):
            with open(path) as f:
                sources = [os.path.normpath(src) for src in INCLUDE.findall(f.read())]
            sources = sources if pch else sources[1:]
        elif pch:
            sources = [os.path.normpath(path)]
        else:
            continue  # compiled on its own by the build
        for src in sources:
            rel = os.path.relpath(src, ROOT)
            if rel.startswith("..") or rel.split("/")[0] not in HEADER_DIRS:
                continue  # generated
            if rel.startswith("tests/") and not tests:
                continue
            seen.setdefault(src, e["command"])
    return seen


def header_flags(entries):
    """The widest flag set of the build: a test program's (gtest, SDL, Boost)."""
    best = None
    for e in entries:
        if "GTEST" in e["command"] or best is None:
            best = e["command"]
    return best


def headers():
    out = []
    for top in HEADER_DIRS:
        for d, _, files in os.walk(os.path.join(ROOT, top)):
            out += [os.path.join(d, f) for f in files if f.endswith(".h")]
    return sorted(out)


def first_spelling(path):
    """The name `path` includes before any code of its own, as written, or None."""
    with open(path) as f:
        m = FIRST_INCLUDE.match(f.read())
    return m.group(1) if m else None


def first_include(path):
    """The file of the tree that `path` includes before any code of its own, or None."""
    name = first_spelling(path)
    for base in (os.path.dirname(path), ROOT) if name else ():
        p = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(p):
            return p
    return None


def shared_first_includes(sources, scratch):
    """[(job, [(source, check, check without it)...])]: for a first include that many sources
    with the same flags share, a job that precompiles it as the first thing of a translation unit
    (which checks it on its own), and the checks of those sources, which find it before the
    header itself: what the compiler reads from it is what it would have parsed there."""
    groups = collections.defaultdict(list)
    for src, command in sources.items():
        name = first_spelling(src)
        if not name or os.path.isfile(os.path.join(os.path.dirname(src), name)):
            continue  # none, or found beside the source before any include directory
        groups[(tuple(syntax_command(command, src)[:-2]), name)].append(src)
    out = []
    for k, ((flags, name), members) in enumerate(sorted(groups.items())):
        if len(members) < SHARED_FIRST:
            continue
        wrapper = os.path.join(scratch, str(k), "first.h")
        found = os.path.join(scratch, str(k), "include")
        os.makedirs(os.path.dirname(os.path.join(found, name)), exist_ok=True)
        with open(wrapper, "w") as f:
            f.write(f'#include "{name}"\n')
        # Later includes of the header, where no precompiled header can serve, read it beside.
        os.symlink(os.path.join(ROOT, name), os.path.join(found, name))
        job = (os.path.join(ROOT, name), list(flags) + ["-x", "c++-header", wrapper,
                                                       "-o", os.path.join(found, name + ".gch")])
        checks = [(src, syntax_command(sources[src], src)) for src in sorted(members)]
        out.append((job, [(src, cmd[:-2] + ["-iquote", found] + cmd[-2:], cmd)
                          for src, cmd in checks]))
    return out


def headers_to_check(sources, all_headers):
    """The headers that need a check of their own. One that a checked source or header includes
    before any code is checked with it: nothing precedes it in that translation unit either."""
    first = {f: first_include(f) for f in list(sources) + all_headers}
    included_first = set(first.values())
    own = [h for h in all_headers if h not in included_first]
    covered = set()
    for f in list(sources) + own:
        while f and f not in covered:
            covered.add(f)
            f = first.get(f)
    # Headers that only include each other first, in a cycle, are checked each on its own.
    return own + [h for h in all_headers if h not in covered and h not in own]


def run(job):
    what, cmd = job
    t = time.monotonic()
    p = subprocess.run(cmd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return what, p.returncode, p.stdout + p.stderr, time.monotonic() - t


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("-j", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--tests", action="store_true", help="check the test programs' sources too")
    ap.add_argument("-v", action="store_true", help="print each check's time")
    opts = ap.parse_args()
    with open(os.path.join(opts.build_dir, "compile_commands.json")) as f:
        entries = json.load(f)

    sources = batches(entries, opts.tests)
    scratch = tempfile.mkdtemp(prefix="self_contained_", dir=os.path.abspath(opts.build_dir))
    try:
        shared = shared_first_includes(sources, scratch)
        behind = {src for _, checks in shared for src, _, _ in checks}
        jobs = [(src, syntax_command(cmd, src)) for src, cmd in sorted(sources.items())
                if src not in behind]
        hflags = header_flags(entries)
        for h in sorted(headers_to_check(sources, headers())):
            # The header as the only thing a translation unit includes.
            cmd = syntax_command(hflags, "/dev/null")[:-1] + ["-x", "c++", "-include", h,
                                                              "/dev/null"]
            jobs.append((h, cmd))
        with concurrent.futures.ThreadPoolExecutor(opts.j) as pool:
            # A shared first include is precompiled before the checks that read it.
            first = {pool.submit(run, job): checks for job, checks in shared}
            rest = [pool.submit(run, job) for job in jobs]
            later = []
            for done in concurrent.futures.as_completed(first):
                _, rc, text, _ = done.result()
                ok = rc == 0 and not text.strip()  # else the checks show the header's faults
                later += [pool.submit(run, (src, cmd if ok else plain))
                          for src, cmd, plain in first[done]]
            results = [f.result() for f in list(first) + rest + later]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    failed = 0
    for what, rc, text, secs in sorted(results, key=lambda r: r[0]):
        rel = os.path.relpath(what, ROOT)
        if opts.v:
            print(f"{secs:6.2f}s {rel}")
        if rc != 0 or text.strip():
            print(f"== {rel} does not compile cleanly on its own:\n{text}", flush=True)
            failed += rc != 0 or bool(text.strip())
    print(f"self-contained check: {len(results)} files, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
