#!/usr/bin/env python3
"""Checks that every source and every header compiles on its own.

A unity build puts several sources into one translation unit, so a source that uses a name whose
header only a neighbour in its batch includes still builds there, and fails in a build without
batches. This runs the compiler's syntax check (no code generation) in parallel over each header
of the tree alone and over each source of a unity build's batches alone, with its target's own
flags:

    tools/check_self_contained.py BUILD_DIR [-j N] [-v] [--root TREE]

BUILD_DIR is a unity build (its compile_commands.json, generated sources and precompiled
headers). The program's sources and headers are checked without the precompiled header a
target is built with (it would stand in for includes a file lacks). The test programs' sources
and headers are checked as a build without batches compiles them, behind the build's
precompiled gtest header (which every test source reads first there too): that is what such a
build needs, and it spares each check gtest's parse. Left out, because the build itself already
compiles them alone: the first source of each batch (nothing precedes it) and sources outside a
batch, of targets without a precompiled header and of the test programs. Left out: generated
sources (one generator's preamble, proven by the first of each batch), and a header that a
checked source of its side includes first (it is checked there). Exits 1 when anything fails or
warns, printing the compiler's messages.

The headers of guest/ also compile together: one translation unit includes every one of them,
in name order, and a second one in the reverse order (each with the headers' flags and
compiler). Two headers that give one name of one namespace two meanings fail there, as does a
name of one header that makes an inline body of another ambiguous, whichever comes first.

When clang++ is installed the checks of what the fuzz build compiles (the program's sources and
headers, the fuzz targets') run with it instead of the build's compiler, and then take in the
sources left out above as well: code that only the build's compiler accepts fails here, not in
the fuzz build. Two clang warnings the build's compiler has no counterpart for are off there: an
unused constant (which a unity batch hides from clang too) and a pragma naming a warning of the
build's compiler. The test programs' headers and sources keep the build's compiler, which alone
builds them. A first include that many of clang's checks with the same flags share is parsed
once, into a precompiled header those checks read in its place: nothing of a source precedes
its first include, so what clang reads from the precompiled header is what it would have parsed
there, and the source's own include of it is then already done.
"""
import argparse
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
# Checks with the same flags and the same first include share its parse when at least this many
# do (precompiling a header costs about four parses of it).
SHARED_FIRST = 6

CLANG_FLAGS = ["-Wno-unused-const-variable", "-Wno-unknown-warning-option"]


def syntax_command(command, source, compiler=None, keep_pch=False):
    """The entry's compiler command made a syntax check of `source` (with `compiler` when given),
    without its precompiled header unless `keep_pch`."""
    args = shlex.split(command)
    out = [compiler or args[0]]
    skip = False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        pch = a == "-include" and uses_pch(args[i + 1:i + 2])
        if a in ("-o", "-c") or (pch and not keep_pch):
            skip = True
            continue
        # g++'s tuning parameters mean nothing to clang, which warns about them.
        if (a != "-Winvalid-pch" or keep_pch) and not (compiler and a.startswith("--param")):
            out.append(a)
    # After the build's own warning flags, which would turn these on again.
    return out + (CLANG_FLAGS if compiler else []) + ["-fsyntax-only", source]


def uses_pch(args):
    """True when the forced include among args is CMake's precompiled header."""
    return any(a.endswith("/cmake_pch.hxx") for a in args)


def ours(src, fuzz):
    """True for a source of the tree that the check takes (not generated; the fuzz targets' only
    with clang)."""
    rel = os.path.relpath(src, ROOT)
    if rel.startswith("..") or rel.split("/")[0] not in HEADER_DIRS:
        return False  # generated
    return not rel.startswith("tests/fuzz/") or fuzz


def test_program_code(path):
    """True for a test program's source or header (which only the build's compiler builds)."""
    rel = os.path.relpath(path, ROOT)
    return rel.startswith("tests/") and not rel.startswith("tests/fuzz/")


def batches(entries, every):
    """{source: command} for the sources the build compiles only after another (in a unity
    batch), or, for the program, behind a precompiled header; with `every`, all the program's
    sources, the fuzz targets' among them."""
    seen = {}
    for e in entries:
        path = e["file"]
        if re.search(r"/Unity/unity_\d+_cxx\.cxx$", path):
            with open(path) as f:
                sources = [os.path.normpath(src) for src in INCLUDE.findall(f.read())]
        else:
            sources = [os.path.normpath(path)]
        # Behind a precompiled header, which the check of the program's sources leaves out, not
        # even the first source of a batch is built alone; a test source keeps it.
        pch = uses_pch(shlex.split(e["command"]))
        for k, src in enumerate(sources):
            alone = not test_program_code(src) and (every or pch)
            if (k > 0 or alone) and ours(src, every):
                seen.setdefault(src, e["command"])
    return seen


def header_flags(entries):
    """The widest flag set of the build: a test program's (gtest, SDL, Boost), behind its
    precompiled gtest header."""
    best = None
    for e in entries:
        command = e["command"]
        if best is None or ("GTEST" in command and uses_pch(shlex.split(command))):
            best = command
    return best


def headers():
    out = []
    for top in HEADER_DIRS:
        for d, _, files in os.walk(os.path.join(ROOT, top)):
            out += [os.path.join(d, f) for f in files if f.endswith(".h")]
    return sorted(out)


def together(scratch, hflags, compiler):
    """The checks of every header of guest/ in one translation unit, in name order and in
    reverse: [(what, command)]."""
    guest = [h for h in headers() if os.path.relpath(h, ROOT).startswith("guest/")]
    jobs = []
    for order, listed in (("in name order", guest), ("in reverse order", guest[::-1])):
        source = os.path.join(scratch, f"guest_headers_{len(jobs)}.cpp")
        with open(source, "w") as f:
            f.writelines(f'#include "{h}"\n' for h in listed)
        cmd = syntax_command(hflags, source, compiler)
        jobs.append((f"the {len(listed)} headers of guest/ together ({order})", cmd))
    return jobs


def first_include(src):
    """The header a source includes before anything else (a name beside the source first, then
    below the tree), or None."""
    with open(src) as f:
        m = FIRST_INCLUDE.match(f.read())
    if not m:
        return None
    for d in (os.path.dirname(src), ROOT):
        header = os.path.normpath(os.path.join(d, m.group(1)))
        if os.path.isfile(header):
            return header
    return None


def shared_first_includes(checks, scratch):
    """[(job, [(source, check, check without it)...])] for the first includes that many of
    clang's `checks` ({source: command}) with the same flags share: a job that precompiles the
    header as the only thing of a translation unit (which checks it on its own with those flags),
    and the checks of those sources, which read it from there."""
    groups = {}
    for src, cmd in checks.items():
        if not os.path.basename(cmd[0]).startswith("clang"):
            continue
        with open(src) as f:
            m = FIRST_INCLUDE.match(f.read())
        # None, or a name found beside the source, before the include directories.
        if not m or os.path.isfile(os.path.join(os.path.dirname(src), m.group(1))):
            continue
        header = os.path.join(ROOT, m.group(1))
        if os.path.isfile(header):
            groups.setdefault((tuple(cmd[:-2]), header), []).append(src)
    out = []
    for k, ((flags, header), members) in enumerate(sorted(groups.items())):
        if len(members) < SHARED_FIRST:
            continue
        pch = os.path.join(scratch, f"{k}.pch")
        job = (header, list(flags) + ["-x", "c++-header", header, "-o", pch])
        out.append((job, [(src, list(flags) + ["-include-pch", pch, "-fsyntax-only", src],
                           checks[src]) for src in sorted(members)]))
    return out


def run(job):
    what, cmd = job
    t = time.monotonic()
    p = subprocess.run(cmd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return what, p.returncode, p.stdout + p.stderr, time.monotonic() - t


def main():
    global ROOT
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("-j", type=int, default=os.cpu_count() or 2)
    ap.add_argument("-v", action="store_true", help="print each check's time")
    ap.add_argument("--root", default=ROOT, help="the tree (default: this script's)")
    opts = ap.parse_args()
    ROOT = os.path.abspath(opts.root)
    with open(os.path.join(opts.build_dir, "compile_commands.json")) as f:
        entries = json.load(f)

    clang = shutil.which("clang++")
    checks = {}
    for src, cmd in batches(entries, clang is not None).items():
        test_code = test_program_code(src)
        checks[src] = syntax_command(cmd, src, None if test_code else clang, keep_pch=test_code)
    hflags = header_flags(entries)
    scratch = tempfile.mkdtemp(prefix="self_contained_", dir=os.path.abspath(opts.build_dir))
    try:
        shared = shared_first_includes(checks, scratch)
        behind = {src for _, members in shared for src, _, _ in members}
        jobs = [(src, cmd) for src, cmd in sorted(checks.items()) if src not in behind]
        # A header that a checked source of its side (the program's, or the test programs' with
        # their precompiled gtest header) includes first is checked with it: nothing precedes
        # it there either.
        first = {(first_include(src), test_program_code(src)) for src in checks}
        for h in headers():
            if (h, test_program_code(h)) in first:
                continue
            # The header as the only thing a translation unit includes (after the precompiled
            # gtest header for a test program's header, as in every source that includes it).
            test_code = test_program_code(h)
            cmd = syntax_command(hflags, "/dev/null", None if test_code else clang,
                                 keep_pch=test_code)[:-1] + ["-x", "c++", "-include", h,
                                                             "/dev/null"]
            jobs.append((h, cmd))
        jobs += together(scratch, hflags, clang)
        with concurrent.futures.ThreadPoolExecutor(opts.j) as pool:
            # A shared first include is precompiled before the checks that read it; when that
            # fails (and is shown) its sources are checked without it.
            first = {pool.submit(run, job): members for job, members in shared}
            rest = [pool.submit(run, job) for job in jobs]
            later = []
            for done in concurrent.futures.as_completed(first):
                _, rc, text, _ = done.result()
                ok = rc == 0 and not text.strip()
                later += [pool.submit(run, (src, cmd if ok else plain))
                          for src, cmd, plain in first[done]]
            results = [f.result() for f in list(first) + rest + later]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    failed = 0
    for what, rc, text, secs in results:
        alone = os.path.isabs(what)
        rel = os.path.relpath(what, ROOT) if alone else what
        if opts.v:
            print(f"{secs:6.2f}s {rel}")
        if rc != 0 or text.strip():
            said = text if text.strip() else f"(the compiler ended with status {rc}, silent)\n"
            how = "does not compile cleanly on its own" if alone else "do not compile cleanly"
            print(f"== {rel} {how}:\n{said}", flush=True)
            failed += rc != 0 or bool(text.strip())
    print(f"self-contained check ({os.path.basename(clang or 'the build compiler')}): "
          f"{len(results)} checks, {len(shared)} of them shared first includes, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
