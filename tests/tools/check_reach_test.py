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
# answers it; see tools/slot_census.py.
SLOTS_H = guest('constexpr u32 GOBJ_VTABLE = 24, SLOT_TAKE = 272, SLOT_HEAL = 176, MO_STEP = 20;\n'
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
PAGE = ('# U\n\n## A player character\n\n- the extra life (+180)\n\n## The kind objects\n\n+500\n\n'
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
    ('a line no call reaches', GOOD + '+500 | unplaced | inherited | the step\n',
     'tools/slot_census.txt:10: slot +500 is stale: no slot call reaches it'),
    ('a cell of no known kind', GOOD.replace('| unplaced | unplaced |', '| unplaced | maybe |'),
     '+180 ControlledObject: "maybe" is none of'),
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
    ('a model line no call reaches', GOOD + 'model +44 | unplaced | the placing\n',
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
# A player character's unplaced slot must be named in the page's section on a player character,
# not only elsewhere on it; the large object's need not.
rc, out = run(census(GOOD, page=PAGE.replace('(+180)', '(the spend)')))
check(rc == 1 and '+180 ControlledObject: unplaced, and docs/UNPLACED_OPERATIONS.md ("A player '
      'character") does not name +180' in out and '+180 LargeObject' not in out, f'the page: {out}')
rc, out = run(census(GOOD + '+500 | unplaced | unplaced | the step; action: a step\n',
                     calls=CALLS.replace('  ps2_invoke<void>(c, cxx_vslot(o, 8), o);',
                                         '  ps2_invoke<void>(c, obj_slot(o, 500), o);')))
check(rc == 1 and 'not name +500' in out, f'another section of the page does not count: {out}')
# The page exists, with its two checked sections, and the README's "What it does not do" links it.
for what, files, said in [
        ('no page', {PAGE_PATH: None}, 'docs/UNPLACED_OPERATIONS.md: the page of what still ends the run '
                                       'does not exist'),
        ('no model section', {PAGE_PATH: PAGE.replace('## The model object', '## Models')},
         'docs/UNPLACED_OPERATIONS.md: no section "## The model object"'),
        ('a README that does not link the page', {'README.md': README.replace(PAGE_PATH, 'the docs')},
         'README.md: its "What it does not do" does not link docs/UNPLACED_OPERATIONS.md')]:
    tree_files = {k: v for k, v in {**census(GOOD), **files}.items() if v is not None}
    rc, out = run(tree_files)
    check(rc == 1 and said in out, f'{what}: {out}')
# What a player character's operation reaches, through every call, the page's section on a player
# character must name where no description places what answers it for the player characters: a
# slot they inherit from a class whose cell says unplaced, or one no player receives (-) whose
# large object's cell says unplaced or whose note names an action. A slot only other code
# reaches, or one a player answers, needs no name.
REACH_CALLS = CALLS.replace('void take(GuestContext& c, u32 o, u32 row) {}',
                            'void step(GuestContext& c, u32 o) { ps2_invoke<void>(c, obj_slot(o, 500), o); }\n'
                            'void take(GuestContext& c, u32 o, u32 row) { step(c, o); }')
REACH_CASES = [
    ('inherited from an unplaced cell', '+500 | unplaced | inherited | the step\n', PAGE, True),
    ('named on the page', '+500 | unplaced | inherited | the step\n',
     PAGE.replace('(+180)', '(+180), the step (+500)'), False),
    ('answered by the player character', '+500 | unplaced | registered heal | the step\n', PAGE,
     False),
    ('received by no player character, the large object unplaced', '+500 | unplaced | - | the step\n',
     PAGE, True),
    ('received by other objects whose slot is placed', '+500 | - | - | the step of others\n', PAGE,
     False),
    ('received by other objects, an action named', '+500 | - | - | the step; action: a take\n', PAGE,
     True),
]
for what, line, page, fails in REACH_CASES:
    rc, out = run(census(GOOD + line, page=page, calls=REACH_CALLS))
    said = ("+500: take, a player character's operation, reaches it (guest/app/app.cpp:12, step), no "
            "description places what answers it, and docs/UNPLACED_OPERATIONS.md (\"A player "
            "character\") does not name +500")
    check((rc == 1 and said in out) if fails else rc == 0, f'a player\'s reach, {what}: {out}')
rc, out = run(census(GOOD + '+500 | unplaced | inherited | the step\n',
                     calls=REACH_CALLS.replace('{ step(c, o); }', '{}')
                     + guest('void other(GuestContext& c, u32 o) { step(c, o); }\n'
                             'GUEST_FUNCTION(other, 0x100100)', ())))
check(rc == 0, f'a slot only other code reaches: {out}')
# A large object's registered operation that a player character inherits is a player's action
# too: what it reaches must be named, and only for the player characters that inherit it.
PAIR_CALLS = CALLS.replace('  mo_vcall(', '  ps2_invoke<void>(c, obj_slot(o, 248), o);\n  mo_vcall(', 1) + guest(
    'void pair(GuestContext& c, u32 o) { ps2_invoke<void>(c, obj_slot(o, 512), o); }\n'
    'GUEST_FUNCTION(pair, 0x174cf0)', ('guest/lib/slots.h',))
PAIR = '+512 | unplaced | inherited | the pair\'s scale\n'
for what, line, page, fails in [
        ('inherited', '+248 | registered pair | inherited | the pair test\n', PAGE, True),
        ('inherited, the page names it', '+248 | registered pair | inherited | the pair test\n',
         PAGE.replace('(+180)', '(+180), a paired action (+512)'), False),
        ('not received by a player', '+248 | registered pair | - | the pair test\n', PAGE, False)]:
    rc, out = run(census(GOOD + line + PAIR, page=page, calls=PAIR_CALLS))
    said = ("+512: pair, a player character's operation, reaches it (guest/app/app.cpp:28, pair), no "
            "description places what answers it")
    check((rc == 1 and said in out) if fails else rc == 0, f'a large object\'s operation, {what}: {out}')
# A player's call through its model's table: a model slot no description places must be named in
# the page's section on the model object (not the player's); the function a model slot's cell
# gives is followed too.
MODEL_CALLS = CALLS.replace('void take(GuestContext& c, u32 o, u32 row) {}',
                            'void take(GuestContext& c, u32 o, u32 row) { mo_vcall(c, mem_load32(o + 468), MO_STEP, 0u); }')
MODEL_UNPLACED = 'model +44 | unplaced | the placing\n'
for what, calls, page, by in [
        ('called by a player', MODEL_CALLS.replace('MO_STEP, 0u)', '44, 0u)'), PAGE, 'take'),
        ('named in the player section only', MODEL_CALLS.replace('MO_STEP, 0u)', '44, 0u)'),
         PAGE.replace('(+180)', '(+180, +44)'), 'take'),
        ('called by the model operation a player reaches',
         MODEL_CALLS.replace('void model_step(GuestContext& c, u32 m, u32 hold) {}',
                             'void model_step(GuestContext& c, u32 m, u32 hold) { mo_vcall(c, m, 44, 0u); }'),
         PAGE, "take (through the model object's +20)"),
        ('named in the model section', MODEL_CALLS.replace('MO_STEP, 0u)', '44, 0u)'),
         PAGE.replace('- nothing yet', '- its placing (+44)'), None),
        ('called by other code only',
         CALLS.replace('MO_STEP, 1u);', 'MO_STEP, 1u);\n  mo_vcall(c, mem_load32(o + 468), 44, 1u);'),
         PAGE, None)]:
    rc, out = run(census(GOOD + MODEL_UNPLACED, page=page, calls=calls))
    said = (f"model +44: {by}, a player character's operation, reaches it (guest/app/app.cpp:")
    check((rc == 1 and said in out and 'does not name +44' in out) if by else rc == 0,
          f'a player\'s model, {what}: {out}')
# A slot that is no constant is reported where it is called.
rc, out = run(census(GOOD, calls=CALLS.replace('obj_slot(o, SLOT_TAKE)', 'obj_slot(o, mem_load32(o))')))
check(rc == 1 and 'guest/app/app.cpp:4: the slot mem_load32(o) is not a constant' in out,
      f'a slot known only at run time: {out}')

check.report()
