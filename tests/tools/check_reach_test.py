#!/usr/bin/env python3
"""The reach check on small trees: the roots, reach passed on through calls, tables and macros,
names seen by file, the list of unreached functions and its stale entries, and the census of
slot calls.

usage: check_reach_test.py CHECK_SCRIPT
"""
import sys

import check_test_support as support

CHECK = sys.argv[1]
check = support.Checks()


def run(files, *args, listed=None):
    """(exit code, stdout + stderr) of the check on a tree of {path: text}."""
    if listed is not None:
        files = {**files, 'tools/unreached_functions.txt': listed}
    return support.run_on_tree(CHECK, files, args)


def guest(body, includes=('guest/lib/lib.h',)):
    inc = ''.join(f'#include "{i}"\n' for i in includes)
    return f'{inc}namespace guest {{\n{body}\n}}\n'


LIB_H = guest('void helper(GuestContext& c, u32 x);\nvoid shared(GuestContext& c);', ())
ROOT = 'void entry(GuestContext& c) { helper(c, 1); }\nGUEST_FUNCTION(entry, 0x100000)\n'


def tree(app, **more):
    files = {'guest/lib/lib.h': LIB_H,
             'guest/lib/lib.cpp': guest('void helper(GuestContext& c, u32 x) { shared(c); }\n'
                                        'void shared(GuestContext& c) {}'),
             'guest/app/app.cpp': guest(app)}
    files.update({k.replace('__', '/').replace('_cpp', '.cpp').replace('_h', '.h'): v
                  for k, v in more.items()})
    return files


def unreached(out):
    """The names the check reports as not reached."""
    return sorted(line.split(': ')[1].split(' ')[0] for line in out.splitlines()
                  if ' is not reached in play' in line)


# Each case: the code of guest/app/app.cpp (beside lib.h/lib.cpp, whose helper and shared are
# reached only through the app), and the names the check must report.
CASES = [
    ('registered, with what it calls', ROOT, []),
    ('nothing reaches the library', 'void entry(GuestContext& c) {}\nGUEST_FUNCTION(entry, 0x100000)',
     ['helper', 'shared']),
    ('bound by slot', 'void op(GuestContext& c) { helper(c, 2); }\nGUEST_SLOT(op, 0x394500, 56)', []),
    ('bound in a built table',
     'void op(GuestContext& c) { helper(c, 2); }\nGUEST_TABLE(KOB1_TABLE, 0x3943f0, 128)\n'
     'GUEST_SLOT(op, KOB1_TABLE, 92)', []),
    ('a parameter hides the function of its name',
     'void entry(GuestContext& c, u32 helper) { u32 x = helper; (void)x; }\n'
     'GUEST_FUNCTION(entry, 0x100000)', ['helper', 'shared']),
    ('called only by a function nothing reaches',
     'void caller(GuestContext& c) { helper(c, 3); }', ['caller', 'helper', 'shared']),
    ('recursion reaches nothing',
     'void a(GuestContext& c);\nvoid b(GuestContext& c) { a(c); helper(c, 0); }\n'
     'void a(GuestContext& c) { b(c); a(c); }', ['a', 'b', 'helper', 'shared']),
    ('a table of function pointers that reached code names',
     'using Op = void (*)(GuestContext&, u32);\nconstexpr Op OPS[] = {helper, nullptr};\n'
     'void entry(GuestContext& c) { OPS[0](c, 0); }\nGUEST_FUNCTION(entry, 0x100000)', []),
    ('a table of function pointers that nothing names',
     'using Op = void (*)(GuestContext&, u32);\nconstexpr Op OPS[] = {helper, nullptr};\n'
     'void entry(GuestContext& c) {}\nGUEST_FUNCTION(entry, 0x100000)', ['helper', 'shared']),
    ('a macro that reached code uses',
     '#define CALL_HELPER(c) helper(c, 4)\nvoid entry(GuestContext& c) { CALL_HELPER(c); }\n'
     'GUEST_FUNCTION(entry, 0x100000)', []),
    ('an attribute calls nothing',
     'void log(const char* f, ...) __attribute__((format(lonely, 1, 2)));\n'
     'void entry(GuestContext& c) { log("x"); helper(c, 0); }\nGUEST_FUNCTION(entry, 0x100000)\n'
     'void lonely(GuestContext& c) {}\nvoid log(const char* f, ...) {}', ['lonely']),
    ('a name in a comment or a string is no call',
     'void entry(GuestContext& c) { /* helper(c, 0) */ const char* s = "helper"; }\n'
     'GUEST_FUNCTION(entry, 0x100000)', ['helper', 'shared']),
    ('a function whose first parameter is not the context is not translated',
     'u32 plain(u32 x) { return x; }\nvoid also(u32 x, GuestContext& c) {}\n' + ROOT, []),
]
for what, app, expected in CASES:
    rc, out = run(tree(app))
    check(unreached(out) == expected and (rc == 1) == bool(expected), f'{what}: {out}')

# Outside namespace guest nothing is a translated function.
rc, out = run({'guest/lib/host.cpp': 'namespace other { void f(GuestContext& c) {} }\n'})
check(rc == 0, f'a function outside namespace guest is not checked: {out}')

# A report names the file and line, and the unreached code that names the function.
rc, out = run(tree('void caller(GuestContext& c) {\n  helper(c, 3);\n}'))
check('guest/lib/lib.cpp:3: helper is not reached in play (named only by caller: not reached)'
      in out.splitlines(), f'the report: {out}')
check('reach check failed: 3 translated functions' in out, f'the summary: {out}')

# Names by file: a file-local function is seen from its own file only; a function a .cpp
# defines is seen from another file only through a declaration (a header, or that file's own).
LOCAL = {
    'guest/a/a.cpp': guest('namespace {\nvoid step(GuestContext& c) {}\n}\n'
                           'void run_a(GuestContext& c) { step(c); }\nGUEST_FUNCTION(run_a, 0x100000)', ()),
    'guest/b/b.cpp': guest('static void step(GuestContext& c) {}\nvoid unused(GuestContext& c) {}', ()),
}
rc, out = run(LOCAL)
check(unreached(out) == ['step', 'unused'] and 'guest/b/b.cpp:2: step' in out,
      f'a file-local function of another file is not reached: {out}')
UNDECLARED = {
    'guest/a/a.cpp': guest('void run_a(GuestContext& c) { tool(c); }\nGUEST_FUNCTION(run_a, 0x100000)', ()),
    'guest/b/b.cpp': guest('void tool(GuestContext& c) {}', ()),
}
rc, out = run(UNDECLARED)
check(unreached(out) == ['tool'], f'an undeclared function of another .cpp is not reached: {out}')
rc, out = run({**UNDECLARED, 'guest/b/b.h': guest('void tool(GuestContext& c);', ())})
check(rc == 0, f'a header declaration makes it seen: {out}')
rc, out = run({**UNDECLARED, 'guest/a/a.cpp': guest(
    'void tool(GuestContext& c);\nvoid run_a(GuestContext& c) { tool(c); }\n'
    'GUEST_FUNCTION(run_a, 0x100000)', ())})
check(rc == 0, f'a declaration in the calling file makes it seen: {out}')

# Roots in the run-time: only code that sees the translated code; tests and benchmarks are none.
caller = 'void go(GuestContext& c) { guest::helper(c, 0); }\n'
rc, out = run(tree('', runtime__core__boot_cpp='#include "guest/lib/lib.h"\n' + caller))
check(rc == 0, f'the run-time calling a translated function reaches it: {out}')
rc, out = run(tree('', runtime__core__boot_cpp='void go(GuestContext& c) { helper(c, 0); }\n'))
check(unreached(out) == ['helper', 'shared'], f'a run-time name that cannot see guest/: {out}')
rc, out = run(tree('', tests__lib__lib_test_cpp='#include "guest/lib/lib.h"\n' + caller,
                   bench__lib_bench_cpp='#include "guest/lib/lib.h"\n' + caller))
check(unreached(out) == ['helper', 'shared'], f'a test or benchmark is no root: {out}')

# The list: a listed function passes; an entry whose function is reached, or that names none, is
# stale and fails; a line without its reason fails.
nothing = tree('void entry(GuestContext& c) {}\nGUEST_FUNCTION(entry, 0x100000)')
both = 'helper built, no caller yet\nshared only the helper calls it\n'
rc, out = run(nothing, listed='# why\n' + both)
check(rc == 0, f'listed functions pass: {out}')
rc, out = run(tree(ROOT), listed=both)
check(rc == 1 and 'tools/unreached_functions.txt: helper (built, no caller yet) is stale: '
      'reached: helper <- entry (registered at guest/app/app.cpp:4)' in out,
      f'a listed function that is reached is stale, with its path: {out}')
rc, out = run(nothing, listed=both + 'gone removed long ago\n')
check(rc == 1 and 'gone (removed long ago) is stale: no translated function has that name' in out,
      f'an entry that names no function is stale: {out}')
rc, out = run(nothing, listed=both + 'reasonless\n')
check(rc == 1 and 'expected "name reason"' in out, f'a line without its reason fails: {out}')

# --list: every unreached function, a listed one with its reason, and the counts; exits 0.
rc, out = run(nothing, '--list', listed='shared only the helper calls it\n')
lines = out.splitlines()
check(rc == 0 and 'guest/lib/lib.cpp:3: helper' in lines
      and 'guest/lib/lib.cpp:4: shared: listed: only the helper calls it' in lines
      and lines[-1] == '2 of 3 translated functions not reached in play (1 listed)',
      f'the listing: {out}')
# --why: the path from a root.
rc, out = run(tree(ROOT), '--why', 'shared')
check(rc == 0 and 'guest/lib/lib.cpp:4: shared <- helper <- entry (registered at '
      'guest/app/app.cpp:4)' in out.splitlines(), f'--why: {out}')

# The census of slot calls: each slot that translated code calls through a game object's table
# (+24), or through a model object's (`mo_vslot`), needs its line, which says for each class what
# answers it, as does each message class whose messages it builds; see tools/slot_census.py.
SLOTS_H = guest('constexpr u32 GOBJ_VTABLE = 24, SLOT_TAKE = 272, SLOT_HEAL = 176, MO_STEP = 20;\n'
                'constexpr u32 MSG_TABLE = 0, MSG_CODE = 4, MSG_SIZE = 6, MSG_NO_TABLE = 0;\n'
                'u32 obj_slot(u32 o, u32 slot) { return cxx_vslot(o, slot, GOBJ_VTABLE); }\n'
                'inline u32 mo_vslot(u32 model, u32 slot) { return cxx_vslot(model, slot); }\n'
                'template <typename R = void, typename... A>\n'
                'R mo_vcall(GuestContext& c, u32 model, u32 slot, A... args) {\n'
                '  return ps2_invoke<R>(c, mo_vslot(model, slot), model, args...);\n}', ())
CALLS = guest('void entry(GuestContext& c, u32 o, bool b) {\n'
              '  ps2_invoke<void>(c, obj_slot(o, SLOT_TAKE), o);\n'
              '  ps2_invoke<void>(c, cxx_vslot(o, b ? SLOT_HEAL : 180, GOBJ_VTABLE), o);\n'
              '  ps2_invoke<void>(c, cxx_vslot(o, 8), o);  // a table at +0: no game object\n'
              '  ps2_invoke<void>(c, cxx_vslot_holding(o, 0x393c70, 0x170ab0, GOBJ_VTABLE), o);\n'
              '  mo_vcall(c, mem_load32(o + 468), MO_STEP, 1u);\n'
              '  ps2_invoke<void>(c, mo_vslot(mem_load32(o + 468), 32), mem_load32(o + 468), 5u);\n'
              '}\nGUEST_FUNCTION(entry, 0x100000)\n'
              'void take(GuestContext& c, u32 o, u32 row) {}\nGUEST_SLOT(take, 0x393ec0, 272)\n'
              'void heal(GuestContext& c, u32 o) {}\nGUEST_FUNCTION(heal, 0x170ab0)\n'
              'void mend(GuestContext& c, u32 o) {}\n'
              'constexpr GuestSlotRef MEND_SLOT = guest_slot_holding(0x393c70, 0x170ab0);\n'
              'GUEST_SLOT(mend, 0x393ec0, MEND_SLOT)\n'
              'void model_step(GuestContext& c, u32 m, u32 hold) {}\nGUEST_FUNCTION(model_step, 0x233ee0)\n'
              'void model_mark(GuestContext& c, u32 m, u32 word) {}\nGUEST_SLOT(model_mark, 0x395340, 32)\n',
              ('guest/lib/slots.h',))
CLASSES = ('class LargeObject 0x393c70\nclass ControlledObject 0x393ec0 LargeObject\n')
PAGE_PATH = 'docs/UNPLACED_OPERATIONS.md'
PAGE = ('# U\n\n## A large object\n\n- the spend (+180)\n\n## A player character\n\n'
        '- the extra life (+180)\n\n## Messages\n\n- none yet\n\n## The kind objects\n\n+500\n\n'
        '## The model object\n\n- nothing yet\n')
README = f'# T\n\n## What it does not do\n\n- what ends the run: `{PAGE_PATH}`\n\n## Other\n\nx\n'


def census(lines, page=PAGE, calls=CALLS, readme=README):
    return {'guest/lib/slots.h': SLOTS_H, 'guest/app/app.cpp': calls, PAGE_PATH: page,
            'README.md': readme, 'tools/slot_census.txt': CLASSES + lines}


MODEL = ('model ModelObject 0x395340\n'
         'model +20 | registered model_step | the frame step\n'
         'model +32 | bound model_mark | the mark\n')
GOOD = ('+176 | registered heal | bound mend | the heal\n'
        '+180 | unplaced | unplaced | the spend; action: an extra life spent\n'
        '+272 | - | bound take | the receiver\n'
        '@heal | registered heal | bound mend | the heal, by its entry\n' + MODEL)
rc, out = run(census(GOOD))
check(rc == 0, f'a census that holds: {out}')
rc, out = run(census(GOOD), '--slots')
check(rc == 0 and '+272 guest/app/app.cpp:4 entry SLOT_TAKE' in out.splitlines()
      and '+176 guest/app/app.cpp:5 entry b ? SLOT_HEAL : 180' in out.splitlines()
      and 'model +20 guest/app/app.cpp:8 entry MO_STEP' in out.splitlines()
      and 'model +32 guest/app/app.cpp:9 entry 32' in out.splitlines()
      and not any(line.startswith('+8 ') for line in out.splitlines()), f'--slots: {out}')
CENSUS_CASES = [
    ('a called slot without its line', GOOD.replace('+176 | registered heal | bound mend | the heal\n', ''),
     'tools/slot_census.txt: slot +176 is called (guest/app/app.cpp:5) and has no line'),
    ('a slot named by an entry without its line', GOOD.replace('@heal | registered heal | bound mend | the heal, by its entry\n', ''),
     'tools/slot_census.txt: slot @heal is called (guest/app/app.cpp:7) and has no line'),
    ('a line no call reaches', GOOD + '+500 | - | inherited | the step\n',
     'tools/slot_census.txt:10: slot +500 is stale: no slot call reaches it'),
    ('a cell of no known kind', GOOD.replace('| unplaced | unplaced |', '| unplaced | maybe |'),
     '+180 ControlledObject: "maybe" is none of'),
    ('an answered cell of a game object\'s slot', GOOD.replace('| unplaced | unplaced |', '| unplaced | answered take |'),
     '+180 ControlledObject: "answered take" is none of'),
    ('a bound name no declaration gives', GOOD.replace('bound take', 'bound grab'),
     '+272 ControlledObject: no GUEST_SLOT binds grab on table 0x00393ec0'),
    ('a slot with two lines', GOOD.replace('+272 | - | bound take | the receiver\n', '')
     + '+272 | - | inherited | the receiver\n+180 | unplaced | bound take | x\n',
     'tools/slot_census.txt:10: slot +180 has a line already'),
    ('a registered name that is not registered', GOOD.replace('registered heal', 'registered take'),
     '+176 LargeObject: take is no registered function'),
    ('inherited on a class without a parent', GOOD.replace('+180 | unplaced |', '+180 | inherited |'),
     '+180 LargeObject: inherited, but the class has no parent'),
    # A cell that names no bound function where a declaration binds one of its class, by the offset
    # or where the parent's table holds the registered function its cell gives.
    ('unplaced where a function is bound by the offset', GOOD.replace('| - | bound take |', '| - | inherited |'),
     '+272 ControlledObject: "inherited", but take is bound there'),
    ('inherited where a function is bound by the entry the parent holds',
     GOOD.replace('| registered heal | bound mend | the heal\n', '| registered heal | inherited | the heal\n'),
     '+176 ControlledObject: "inherited", but mend is bound where LargeObject holds heal'),
    ('unplaced where the registered function whose entry a binding names answers',
     GOOD.replace('+176 | registered heal |', '+176 | unplaced |'),
     '+176 LargeObject: "unplaced", but heal answers there (mend of ControlledObject is bound where '
     'its table holds heal)'),
    ('a slot named by an entry whose class does not give that function',
     GOOD.replace('@heal | registered heal |', '@heal | unplaced |'),
     '@heal LargeObject: "unplaced", but the calls name the slot where its table holds heal'),
    ("a player character's unplaced slot without its action",
     GOOD.replace('; action: an extra life spent', ''),
     '+180 ControlledObject: unplaced, but the note names no action that reaches it'),
    ('a line with a cell too few', GOOD.replace('+272 | - | bound take |', '+272 | bound take |'),
     'expected "+OFFSET | LargeObject | ControlledObject | note"'),
    # The model object's lines: one per slot called through its table, each cell true.
    ('a model slot called without its line', GOOD.replace('model +20 | registered model_step | the frame step\n', ''),
     'tools/slot_census.txt: model slot +20 is called (guest/app/app.cpp:8) and has no line'),
    ('a model line no call reaches', GOOD + 'model +44 | - | the placing\n',
     'tools/slot_census.txt:10: model slot +44 is stale: no slot call reaches it'),
    ('a model cell whose bound name no declaration binds there', GOOD.replace('bound model_mark', 'bound model_step'),
     'model +32 ModelObject: "bound model_step", but model_mark is bound there'),
    ('a model cell that is not bound where a declaration binds', GOOD.replace('bound model_mark', 'unplaced'),
     'model +32 ModelObject: "unplaced", but model_mark is bound there'),
    ('a bound model cell with no declaration', GOOD.replace('registered model_step', 'bound model_step'),
     'model +20 ModelObject: no GUEST_SLOT binds model_step at +20 of table 0x00395340'),
    ('a registered model name that is not registered', GOOD.replace('registered model_step', 'registered model_mark'),
     'model +20 ModelObject: model_mark is no registered function'),
    ('model lines without the model class', GOOD.replace('model ModelObject 0x395340\n', ''),
     'expected "model +OFFSET | MODEL CLASS | note" after a "model NAME TABLE" line'),
]
for what, lines, expected in CENSUS_CASES:
    rc, out = run(census(lines))
    check(rc == 1 and expected in out, f'{what}: {out}')
rc, out = run(census(GOOD, calls=CALLS.replace('GUEST_SLOT(take, 0x393ec0, 272)', 'GUEST_SLOT(take, 0x393ec0, 276)')))
check(rc == 1 and '+272 ControlledObject: take is bound at +276, not +272' in out,
      f'a bound name at another offset: {out}')
# The page exists, with its checked sections, and the README's "What it does not do" links it.
for what, files, said in [
        ('no page', {PAGE_PATH: None}, 'docs/UNPLACED_OPERATIONS.md: the page of the operations no document places '
                                       'does not exist'),
        ('no model section', {PAGE_PATH: PAGE.replace('## The model object', '## Models')},
         'docs/UNPLACED_OPERATIONS.md: no section "## The model object"'),
        ('no large object section', {PAGE_PATH: PAGE.replace('## A large object', '## Large')},
         'docs/UNPLACED_OPERATIONS.md: no section "## A large object"'),
        ('no messages section', {PAGE_PATH: PAGE.replace('## Messages', '## Notes')},
         'docs/UNPLACED_OPERATIONS.md: no section "## Messages"'),
        ('a README that does not link the page', {'README.md': README.replace(PAGE_PATH, 'the docs')},
         'README.md: its "What it does not do" does not link docs/UNPLACED_OPERATIONS.md')]:
    tree_files = {k: v for k, v in {**census(GOOD), **files}.items() if v is not None}
    rc, out = run(tree_files)
    check(rc == 1 and said in out, f'{what}: {out}')

# Every unplaced cell is named in its class's section, whatever code calls the slot: the large
# object's in "A large object" (for every large object, the player characters that inherit it
# among them), a player class's own in "A player character", the model object's in "The model
# object". A slot called only by a state handler, which no player's operation reaches by name,
# counts as much as any other; a slot that is placed, or that no large object receives, needs no
# name.
HANDLER_CALLS = CALLS + guest(
    'void walk_update(GuestContext& c, u32 o) { ps2_invoke<void>(c, obj_slot(o, 424), o); }\n'
    'GUEST_FUNCTION(walk_update, 0x135000)\n', ('guest/lib/slots.h',))
UNPLACED_CASES = [
    ('the large object\'s, inherited', '+424 | unplaced | inherited | the air-time veto\n', PAGE,
     '+424 LargeObject: unplaced, and docs/UNPLACED_OPERATIONS.md ("A large object") does not name +424'),
    ('named in the large object\'s section', '+424 | unplaced | inherited | the air-time veto\n',
     PAGE.replace('(+180)\n\n## A player', '(+180), walking (+424)\n\n## A player'), None),
    ('named in the player\'s section only', '+424 | unplaced | inherited | the air-time veto\n',
     PAGE.replace('the extra life (+180)', 'the extra life (+180), walking (+424)'),
     '+424 LargeObject: unplaced, and docs/UNPLACED_OPERATIONS.md ("A large object") does not name +424'),
    ('a player class\'s own', '+424 | - | unplaced | the veto; action: walking\n', PAGE,
     '+424 ControlledObject: unplaced, and docs/UNPLACED_OPERATIONS.md ("A player character") does '
     'not name +424'),
    ('a player class\'s own, named in the large object\'s section only',
     '+424 | - | unplaced | the veto; action: walking\n',
     PAGE.replace('(+180)\n\n## A player', '(+180), walking (+424)\n\n## A player'),
     '+424 ControlledObject: unplaced, and docs/UNPLACED_OPERATIONS.md ("A player character")'),
    ('answered by the player character, the large object\'s named',
     '+424 | unplaced | registered heal | the veto\n',
     PAGE.replace('(+180)\n\n## A player', '(+180), walking (+424)\n\n## A player'), None),
    ('received by no large object', '+424 | - | - | the veto of others\n', PAGE, None),
]
for what, line, page, said in UNPLACED_CASES:
    rc, out = run(census(GOOD + line, page=page, calls=HANDLER_CALLS))
    check((rc == 1 and said in out) if said else rc == 0, f'a state handler\'s slot, {what}: {out}')
MODEL_CALLS = CALLS.replace('MO_STEP, 1u);', 'MO_STEP, 1u);\n  mo_vcall(c, mem_load32(o + 468), 44, 1u);')
for what, cell, page, said in [
        ('unplaced', 'unplaced', PAGE, 'model +44 ModelObject: unplaced, and docs/UNPLACED_OPERATIONS.md '
                                       '("The model object") does not name +44'),
        ('named in the player section only', 'unplaced', PAGE.replace('(+180)', '(+180, +44)'),
         '("The model object") does not name +44'),
        ('named in the model section', 'unplaced', PAGE.replace('- nothing yet', '- its placing (+44)'), None),
        ('placed', '-', PAGE, None)]:
    rc, out = run(census(GOOD + f'model +44 | {cell} | the placing\n', page=page, calls=MODEL_CALLS))
    check((rc == 1 and said in out) if said else rc == 0, f'a model slot, {what}: {out}')
# An answered model slot: every call of the slot goes by a function that calls the answer in
# place of the table's word.
ATTACH_CALLS = MODEL_CALLS.replace('  mo_vcall(c, mem_load32(o + 468), 44, 1u);', '  mo_attach(c, mem_load32(o + 468), o);') + guest(
    'void model_attach(GuestContext& c, u32 m, u32 owner) {}\n'
    'void mo_attach(GuestContext& c, u32 m, u32 owner) {\n'
    '  const u32 word = mo_vslot(m, 76);\n'
    '  if (word == 0) model_attach(c, m, owner); else ps2_invoke<void>(c, word, m, owner);\n}\n',
    ('guest/lib/slots.h',))
ATTACH = 'model +76 | answered model_attach | the attach\n'
rc, out = run(census(GOOD + ATTACH, calls=ATTACH_CALLS))
check(rc == 0, f'an answered model slot: {out}')
rc, out = run(census(GOOD + ATTACH, calls=ATTACH_CALLS.replace(
    '  mo_attach(c, mem_load32(o + 468), o);', '  mo_attach(c, mem_load32(o + 468), o);\n'
    '  ps2_invoke<void>(c, mo_vslot(mem_load32(o + 468), 76), mem_load32(o + 468), o);')))
check(rc == 1 and 'model +76 ModelObject: answered by model_attach, but entry (guest/app/app.cpp:' in out,
      f'a call of an answered slot that does not answer it: {out}')
rc, out = run(census(GOOD + ATTACH.replace('model_attach |', 'model_detach |'), calls=ATTACH_CALLS))
check(rc == 1 and 'answered by model_detach, but mo_attach' in out, f'an answer no call makes: {out}')

# The message classes: each whose messages translated code builds (a record with its table at
# +0, a code at +4 and a size at +6, directly or through a helper that takes the table) has its
# line; an unplaced default handling is named by its table in the page's section on messages. A
# message that is only ever passed on to its default handling counts like any other.
MESSAGE_CALLS = CALLS + guest(
    'void header(u32 m, u32 table, u16 code) {\n'
    '  mem_store32(m + MSG_TABLE, table);\n  mem_store16(m + MSG_CODE, code);\n'
    '  mem_store16(m + MSG_SIZE, 40);\n}\n'
    'void report(GuestContext& c, u32 to, u32 m) {\n  header(m, 0x393c60, 22);\n'
    '  ps2_invoke<void>(c, cxx_vslot(to, 32, GOBJ_VTABLE), to, m);\n}\nGUEST_FUNCTION(report, 0x16e320)\n'
    'void notice(GuestContext& c, u32 to, u32 m) {\n  mem_store32(m, 0x392f80);\n'
    '  mem_store16(m + 4, 23);\n  mem_store16(m + 6, 40);\n  mem_store32(m + 36, 4);\n'
    '  ps2_invoke<void>(c, cxx_vslot(to, 32, GOBJ_VTABLE), to, m);\n}\nGUEST_FUNCTION(notice, 0x13a480)\n'
    'void sound(u32 b) {\n  mem_store32(b, 1);\n  mem_store16(b + 4, 2);\n  mem_store16(b + 6, 3);\n}\n'
    'u32 dispatch_a(GuestContext& c, u32 m) { return 0; }\nGUEST_FUNCTION(dispatch_a, 0x236730)\n'
    'u32 dispatch_b(GuestContext& c, u32 m) { return 0; }\nGUEST_FUNCTION(dispatch_b, 0x236820)\n',
    ('guest/lib/slots.h',))
MESSAGE_LINES = ('+32 | unplaced | inherited | the message\n'
                 'message 0x393c60 | unplaced | code 22, the damage report\n'
                 'message 0x392f80 | registered dispatch_a or dispatch_b | code 23\n')
MESSAGE_PAGE = PAGE.replace('(+180)\n\n## A player', '(+180), messages (+32)\n\n## A player').replace(
    '- none yet', '- the damage report (code 22, 0x393c60)')
rc, out = run(census(GOOD + MESSAGE_LINES, page=MESSAGE_PAGE, calls=MESSAGE_CALLS))
check(rc == 0, f'the message classes hold: {out}')
rc, out = run(census(GOOD + MESSAGE_LINES, page=MESSAGE_PAGE, calls=MESSAGE_CALLS), '--slots')
check('message 0x393c60 guest/app/app.cpp:33 report 0x393c60' in out.splitlines()
      and 'message 0x392f80 guest/app/app.cpp:38 notice 0x392f80' in out.splitlines()
      and not any('0x000001' in line for line in out.splitlines()), f'--slots, the messages: {out}')
for what, lines, page, said in [
        ('a default handling only a receiver\'s pass-on reaches, not named', MESSAGE_LINES,
         MESSAGE_PAGE.replace('0x393c60', 'the victim'),
         'message 0x00393c60: unplaced, and docs/UNPLACED_OPERATIONS.md ("Messages") does not name '
         '0x393c60'),
        ('named in another section only', MESSAGE_LINES,
         MESSAGE_PAGE.replace('0x393c60', 'the victim').replace('(+180), messages', '(+180), 0x393c60'),
         '("Messages") does not name 0x393c60'),
        ('a class built without its line', MESSAGE_LINES.replace('message 0x392f80 | registered dispatch_a or dispatch_b | code 23\n', ''),
         MESSAGE_PAGE, 'tools/slot_census.txt: messages of class 0x00392f80 are built '
                       '(guest/app/app.cpp:38) and it has no line'),
        ('a class no code builds', MESSAGE_LINES + 'message 0x3953c0 | unplaced | code 9\n', MESSAGE_PAGE,
         'message class 0x003953c0 is stale: no code builds its messages'),
        ('a registered name of several that is not registered',
         MESSAGE_LINES.replace('or dispatch_b', 'or dispatch_c'), MESSAGE_PAGE,
         'message 0x00392f80: dispatch_c is no registered function'),
        ('a bound cell with no declaration', MESSAGE_LINES.replace('registered dispatch_a or dispatch_b', 'bound dispatch_a'),
         MESSAGE_PAGE, 'message 0x00392f80: no GUEST_SLOT binds dispatch_a at +8 of table 0x00392f80'),
        ('a cell of no known kind', MESSAGE_LINES.replace('registered dispatch_a or dispatch_b', 'inherited'),
         MESSAGE_PAGE, 'message 0x00392f80: "inherited" is none of'),
        ('a line without its cell', MESSAGE_LINES.replace('| registered dispatch_a or dispatch_b ', ''),
         MESSAGE_PAGE, 'expected "message TABLE | CELL | note"')]:
    rc, out = run(census(GOOD + lines, page=page, calls=MESSAGE_CALLS))
    check(rc == 1 and said in out, f'a message class, {what}: {out}')
# The messages built with the table word 0, as no document gives their class's table: a line
# each, by the code the header stores (directly, or through a helper that takes the code), and
# the page's section on messages names each code in an item that says they have no class table.
NO_TABLE_CALLS = MESSAGE_CALLS + guest(
    'void owner_notice(GuestContext& c, u32 to, u32 m) {\n  header(m, MSG_NO_TABLE, 26);\n'
    '  ps2_invoke<void>(c, cxx_vslot(to, 32, GOBJ_VTABLE), to, m);\n}\nGUEST_FUNCTION(owner_notice, 0x18a040)\n'
    'void struck(GuestContext& c, u32 to, u32 m) {\n  mem_store32(m + MSG_TABLE, MSG_NO_TABLE);\n'
    '  mem_store16(m + MSG_CODE, 13);\n  mem_store16(m + MSG_SIZE, 128);\n'
    '  ps2_invoke<void>(c, cxx_vslot(to, 32, GOBJ_VTABLE), to, m);\n}\nGUEST_FUNCTION(struck, 0x18a0c0)\n',
    ('guest/lib/slots.h',))
NO_TABLE_LINES = (MESSAGE_LINES + 'message code 26 | no table | the owner notice\n'
                  'message code 13 | no table | the hit of what a shot struck\n')
NO_TABLE_PAGE = MESSAGE_PAGE.replace(
    '- the damage report (code 22, 0x393c60)',
    '- the damage report (code 22, 0x393c60)\n- the shots\' messages, with no class table: the owner '
    'notice (code 26) and the hit of what a shot struck (code 13)')
rc, out = run(census(GOOD + NO_TABLE_LINES, page=NO_TABLE_PAGE, calls=NO_TABLE_CALLS))
check(rc == 0, f'the messages with no class table hold: {out}')
rc, out = run(census(GOOD + NO_TABLE_LINES, page=NO_TABLE_PAGE, calls=NO_TABLE_CALLS), '--slots')
check('message code 26 guest/app/app.cpp:59 owner_notice MSG_NO_TABLE' in out.splitlines()
      and 'message code 13 guest/app/app.cpp:64 struck MSG_NO_TABLE' in out.splitlines(),
      f'--slots, the messages with no class table: {out}')
for what, lines, page, said in [
        ('built without its line', NO_TABLE_LINES.replace('message code 26 | no table | the owner notice\n', ''),
         NO_TABLE_PAGE, 'tools/slot_census.txt: messages of code 26 with no class table are built '
                        '(guest/app/app.cpp:59) and have no line'),
        ('built directly without its line', NO_TABLE_LINES.replace('message code 13 | no table | the hit of what a shot struck\n', ''),
         NO_TABLE_PAGE, 'messages of code 13 with no class table are built (guest/app/app.cpp:64)'),
        ('a line no code builds', NO_TABLE_LINES + 'message code 27 | no table | the target notice\n',
         NO_TABLE_PAGE, 'the message of code 27 with no class table is stale: no code builds it'),
        ('not named on the page', NO_TABLE_LINES, NO_TABLE_PAGE.replace(' and the hit of what a shot struck (code 13)', ''),
         'message code 13: docs/UNPLACED_OPERATIONS.md ("Messages") does not name code 13 among the '
         'messages with no class table'),
        ('named only outside the item that says it has no class table', NO_TABLE_LINES,
         NO_TABLE_PAGE.replace(' and the hit of what a shot struck (code 13)', '').replace(
             '(code 22, 0x393c60)\n', '(code 22, 0x393c60), after code 13\n'),
         'does not name code 13 among the messages with no class table'),
        ('named in another section only', NO_TABLE_LINES,
         NO_TABLE_PAGE.replace(' and the hit of what a shot struck (code 13)', '').replace(
             '- nothing yet', '- no class table: code 13'),
         'does not name code 13 among the messages with no class table'),
        ('a cell other than no table', NO_TABLE_LINES.replace('26 | no table |', '26 | unplaced |'),
         NO_TABLE_PAGE, 'message code 26: "unplaced", but a message with no class table says "no table"'),
        ('a class table\'s line that says no table', NO_TABLE_LINES.replace('0x393c60 | unplaced', '0x393c60 | no table'),
         NO_TABLE_PAGE, 'message 0x00393c60: "no table" is none of'),
        ('two lines of one code', NO_TABLE_LINES + 'message code 26 | no table | again\n', NO_TABLE_PAGE,
         'the message of code 26 with no class table has a line already')]:
    rc, out = run(census(GOOD + lines, page=page, calls=NO_TABLE_CALLS))
    check(rc == 1 and said in out, f'a message with no class table, {what}: {out}')

# The classes a script can bind: each class the class factory makes (its cases' constructors, by
# the table each stores at the object's +24) and each class one of them builds on has a class
# line or a bind line with its +36, +40 and +20 cells and its teardown's, +8; a bind line's table
# must be one a constructor stores and its parent the class the constructor builds on.
OBJECTS = guest(
    'void obj_constructor(GuestContext& c, u32 object) { mem_store32(object + GOBJ_VTABLE, 0x395460); }\n'
    'void scriptable_constructor(GuestContext& c, u32 object) {\n  obj_constructor(c, object);\n'
    '  mem_store32(object + GOBJ_VTABLE, 0x3954d0);\n}\n'
    'u32 scriptable_case(GuestContext& c, u32 memory) {\n  scriptable_constructor(c, memory);\n'
    '  return memory;\n}\n'
    'u32 st15_ctor(GuestContext& c, u32 object) {\n  scriptable_constructor(c, object);\n'
    '  mem_store32(object + GOBJ_VTABLE, 0x393630);\n  mem_store32(object + 208, 0);\n  return object;\n}\n'
    'u32 st0x_ctor(GuestContext& c, u32 object, u32 table) {\n  scriptable_constructor(c, object);\n'
    '  mem_store32(object + GOBJ_VTABLE, table);\n  return object;\n}\n'
    'u32 st02_ctor(GuestContext& c, u32 object) { return st0x_ctor(c, object, 0x397a70); }\n'
    'u32 prop_ctor(GuestContext& c, u32 object) {\n  scriptable_constructor(c, object);\n'
    '  mem_store32(object + GOBJ_VTABLE, 0x393720);\n  return object;\n}\n'
    'u32 prop_create(GuestContext& c) { return prop_ctor(c, heap_alloc(c, 288)); }\n'
    'GUEST_FUNCTION(prop_create, 0x15b5b0)\n'
    'using CreateCtor = u32 (*)(GuestContext&, u32);\n'
    'struct CreateCase {\n  u32 address;\n  u32 bytes;\n  CreateCtor ctor;\n};\n'
    'constexpr CreateCase CASES[] = {{0x1a1274, 208, scriptable_case}, {0x1a1710, 256, st15_ctor},\n'
    '                                {0x1a1314, 4816, st02_ctor}};\n'
    'u32 game_class_create(GuestContext& c, u32 hash, u32 memory) { return CASES[hash].ctor(c, memory); }\n'
    'GUEST_FUNCTION(game_class_create, 0x1a11e0)\n'
    'void st15_enter(GuestContext& c, u32 o) {}\nGUEST_SLOT(st15_enter, 0x393630, 36)\n'
    'void st15_leave(GuestContext& c, u32 o) {}\nGUEST_FUNCTION(st15_leave, 0x158f00)\n'
    'void st15_teardown(GuestContext& c, u32 o) {}\nGUEST_FUNCTION(st15_teardown, 0x159000)\n'
    'void obj_lists_end(GuestContext& c, u32 o) {}\nGUEST_FUNCTION(obj_lists_end, 0x237430)\n',
    ('guest/lib/slots.h',))
BIND_CLASSES = 'class LargeObject 0x393c70\nclass ControlledObject 0x393ec0,0x397a70 LargeObject\n'
GAME_OBJECT_LINE = 'bind GameObject 0x395460 | unplaced | - | unplaced | registered obj_lists_end | the base\n'
ST15_LINE = ('bind ScriptType15 0x393630 ScriptType00 | bound st15_enter | registered st15_leave | inherited '
             '| registered st15_teardown | a class\n')
BIND = (GAME_OBJECT_LINE +
        'bind ScriptType00 0x3954d0 GameObject | inherited | inherited | inherited | inherited | the scriptable object\n'
        + ST15_LINE +
        'bind PropObject 0x393720 ScriptType00 | inherited | inherited | inherited | inherited | a prop a native makes\n')
BIND_PAGE = PAGE.replace('## A player character', '## Any object a script binds\n\n'
                         '- The base (`GameObject`): entering (+36) and the notice (+20).\n\n'
                         '## A player character')


def bind_tree(lines=BIND, page=BIND_PAGE, classes=BIND_CLASSES, objects=OBJECTS):
    files = census(GOOD + lines, page=page)
    files['tools/slot_census.txt'] = classes + GOOD + lines
    files['guest/lib/objects.cpp'] = objects
    return files


# A teardown a declaration binds at +8 of the class's own table: its cell says so.
BOUND_END = OBJECTS.replace('GUEST_FUNCTION(st15_teardown, 0x159000)', 'GUEST_SLOT(st15_teardown, 0x393630, 8)')
for what, files in [
        ('the bind lines hold', bind_tree()),
        ('a teardown bound at +8', bind_tree(BIND.replace('registered st15_teardown', 'bound st15_teardown'),
                                             objects=BOUND_END)),
        ('an unplaced teardown the page names', bind_tree(
            BIND.replace('registered st15_teardown', 'unplaced'),
            page=BIND_PAGE.replace('## A player character', '- ScriptType15\'s teardown (+8).\n\n'
                                   '## A player character')))]:
    rc, out = run(files)
    check(rc == 0, f'{what}: {out}')
for what, files, said in [
        ('a class the factory makes without its line', bind_tree(BIND.replace(ST15_LINE, '')),
         'tools/slot_census.txt: the class of table 0x00393630 (made by the class factory: st15_ctor, '
         'guest/lib/objects.cpp:12) has no class or bind line'),
        ('a class they build on without its line',
         bind_tree(BIND.replace(GAME_OBJECT_LINE, '').replace('ScriptType00 0x3954d0 GameObject |',
                                                              'ScriptType00 0x3954d0 |')),
         'the class of table 0x00395460 (the base of scriptable_case: obj_constructor, guest/lib/objects.cpp:3) '
         'has no class or bind line'),
        ('a table the helper of a constructor is handed, which a column does not list',
         bind_tree(classes=BIND_CLASSES.replace(',0x397a70', '')),
         'the class of table 0x00397a70 (made by the class factory: st02_ctor, guest/lib/objects.cpp:23) has no '
         'class or bind line'),
        ('a bind line whose table no constructor stores',
         bind_tree(BIND + 'bind ScriptType99 0x397000 ScriptType00 | inherited | inherited | inherited | inherited | x\n'),
         'tools/slot_census.txt:14: bind ScriptType99 is stale: no constructor stores table 0x00397000'),
        ('a parent that is not the class the constructor builds on',
         bind_tree(BIND.replace('0x393630 ScriptType00', '0x393630 GameObject')),
         'bind ScriptType15: its parent is GameObject, but its constructor builds on the class of table 0x003954d0 '
         '(ScriptType00)'),
        ('no parent where the constructor builds on a class',
         bind_tree(BIND.replace('0x393720 ScriptType00 | inherited |', '0x393720 | unplaced |')),
         'bind PropObject: its parent is none, but its constructor builds on the class of table 0x003954d0'),
        ('a parent where the constructor builds on none',
         bind_tree(BIND.replace('GameObject 0x395460 |', 'GameObject 0x395460 ScriptType00 |')),
         'bind GameObject: its parent is ScriptType00, but its constructor builds on no class'),
        ('a parent with no line', bind_tree(BIND.replace('0x393630 ScriptType00', '0x393630 Nobody')),
         'bind ScriptType15: its parent Nobody has no class or bind line'),
        ('unplaced where a GUEST_SLOT binds', bind_tree(BIND.replace('bound st15_enter', 'unplaced')),
         'bind ScriptType15 +36: "unplaced", but st15_enter is bound there'),
        ('bound with no GUEST_SLOT there', bind_tree(BIND.replace('registered st15_leave', 'bound st15_leave')),
         'bind ScriptType15 +40: no GUEST_SLOT binds st15_leave at +40 of table 0x00393630'),
        ('a registered name that is not registered', bind_tree(BIND.replace('registered st15_leave', 'registered st15_gone')),
         'bind ScriptType15 +40: st15_gone is no registered function'),
        ('inherited without a parent', bind_tree(BIND.replace('0x395460 | unplaced |', '0x395460 | inherited |')),
         'bind GameObject +36: inherited, but the class has no parent'),
        ('a cell of no known kind', bind_tree(BIND.replace('| - | unplaced |', '| maybe | unplaced |')),
         'bind GameObject +40: "maybe" is none of'),
        ('an answered cell', bind_tree(BIND.replace('| - | unplaced |', '| answered obj_constructor | unplaced |')),
         'bind GameObject +40: "answered obj_constructor" is none of'),
        ('a line with a cell too few', bind_tree(BIND.replace('| - | unplaced |', '| - |')),
         'expected "bind NAME TABLE [PARENT] | +36 | +40 | +20 | +8 | note"'),
        ('a line without the teardown\'s cell',
         bind_tree(BIND.replace('inherited | registered st15_teardown | a class', 'inherited | a class')),
         'tools/slot_census.txt:12: expected "bind NAME TABLE [PARENT] | +36 | +40 | +20 | +8 | note"'),
        ('two lines of one class',
         bind_tree(BIND + 'bind PropObject 0x393720 ScriptType00 | inherited | inherited | inherited | inherited | again\n'),
         'bind PropObject has a line already'),
        ('an unplaced cell the page does not name', bind_tree(page=BIND_PAGE.replace(' and the notice (+20)', '')),
         'bind GameObject +20: unplaced, and docs/UNPLACED_OPERATIONS.md ("Any object a script binds") does not '
         'name GameObject with +20'),
        ('named in an item without the class', bind_tree(page=BIND_PAGE.replace(' and the notice (+20)', '').replace(
            '## A player character', '- The notice (+20).\n\n## A player character')),
         'does not name GameObject with +20'),
        ('named in another section only', bind_tree(page=BIND_PAGE.replace(' and the notice (+20)', '').replace(
            '- the extra life (+180)', '- the extra life (+180); GameObject (+20)')),
         'does not name GameObject with +20'),
        ('no section on binding', bind_tree(page=PAGE),
         'docs/UNPLACED_OPERATIONS.md: no section "## Any object a script binds"'),
        # The teardown's cell, +8, by the same rules.
        ('a teardown that is not registered', bind_tree(BIND.replace('registered st15_teardown', 'registered st15_end')),
         'bind ScriptType15 +8: st15_end is no registered function'),
        ('a teardown bound with no GUEST_SLOT there',
         bind_tree(BIND.replace('registered st15_teardown', 'bound st15_teardown')),
         'bind ScriptType15 +8: no GUEST_SLOT binds st15_teardown at +8 of table 0x00393630'),
        ('a teardown bound at +8 that the cell does not give', bind_tree(objects=BOUND_END),
         'bind ScriptType15 +8: "registered st15_teardown", but st15_teardown is bound there'),
        ('a teardown bound at +40 where the cell gives +8',
         bind_tree(BIND.replace('registered st15_teardown', 'bound st15_teardown'),
                   objects=OBJECTS.replace('GUEST_FUNCTION(st15_teardown, 0x159000)',
                                           'GUEST_SLOT(st15_teardown, 0x393630, 40)')),
         'bind ScriptType15 +40: "registered st15_leave", but st15_teardown is bound there'),
        ('the base\'s teardown inherited', bind_tree(BIND.replace('| registered obj_lists_end |', '| inherited |')),
         'bind GameObject +8: inherited, but the class has no parent'),
        ('a teardown of no known kind', bind_tree(BIND.replace('| registered obj_lists_end |', '| lists |')),
         'bind GameObject +8: "lists" is none of'),
        ('an unplaced teardown the page does not name',
         bind_tree(BIND.replace('registered st15_teardown', 'unplaced')),
         'bind ScriptType15 +8: unplaced, and docs/UNPLACED_OPERATIONS.md ("Any object a script binds") does not '
         'name ScriptType15 with +8'),
        ('an unplaced teardown the page names at +40 only',
         bind_tree(BIND.replace('registered st15_teardown', 'unplaced'),
                   page=BIND_PAGE.replace('## A player character', '- ScriptType15\'s leaving (+40).\n\n'
                                          '## A player character')),
         'does not name ScriptType15 with +8')]:
    rc, out = run(files)
    check(rc == 1 and said in out, f'a bind line, {what}: {out}')

# A slot that is no constant is reported where it is called.
rc, out = run(census(GOOD, calls=CALLS.replace('obj_slot(o, SLOT_TAKE)', 'obj_slot(o, mem_load32(o))')))
check(rc == 1 and 'guest/app/app.cpp:4: the slot mem_load32(o) is not a constant' in out,
      f'a slot known only at run time: {out}')

check.report()
