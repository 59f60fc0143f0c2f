#!/usr/bin/env python3
"""Which translated functions the sweeps' unmodified runs execute, per subsystem.

usage: coverage.py [--build DIR] [--jobs N] [--no-build] [--no-run] [--table FILE]
                   [--unrun FILE] [--target NAME ...]

Builds the sweep program with the translated code instrumented for gcov (-DTARVEK_COVERAGE=ON,
in DIR, default build-coverage), clears the counts, runs each sweep's unmodified runs (`files
--checks`, `heap --checks` and `natives --sound`, over every level of their lists unless
--target names some), then reads the counts with gcov and prints one row per subsystem: the
translated functions (tools/check_reach.py's definition: a function of namespace `guest` whose
first parameter is the guest context) and how many of them ran. --table writes the table as
Markdown; --unrun writes each function that did not run, by subsystem, with its file and line.
A tool run by hand: not a CI step.
"""
import argparse
import gzip
import json
import os
import re
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_reach import Tree  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The subsystem each directory of guest/ holds (docs/ARCHITECTURE.md's layout).
SUBSYSTEMS = {
    'startup': 5, 'system': 6, 'oslib': 7, 'math': 8, 'script': 9, 'tables': 10, 'render': 11,
    'display': 12, 'model_draw': 13, 'model': 14, 'state_handlers': 25, 'script_natives': 26,
    'world': 27, 'draw_methods': 28, 'geometry_renderers': 29, 'render_lists': 30,
    'particles': 31, 'effects': 32, 'effect_renderers': 33, 'sequencer': 34, 'paths': 35,
    'pooled_records': 36, 'sound': 37, 'text_ui': 38, 'front_end': 39, 'menus': 40,
    'game_state': 41, 'script_types_1': 42, 'script_types_2': 43, 'script_types_3': 44,
    'large_object': 45, 'controlled_objects': 46, 'kind_objects': 47, 'state_classes_1': 48,
    'state_classes_2': 49, 'script_types_4': 50, 'script_types_5': 51, 'small_systems': 52,
}


def subsystem_of(rel):
    parts = rel.split('/')
    return parts[1] if len(parts) > 2 and parts[0] == 'guest' else None


def translated_functions():
    """{(file, name): line} of every translated function of guest/."""
    tree = Tree(ROOT)
    found = {}
    for n in tree.nodes:
        if n.translated:
            found.setdefault((n.src.rel, n.name), n.line)
    return found


def build(build_dir):
    subprocess.run(['cmake', '-S', ROOT, '-B', build_dir, '-G', 'Ninja', '-DCMAKE_UNITY_BUILD=ON',
                    '-DTARVEK_COVERAGE=ON', '-DTARVEK_DEBUG_INFO=OFF', '-DTARVEK_BENCH=OFF'],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', build_dir, '--target', 'tarvek_sweep'], check=True)


def gcda_files(build_dir):
    for dirpath, _, files in os.walk(build_dir):
        for f in files:
            if f.endswith('.gcda'):
                yield os.path.join(dirpath, f)


def run_sweeps(build_dir, jobs, targets):
    for path in gcda_files(build_dir):
        os.remove(path)
    program = os.path.join(build_dir, 'tests', 'sweep', 'tarvek_sweep')
    chosen = []
    for t in targets or ['all']:
        chosen += ['--target', t]
    for sweep, mode in (('files', '--checks'), ('heap', '--checks'), ('natives', '--sound')):
        cmd = [program, sweep, mode, '--jobs', str(jobs)] + chosen
        print('running:', ' '.join(cmd), file=sys.stderr, flush=True)
        # A failure of the sweep is its own report: the counts are read whatever it found.
        result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        summary = [line for line in result.stdout.splitlines() if line.startswith(sweep[:4])]
        print('  ' + (summary[-1] if summary else f'(no summary; status {result.returncode})'),
              file=sys.stderr, flush=True)


def executed(build_dir, jobs):
    """{(file relative to the tree, function name)} of the functions whose count is not 0."""
    ran = set()
    seen = set()

    def one(gcda):
        out = subprocess.run(['gcov', '--json-format', '--stdout', '--object-directory',
                              os.path.dirname(gcda), gcda], cwd=build_dir, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        return out.stdout

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for raw in pool.map(one, list(gcda_files(build_dir))):
            for doc in raw.splitlines():
                if not doc.strip():
                    continue
                try:
                    data = json.loads(doc)
                except json.JSONDecodeError:
                    data = json.loads(gzip.decompress(doc))
                for f in data.get('files', []):
                    rel = os.path.relpath(os.path.join(data.get('current_working_directory', ''),
                                                       f['file']), ROOT).replace(os.sep, '/')
                    if not rel.startswith('guest/'):
                        continue
                    for fn in f.get('functions', []):
                        name = fn.get('demangled_name', fn.get('name', ''))
                        name = name.replace('(anonymous namespace)::', '')
                        # A template's instances count for it.
                        bare = re.sub(r'<.*', '', name.split('(')[0]).split('::')[-1]
                        seen.add((rel, bare))
                        if fn.get('execution_count', 0) > 0:
                            ran.add((rel, bare))
    return ran, seen


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default=os.path.join(ROOT, 'build-coverage'))
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    ap.add_argument('--no-build', action='store_true', help='use the build as it is')
    ap.add_argument('--no-run', action='store_true', help='read the counts the last run left')
    ap.add_argument('--table', help='write the table as Markdown to this file')
    ap.add_argument('--unrun', help='write the functions that did not run to this file')
    ap.add_argument('--target', action='append', default=[], help='this level only (again for more)')
    args = ap.parse_args(argv)
    build_dir = os.path.abspath(args.build)
    if not args.no_build:
        build(build_dir)
    if not args.no_run:
        run_sweeps(build_dir, args.jobs, args.target)
    functions = translated_functions()
    ran, seen = executed(build_dir, args.jobs)
    rows = defaultdict(lambda: [0, 0, 0])  # translated, run, not compiled in
    unrun = defaultdict(list)
    for (rel, name), line in sorted(functions.items()):
        sub = subsystem_of(rel)
        if sub is None:
            continue
        rows[sub][0] += 1
        if (rel, name) in ran:
            rows[sub][1] += 1
        else:
            if (rel, name) not in seen:
                rows[sub][2] += 1
            unrun[sub].append(f'{rel}:{line} {name}')
    order = sorted(rows, key=lambda d: (SUBSYSTEMS.get(d, 99), d))
    table = ['| subsystem | directory | translated | run | share |', '|---|---|---|---|---|']
    total = [0, 0]
    for d in order:
        n, r, _ = rows[d]
        total[0] += n
        total[1] += r
        number = SUBSYSTEMS.get(d, '-')
        table.append(f'| {number} | guest/{d} | {n} | {r} | {100.0 * r / n:.1f}% |')
    table.append(f'| all | | {total[0]} | {total[1]} | {100.0 * total[1] / max(1, total[0]):.1f}% |')
    text = '\n'.join(table) + '\n'
    print(text, end='')
    missing = sum(v[2] for v in rows.values())
    if missing:
        print(f'({missing} translated functions have no counts of their own: always inlined '
              'helpers, or not compiled into the sweep program; they count as not run)',
              file=sys.stderr)
    if args.table:
        with open(args.table, 'w', encoding='utf-8') as fh:
            fh.write(text)
    if args.unrun:
        with open(args.unrun, 'w', encoding='utf-8') as fh:
            for d in order:
                for entry in unrun[d]:
                    fh.write(f'{d}\t{entry}\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
