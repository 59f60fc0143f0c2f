#!/usr/bin/env python3
"""The called-address check on small trees: what it resolves, what it leaves alone, the
exceptions file, the listing and the enforcing mode.

usage: check_called_addresses_test.py CHECK_SCRIPT
"""
import sys

import check_test_support as support

CHECK = sys.argv[1]
check = support.Checks()


def run(files, *args, exceptions=None):
    """(exit code, stdout + stderr) of the check on a tree of {path: text}."""
    if exceptions is not None:
        files = {**files, 'tools/called_address_exceptions.txt': exceptions}
    return support.run_on_tree(CHECK, files, args)


# The callees: entries at 0x100000 + 0x10 * n.
CALLEES = ''.join(f'void f{n}(GuestContext& c) {{}}\nGUEST_FUNCTION(f{n}, 0x{0x100000 + 0x10 * n:x})\n'
                  for n in range(8))
BASE = {
    'guest/lib/callees.cpp': CALLEES,
    'guest/lib/lib.h': '#pragma once\nnamespace guest {\nconstexpr u32 LIB_F1 = 0x100010;\n'
                       'constexpr u32 LIB_F2 = LIB_F1 + 0x10, LIB_MISSING = 0x2000f0;\n'
                       'namespace inner { constexpr u32 F3 = 0x100030; }\n'
                       'enum Entry : u32 { ENTRY_F4 = 0x100040, ENTRY_BEFORE_F5 = 0x10004f, ENTRY_F5 };\n}\n',
    # a constant of the same name in a file the callers do not include
    'guest/other/other.h': 'namespace guest {\nconstexpr u32 LIB_F1 = 0x2000a0;\n}\n',
    # two namespaces that both name SAME
    'guest/lib/xa.h': 'namespace guest::xa { constexpr u32 SAME = 0x100000; }\n',
    'guest/lib/ya.h': 'namespace guest::ya { constexpr u32 SAME = 0x2000a0; }\n',
}


def caller(body, includes=('guest/lib/lib.h',), name='guest/app/app.cpp'):
    inc = ''.join(f'#include "{i}"\n' for i in includes)
    return {name: f'{inc}namespace guest {{\n{body}\n}}\n'}


# Targets the check resolves: (code, address it must name when nothing is registered there).
RESOLVED = [
    ('void a(GuestContext& c) { ps2_call(c, 0x2000b0); }', 0x2000b0),
    ('void a(GuestContext& c) { ps2_invoke<u32>(c, LIB_MISSING, 1u); }', 0x2000f0),
    ('void a(GuestContext& c) { ps2_call_tail(c, u32(LIB_F2 + 0x1000)); }', 0x101020),
    ('void a(GuestContext& c, bool b) { ps2_call(c, b ? LIB_F1 : 0x2000c0); }', 0x2000c0),
    ('void a(GuestContext& c) { constexpr u32 LOCAL = 0x2000d0; ps2_call(c, LOCAL); }', 0x2000d0),
    ('void a(GuestContext& c) { for (u32 f : {LIB_F1, 0x2000e0u}) ps2_call(c, f); }', 0x2000e0),
    ('constexpr u32 TABLE[] = {0x100000, 0x200100};\n'
     'void a(GuestContext& c, u32 i) { ps2_call(c, TABLE[i]); }', 0x200100),
    ('struct Case { u32 key, fn; };\nconstexpr Case CASES[] = {{1, 0x100000}, {2, 0x200110}};\n'
     'void a(GuestContext& c) { for (const Case& k : CASES) ps2_invoke<void>(c, k.fn, k.key); }',
     0x200110),
    ('struct Maker { u32 (*make)(GuestContext&, u32); u32 at; };\n'
     'constexpr Maker MAKER = {nullptr, 0x200150};\n'
     'void a(GuestContext& c) { const Maker& m = MAKER; ps2_invoke<u32>(c, m.at, 1u); }', 0x200150),
    # address-taking helpers: a wrapper, a wrapper of the wrapper, a callback setter, the
    # compiler support's array helper
    ('void call_at(GuestContext& c, u32 routine, u32 x) { ps2_invoke<void>(c, routine, x); }\n'
     'void twice(GuestContext& c, u32 what) { call_at(c, what, 1); call_at(c, what, 2); }\n'
     'void a(GuestContext& c) { twice(c, 0x200120); }', 0x200120),
    ('void set_done_callback(GuestContext& c, u32 callback) { mem_store32(0x500000, callback); }\n'
     'void a(GuestContext& c) { set_done_callback(c, 0x200130); }', 0x200130),
    ('void a(GuestContext& c) { cxx_array_construct(c, 0x500000, 0x100000, 0x200140, 16, 4); }',
     0x200140),
]
for code, address in RESOLVED:
    rc, out = run({**BASE, **caller(code)})
    check(rc == 1 and f'0x{address:06x} is not a registered guest entry' in out
          and 'guest/app/app.cpp:' in out, f'{code!r} names 0x{address:06x}: {out}')

# Addresses stored in guest memory to be called later: a word stored at a field that holds a
# function, one whose word the code loads and calls (directly, through a local, through what a
# function returns; at a fixed place, or a record's field at a fixed record) or one named for a
# function, through an alias of the field, by a registration whose parameter reaches the store
# from a table of rows; a stored word that a function returns; the script's native registration,
# from a table handed to the loop that registers it; the arrays of the frame draw's node draws
# and material calls. Each must be a registered entry.
CALLED_FIELDS = ('constexpr u32 REC_BEGIN = 12, REC_END = 16, REC_VTABLE = 0, HOOK_WORD = 0x500100,'
                 ' MANAGER = 0x500200, M_DONE = 8;\n'
                 'void draw(GuestContext& c, u32 r) {\n'
                 '  const u32 begin = mem_load32(r + REC_BEGIN);\n'
                 '  if (begin != 0) ps2_call(c, begin);\n'
                 '  ps2_call(c, mem_load32(HOOK_WORD));\n'
                 '  ps2_invoke<void>(c, mem_load32(r + M_DONE), r);\n}\n'
                 'u32 end_of(GuestContext&, u32 r) { return mem_load32(r + REC_END); }\n'
                 'void finish(GuestContext& c, u32 r) { ps2_call(c, end_of(c, r)); }\n')
STORED = [
    ('void a(GuestContext& c, u32 r) { mem_store32(r + REC_BEGIN, 0x200160); }', 0x200160),
    ('void a(GuestContext& c, u32 r) { mem_store32(r + REC_END, 0x200170); }', 0x200170),
    ('void a(GuestContext& c) { mem_store32(HOOK_WORD, 0x200180); }', 0x200180),
    ('void a(GuestContext& c) { mem_store32(MANAGER + M_DONE, 0x200190); }', 0x200190),
    ('constexpr u32 REC_DONE_CALLBACK = 20;\n'
     'void a(GuestContext& c, u32 r) { mem_store32(r + REC_DONE_CALLBACK, 0x2001a0); }', 0x2001a0),
    ('constexpr u32 B_BEGIN = REC_BEGIN;\n'
     'void a(GuestContext& c, u32 b, bool k) { mem_store32(b + B_BEGIN, k ? LIB_F1 : 0x2001b0); }',
     0x2001b0),
    ('struct Row { u32 id, begin, end; };\n'
     'constexpr Row ROWS[] = {{1, 0x100000, 0x100010}, {2, 0x2001c0, 0}};\n'
     'void put(GuestContext& c, u32 e, u32 id, u32 first, u32 last) {\n'
     '  mem_store32(e + REC_BEGIN, first);\n  mem_store32(e + REC_END, last);\n}\n'
     'void all(GuestContext& c) {\n'
     '  for (const Row& r : ROWS) put(c, 0x500000, r.id, r.begin, r.end);\n}', 0x2001c0),
    ('u32 pick(GuestContext&, u32 id) { return id == 1 ? LIB_F1 : 0x2001d0; }\n'
     'void a(GuestContext& c, u32 r, u32 id) { mem_store32(r + REC_BEGIN, pick(c, id)); }',
     0x2001d0),
    ('struct Native { u32 name, entry; };\n'
     'constexpr Native NATIVES[] = {{0x300000, 0x100000}, {0x300010, 0x2001e0}};\n'
     'template <size_t N> void natives(GuestContext& c, const Native (&rows)[N]) {\n'
     '  for (const Native& n : rows) script_register_native(c, n.name, n.entry);\n}\n'
     'void a(GuestContext& c) { natives(c, NATIVES); }', 0x2001e0),
    ('void a(GuestContext& c) { script_register_native(c, 0x300000, 0x2001f0); }', 0x2001f0),
    ('constexpr u32 DTYPE_NODE_DRAWS[] = {0x100000, 0x200200};', 0x200200),
    ('constexpr u32 DTYPE_MATERIAL_CALLS[][2] = {{0x100000, 0x100010}, {0x100020, 0x200210}};',
     0x200210),
]
for code, address in STORED:
    rc, out = run({**BASE, **caller(CALLED_FIELDS + code)})
    check(rc == 1 and f'0x{address:06x} is not a registered guest entry' in out
          and 'guest/app/app.cpp:' in out, f'{code!r} names 0x{address:06x}: {out}')
# Registered entries stored there pass, as kind `callback` also under --enforce; a word stored at
# a field that nothing calls through (a table of operations, a loaded word only compared) is
# data.
for code in ['void a(GuestContext& c, u32 r) { mem_store32(r + REC_BEGIN, LIB_F1); }',
             'struct Row { u32 id, begin; };\n'
             'constexpr Row ROWS[] = {{1, 0x100000}, {2, 0x100010}};\n'
             'void put(GuestContext& c, u32 e, u32 begin) { mem_store32(e + REC_BEGIN, begin); }\n'
             'void all(GuestContext& c) { for (const Row& r : ROWS) put(c, 0x500000, r.begin); }',
             'void a(GuestContext& c) { script_register_native(c, 0x300000, LIB_F2); }',
             'constexpr u32 DTYPE_NODE_DRAWS[] = {0x100000, LIB_F1};',
             'void a(GuestContext& c, u32 r) { mem_store32(r + REC_VTABLE, 0x392000); }',
             'constexpr u32 REC_KEY = 24;\n'
             'bool same(GuestContext& c, u32 r, u32 w) { return mem_load32(r + REC_KEY) == w; }\n'
             'void a(GuestContext& c, u32 r) { mem_store32(r + REC_KEY, 0x2000a0); }']:
    for args in ((), ('--enforce',)):
        rc, out = run({**BASE, **caller(CALLED_FIELDS + code)}, *args)
        check(rc == 0, f'{code!r} passes {args}: {out}')
rc, out = run({**BASE, **caller(CALLED_FIELDS + 'void a(GuestContext& c, u32 r) {\n'
                                                  '  mem_store32(r + REC_BEGIN, LIB_F1);\n}')},
              '--list')
check('  guest/app/app.cpp:13: LIB_F1 0x100010 f1 [callback via mem_store32]' in out.splitlines(),
      f'a stored word is listed as a callback: {out}')

# Targets that are registered pass; so do calls through values known only at run time.
PASSING = [
    'void a(GuestContext& c) { ps2_call(c, LIB_F1); ps2_call(c, inner::F3); }',
    'void a(GuestContext& c) { ps2_invoke<void>(c, ENTRY_F4); ps2_invoke<void>(c, ENTRY_F5); }',
    'void a(GuestContext& c, u32 o) { ps2_call(c, mem_load32(o + 8)); }',
    'void a(GuestContext& c, u32 o) { ps2_invoke<void>(c, cxx_vslot(o, 3), o); }',
    'void a(GuestContext& c, u32 fn) { ps2_call(c, fn); }',
    'void a(GuestContext& c, u32 o) { const u32 target = mem_load32(o); ps2_call(c, target); }',
    # the name a file sees is its own include's, not a same-named one elsewhere
    'void a(GuestContext& c) { ps2_call(c, LIB_F1); } // other.h says 0x2000a0',
    # a test-only seam outside guest/ does not count
    'void a(GuestContext& c) {}',
    # a record that carries its translated function is called directly
    'struct Maker { u32 at; u32 (*make)(GuestContext&, u32); };\n'
    'u32 make_one(GuestContext& c, u32 x) { return x; }\n'
    'constexpr Maker MAKERS[] = {{0x2000a0, make_one}, {0x100000, nullptr}};\n'
    'void a(GuestContext& c) {\n'
    '  for (const Maker& m : MAKERS) m.make ? m.make(c, 1) : ps2_invoke<u32>(c, m.at, 1u);\n}',
]
for code in PASSING:
    rc, out = run({**BASE, **caller(code),
                   'tests/app/app_test.cpp': 'void t() { on_call(0x2000a0, nullptr); '
                                             'ps2_call(c, 0x2000a0); }\n'})
    check(rc == 0, f'{code!r} passes: {out}')

# The namespace a file uses decides between same-named constants; a name the check cannot give
# one value fails: two used namespaces disagree, or no constant of an upper-case name is visible.
XY = ('guest/lib/xa.h', 'guest/lib/ya.h')
rc, out = run({**BASE, **caller('using namespace xa;\nvoid a(GuestContext& c) { ps2_call(c, SAME); }',
                                XY)})
check(rc == 0, f'the used namespace decides: {out}')
rc, out = run({**BASE, **caller('void a(GuestContext& c) { ps2_call(c, ya::SAME); }', XY)})
check(rc == 1 and '0x2000a0 is not a registered' in out, f'a qualified name decides: {out}')
rc, out = run({**BASE, **caller('using namespace xa;\nusing namespace ya;\n'
                                'void a(GuestContext& c) { ps2_call(c, SAME); }', XY)})
check(rc == 1 and 'SAME is ambiguous' in out, f'an ambiguous name fails: {out}')
rc, out = run({**BASE, **caller('void a(GuestContext& c) { ps2_call(c, NOT_DEFINED); }')})
check(rc == 1 and 'cannot resolve NOT_DEFINED' in out, f'an unknown constant fails: {out}')

# The exceptions file: a listed address passes; a registered or unreached one is stale.
planted = caller('void a(GuestContext& c) { ps2_call(c, LIB_MISSING); }')
rc, out = run({**BASE, **planted}, exceptions='# why\n0x2000f0 game data\n')
check(rc == 0, f'a listed address passes: {out}')
rc, out = run({**BASE, **planted}, '--unregistered', exceptions='0x2000f0 game data\n')
check(rc == 0 and '(listed: game data)' in out, f'--unregistered shows listed ones: {out}')
for entry, why in [('0x100010 wrongly listed', 'registered as f1'),
                   ('0x2000ff no caller', 'no call reaches it')]:
    rc, out = run({**BASE, **planted}, exceptions=f'0x2000f0 game data\n{entry}\n')
    check(rc == 1 and why in out, f'a stale exception fails ({why}): {out}')
rc, out = run({**BASE, **planted}, exceptions='2000f0\n')
check(rc == 1 and 'expected "0xADDRESS reason"' in out, f'a malformed line fails: {out}')

# The listing: registered targets per directory, with their kind, counts and callees.
listed = {**BASE,
          **caller('void a(GuestContext& c, bool b) {\n  ps2_call(c, LIB_F1);\n'
                   '  ps2_call(c, b ? LIB_F2 : LIB_F1);\n  ps2_call(c, 0x2000b0);\n}'),
          **caller('void s(GuestContext& c) {\n  cxx_register_global_dtor(c, 0x500000, 0x100070, '
                   '0x500010);\n}', name='guest/sys/sys.cpp')}
rc, out = run(listed, '--list')
lines = out.splitlines()
check(rc == 0, f'the listing exits 0 even with unregistered targets: {out}')
check('guest/app: 3 sites, 2 callees (direct 3; app.cpp 3)' in lines, f'per directory: {out}')
check('  guest/app/app.cpp:4: LIB_F1 0x100010 f1 [direct]' in lines, f'a row: {out}')
check('  guest/app/app.cpp:5: LIB_F2 0x100020 f2 [direct]' in lines, f'a conditional: {out}')
check('  guest/sys/sys.cpp:4: 0x100070 0x100070 f7 [callback via cxx_register_global_dtor]'
      in lines, f'a helper row: {out}')
check(not any('0x2000b0' in l for l in lines), f'unregistered targets are not listed: {out}')
check(lines[-1] == 'total: 4 sites, 3 distinct callees (direct 3, callback 1)', f'totals: {out}')

# The enforcing mode: a call by address to a registered entry fails it, of every kind but
# `callback` (the address kept in guest memory), which passes by rule; a site the exceptions
# file names passes.
ENFORCED = [
    ('direct', 'void a(GuestContext& c) { ps2_call(c, LIB_F1); }'),
    ('list', 'void a(GuestContext& c) { for (u32 f : {LIB_F1, LIB_F2}) ps2_call(c, f); }'),
    ('table', 'struct Case { u32 key, fn; };\nconstexpr Case CASES[] = {{1, 0x100010}};\n'
              'void a(GuestContext& c) { for (const Case& k : CASES) ps2_invoke<void>(c, k.fn, k.key); }'),
    ('helper', 'void call_at(GuestContext& c, u32 routine) { ps2_call(c, routine); }\n'
               'void a(GuestContext& c) { call_at(c, LIB_F1); }'),
]
for kind, code in ENFORCED:
    tree = {**BASE, **caller(code)}
    rc, out = run(tree)
    check(rc == 0, f'without --enforce a {kind} call by address passes: {out}')
    rc, out = run(tree, '--enforce')
    check(rc == 1 and 'guest/app/app.cpp:' in out and 'is f1, called by address' in out
          and f'[{kind}' in out, f'--enforce refuses a {kind} call by address: {out}')
    listed = ''.join(f'guest/app/app.cpp 0x{v:06x} reached through a pointer\n'
                     for v in ((0x100010, 0x100020) if kind == 'list' else (0x100010,)))
    rc, out = run(tree, '--enforce', exceptions=listed)
    check(rc == 0, f'a listed {kind} site passes --enforce: {out}')
BY_RULE = [
    'void a(GuestContext& c) { cxx_register_global_dtor(c, 0x500000, 0x100070, 0x500010); }',
    'void a(GuestContext& c) { cxx_array_construct(c, 0x500000, 0x100000, 0x100010, 16, 4); }',
    'void set_done_callback(GuestContext& c, u32 callback) { mem_store32(0x500000, callback); }\n'
    'void a(GuestContext& c) { set_done_callback(c, LIB_F1); }',
    # calls through values known only at run time are not calls to a named entry
    'void a(GuestContext& c, u32 o) { ps2_call(c, mem_load32(o + 8)); ps2_call(c, cxx_vslot(o, 3)); }',
]
for code in BY_RULE:
    rc, out = run({**BASE, **caller(code)}, '--enforce')
    check(rc == 0, f'{code!r} passes --enforce: {out}')
# The listed site is one file: the same call elsewhere still fails.
two = {**BASE, **caller('void a(GuestContext& c) { ps2_call(c, LIB_F1); }'),
       **caller('void b(GuestContext& c) { ps2_call(c, LIB_F1); }', name='guest/app/more.cpp')}
rc, out = run(two, '--enforce', exceptions='guest/app/app.cpp 0x100010 reached through a pointer\n')
check(rc == 1 and 'guest/app/more.cpp:' in out and 'guest/app/app.cpp:' not in out,
      f'a site entry covers its file only: {out}')
# A site entry is stale when its file no longer calls the entry by address outside the rule, or
# when nothing is registered at the address; --list shows the reason of a listed site.
direct = {**BASE, **caller('void a(GuestContext& c) {\n  ps2_call(c, LIB_F1);\n}')}
for entry, why in [('guest/app/app.cpp 0x100020 gone', 'no call by address from the file reaches f2'),
                   ('guest/app/other.cpp 0x100010 elsewhere', 'no call by address from the file'),
                   ('guest/app/app.cpp 0x2000f0 unregistered', 'no registered entry there')]:
    for args in ((), ('--enforce',)):
        rc, out = run(direct, *args, exceptions=f'guest/app/app.cpp 0x100010 kept\n{entry}\n')
        check(rc == 1 and why in out, f'a stale site entry fails {args} ({why}): {out}')
rc, out = run({**BASE, **caller('void a(GuestContext& c) {\n  cxx_register_global_dtor(c, 0, 0x100070, 0);\n}')},
              exceptions='guest/app/app.cpp 0x100070 stored\n')
check(rc == 1 and 'no call by address from the file reaches f7' in out,
      f'a site entry for a call accepted by rule is stale: {out}')
rc, out = run(direct, '--list', exceptions='guest/app/app.cpp 0x100010 reached through a pointer\n')
check(rc == 0 and '  guest/app/app.cpp:4: LIB_F1 0x100010 f1 [direct] (listed: reached through a pointer)'
      in out.splitlines(), f'the listing shows a listed site: {out}')
rc, out = run(direct, exceptions='guest/app/app.cpp 100010 no 0x\n')
check(rc == 1 and 'guest/DIR/FILE 0xADDRESS reason' in out, f'a malformed site line fails: {out}')

check.report()
