#!/usr/bin/env python3
"""The game-data check and the writer of its described addresses on small trees: the literals in
scope, the ones left alone, the three ways an address is declared, stale lines, and what the
writer reads from the descriptions.

usage: check_game_data_test.py CHECK_SCRIPT WRITER_SCRIPT
"""
import os
import subprocess
import sys
import tempfile

import check_test_support as support

CHECK, WRITER = sys.argv[1], sys.argv[2]
check = support.Checks()


def run(files, *args):
    """(exit code, stdout + stderr) of the check on a tree of {path: text}."""
    return support.run_on_tree(CHECK, files, args)


def guest(body):
    return f'namespace guest {{\n{body}\n}}\n'


REGISTERED = guest('void f(GuestContext& c) {}\nGUEST_FUNCTION(f, 0x100010)')


def tree(body, described='', exceptions=''):
    return {'guest/lib/f.cpp': REGISTERED, 'guest/app/app.cpp': guest(body),
            'tools/described_addresses.txt': '# described\n' + described,
            'tools/called_address_exceptions.txt': exceptions}


# Code that fails: each literal is an address of the executable's part of RAM that nothing
# declares. (code, address the report must name, what it shows)
UNDECLARED = [
    ('constexpr u32 HANDLERS = 0x36f060;', 0x36f060, 'HANDLERS'),
    ('constexpr u32 A = 0x36f448, B = 0x36f060;', 0x36f060, 'B'),
    ('void g(GuestContext& c) { guest_back_edge(c, 0x1027d0); }', 0x1027d0,
     'void g(GuestContext& c) { guest_back_edge(c, 0x1027d0); }'),
    ('void g(GuestContext& c) { some_long_function_name(c, 0, 1, 2, 0x1027d0, 3, 4, 5, 6); }',
     0x1027d0, '...some_long_function_name(c, 0, 1, 2, 0x1027d0, 3, 4, 5, 6); }'),
    ('u32 g(u32 a) { return a <= 0x3acb6c; }', 0x3acb6c, None),
    ('u32 g(u32 o) { return mem_load32(0x36f060 + o); }', 0x36f060, None),
    ('constexpr u32 LOWEST = 0x80001;', 0x80001, 'LOWEST'),
    ('constexpr u32 HIGHEST = 0x1fffffe;', 0x1fffffe, 'HIGHEST'),
    ('constexpr u32 SPELT = 0x0036F060u;', 0x36f060, 'SPELT'),
    ('#define TABLE_AT 0x36f060', 0x36f060, None),
]
for code, address, what in UNDECLARED:
    rc, out = run(tree(code, described='0x36f448\n' if '0x36f448' in code else ''))
    shown = f' ({what}) has no source' if what else ' ('
    check(rc == 1 and f'guest/app/app.cpp:2: 0x{address:06x}{shown}' in out
          and out.count('has no source:') == 1 and 'is stale' not in out,
          f'{code!r} names 0x{address:06x}: {out}')

# Code that passes: outside the range, masks, operands of bitwise, multiplying and shifting
# operators, comments and strings, and the three declared forms.
PASSING = [
    'constexpr u32 OWNED = 0x7fff0, BELOW = 0x7ffff, ABOVE = 0x2000000, FLOAT_ONE = 0x3f800000;',
    'constexpr u32 BIT = 0x100000, LOW_BITS = 0xfffff, TOP = 0x1ffffff;',
    'u32 g(u32 v) { return (v & 0xe0000) | (v ^ 0x3fffe7) | (0x1c0000 & v); }',
    'u32 g(u32 i) { return i * 0x01010101u + (0x01000001 * i) + (i << 0x80001); }',
    'u32 g(u32 v) { v &= 0xe0000; v |= 0x1c0000; return ~0x3fffe7 & v; }',
    '// the table at 0x36f060 is left alone\nconst char* s = "0x36f060"; /* 0x3998cc */',
    'constexpr u32 ENTRY = 0x100010;  // a registered entry',
    'constexpr u32 TABLE = 0x36f448, FIELD = TABLE + 12;  // described, and derived from it',
    'constexpr u32 CALLED = 0x2000f0;  // an exception',
    'constexpr u32 SITE = 0x100020;  // the address of a site exception',
]
for code in PASSING:
    rc, out = run(tree(code, described='0x36f448\n' if '0x36f448' in code else '',
                       exceptions='0x2000f0 no document describes it\n'
                                  'guest/app/app.cpp 0x100020 the game calls it by address\n'))
    check(rc == 0, f'{code!r} passes: {out}')

# The described addresses: a line no literal uses any more is stale; a line that is not one
# address fails.
rc, out = run(tree('constexpr u32 TABLE = 0x36f448;', described='0x36f448\n0x3998cc\n'))
check(rc == 1 and 'tools/described_addresses.txt:3: 0x3998cc is stale: no literal of guest/ uses it'
      in out, f'a stale described address: {out}')
rc, out = run(tree('constexpr u32 TABLE = 0x36f448;', described='0x36f448\n36f448\n'))
check(rc == 1 and 'expected one address' in out, f'a malformed line: {out}')

# --list: each literal of the range with how it is declared.
rc, out = run(tree('constexpr u32 TABLE = 0x36f448, ENTRY = 0x100010, NEW = 0x36f060;',
                   described='0x36f448\n'), '--list')
lines = out.splitlines()
check(rc == 0 and 'guest/app/app.cpp:2: 0x36f448 (TABLE): described' in lines
      and 'guest/app/app.cpp:2: 0x100010 (ENTRY): registered entry f' in lines
      and 'guest/app/app.cpp:2: 0x36f060 (NEW): undeclared' in lines
      and lines[-1] == '4 literals of 3 addresses, 1 undeclared', f'the listing: {out}')

# The writer: hex numbers in any spelling, read whole, of every markdown text; it writes those
# the tree uses that no registration or exception declares, and the check then passes.
DESCRIPTIONS = {
    'a.md': 'The table lies at 0x36F448; its twin at 0x0036f460.\n',
    'sub/b.md': 'Counters at 0x3acb940, a longer number; the entry 0x100010, and 0x2000f0.\n',
    'c.txt': 'not markdown: 0x3998cc\n',
}
USES = ('constexpr u32 T = 0x36f448, TWIN = 0x36f460, IN_USE = 0x3acb94, COUNTERS = 0x3acb940 >> 4;\n'
        'constexpr u32 E = 0x100010, X = 0x2000f0, S = 0x3998cc;')
with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as docs:
    support.write_tree(docs, DESCRIPTIONS)
    support.write_tree(root, tree(USES, exceptions='0x2000f0 no document describes it\n'))
    r = subprocess.run([sys.executable, WRITER, docs, '--root', root], capture_output=True, text=True)
    check(r.returncode == 0, f'the writer runs: {r.stdout}{r.stderr}')
    with open(os.path.join(root, 'tools', 'described_addresses.txt')) as f:
        written = [line.strip() for line in f if not line.startswith('#')]
    check(written == ['0x36f448', '0x36f460'], f'what the writer keeps: {written}')
    r = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)
    out = r.stdout + r.stderr
    check(r.returncode == 1 and '0x3acb94 (IN_USE) has no source' in out
          and '0x3998cc (S) has no source' in out and out.count('has no source:') == 2,
          f'the check after the writer: {out}')
    r = subprocess.run([sys.executable, WRITER, os.path.join(docs, 'a.md'), '--root', root],
                       capture_output=True, text=True)
    check(r.returncode == 2 and 'is not a directory' in r.stderr, f'not a directory: {r.stderr}')

check.report()
