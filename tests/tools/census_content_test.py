#!/usr/bin/env python3
"""The census of slot calls of the tree itself: the cells the descriptions place (the large
object's hit landed, entered and leaving), the calls of the hit landed, and the words of the page
of the operations no document places and of the README on what ends the run first, against the
census's cells.

usage: census_content_test.py ROOT
"""
import os
import re
import sys

import check_test_support as support

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import slot_census  # noqa: E402
from check_called_addresses import Checker  # noqa: E402

check = support.Checks()
census = slot_census.Census(os.path.join(ROOT, 'tools', 'slot_census.txt'))
check(not census.errors, f'the census parses: {census.errors}')
COLUMNS = [name for name, _, _ in census.classes]
PARENTS = {name: parent for name, _, parent in census.classes}
LARGE = 'LargeObject'


def cell(slot, cls=LARGE):
    return census.rows[slot][1][COLUMNS.index(cls)]


def holder(name, k):
    """The class whose cell answers BIND_SLOTS[k] on the class `name`: its own, or the parent's
    where it inherits."""
    if name in census.bind_rows:
        _, _, parent, cells, _ = census.bind_rows[name]
        got = cells[k]
    else:
        parent, got = PARENTS[name], cell(slot_census.BIND_SLOTS[k], name)
    return holder(parent, k) if got == 'inherited' else name


def answer(name, k):
    """The cell that answers BIND_SLOTS[k] on the class `name`, its parents' where it inherits."""
    name = holder(name, k)
    if name in census.bind_rows:
        return census.bind_rows[name][3][k]
    return cell(slot_census.BIND_SLOTS[k], name)


# The cells the descriptions place, by what the large object's operations take and do.
for slot, name in ((476, 'lobj_face_attacker'), (36, 'lobj_world_link'), (40, 'lobj_unlink_all')):
    check(cell(slot) == f'registered {name}', f'+{slot}: "{cell(slot)}", not registered {name}')

# Every call of the hit landed hands the object whose table it reads, its attacker and the hit
# flags, the arguments of lobj_face_attacker: through the game object's call (context, object,
# slot, attacker, flags), or through ps2_invoke of the slot with the object after it.
checker = Checker(ROOT)
sites, _ = slot_census.sites(checker)
hits = [s for s in sites if 476 in s.slots]
check(hits, 'a call reaches +476')
for s in hits:
    src = checker.sources[s.rel]
    direct = [args for _, args in checker._calls(src, 'obj_vcall')
              if len(args) > 2 and src.line(args[2][1]) == s.line]
    calls = [args for _, args in checker._calls(src, 'ps2_invoke')
             if len(args) > 1 and src.line(args[1][1]) == s.line]
    owner = re.match(r'\s*\w+\s*\(\s*(\w+)', calls[0][1][0]) if calls else None
    check((len(direct) == 1 and len(direct[0]) == 5) or
          (len(calls) == 1 and len(calls[0]) == 5 and owner and owner.group(1) == calls[0][2][0].strip()),
          f'{s.rel}:{s.line}: +476 called with (object, attacker, flags): {direct or calls}')

# What ends the run first, from the cells: the +36 that binding asks of every class a script can
# bind; a large object past it meets its initialisation's +56, one the scene host makes its
# suspension (+144 with 1) and that one's first steps (+200, +204).
sections = slot_census.page_sections(os.path.join(ROOT, slot_census.PAGE))
with open(os.path.join(ROOT, slot_census.PAGE), encoding='utf-8') as f:
    head = f.read().split('\n## ', 1)[0]
opening = [p for p in re.split(r'\n\s*\n', head) if 'the run first' in p]
check(len(opening) == 1, f'one paragraph of the page says what ends the run first: {opening}')
opening = opening[0]
being = [i for i in slot_census._items(sections.get(slot_census.LARGE_SECTION))
         if i.lstrip().startswith('- Being made')]
check(len(being) == 1, 'the large object\'s section has its "Being made" item')
being = being[0]
readme = slot_census.page_sections(os.path.join(ROOT, 'README.md'))[slot_census.README_SECTION]
said = [i for i in slot_census._items(readme) if slot_census.PAGE in i]
check(len(said) == 1, 'the README says what ends the run in one item that links the page')
said = re.sub(r'\s+', ' ', said[0])

# Binding ends no run: an unplaced +36 is a call through a game object's table, which is left
# out; the opening and the README say so where a bound class's +36 is unplaced.
bindable = list(census.bind_rows) + COLUMNS
unanswered = sorted(name for name in bindable if answer(name, 0) == 'unplaced')
for text, where in ((opening, 'the page\'s opening'), (said, 'the README')):
    check('before any level' not in text and (not unanswered or 'left out' in text),
          f'{where} says a bound class\'s unplaced +36 ({len(unanswered)} classes: '
          f'{", ".join(unanswered[:3])} ...) is left out, ending no run before any level: {text}')
check(not unanswered or ('+36' in opening and 'bind' in opening), f'the opening names +36 at binding: {opening}')
check(not unanswered or 'script binds' in said, f'the README names the objects a script binds: {said}')
large = answer(LARGE, 0)
check(large == 'unplaced' or large.split()[1] in opening and large.split()[1] in being,
      f'the opening and "Being made" say what answers the large object\'s +36 ({large})')
route = [(56, cell(56))]
if cell(144).startswith('registered'):
    route += [(144, cell(144)), (200, cell(200)), (204, cell(204))]
for slot, got in route:
    check(f'+{slot}' in opening, f'the opening names +{slot} ({got}): {opening}')
    check(slot == 144 or got != 'unplaced' or f'+{slot}' in being, f'"Being made" names +{slot}: {being}')
hit = [i for i in slot_census._items(sections.get(slot_census.LARGE_SECTION)) if '+476' in i]
check(len(hit) == 1 and cell(476).split()[-1] in hit[0], f'the page says what answers +476: {hit}')

# The teardown is +8, which the pools and hosts call after the unlink: ScriptType38's, whose
# description places it there, and the large object's end; leaving (+40) keeps the base's word
# but where a description places one (the large object's).
check(40 in slot_census.BIND_SLOTS and 8 in slot_census.BIND_SLOTS, 'the bind lines hold +40 and the teardown, +8')
LEAVING, TEARDOWN = slot_census.BIND_SLOTS.index(40), slot_census.BIND_SLOTS.index(8)
check('ScriptType38' in census.bind_rows, 'ScriptType38 has its bind line')
st38 = census.bind_rows['ScriptType38'][3]
check(st38[TEARDOWN] == 'registered st38_destroy', f'ScriptType38 +8: "{st38[TEARDOWN]}", not st38_destroy')
check(st38[LEAVING] == 'inherited' and answer('ScriptType38', LEAVING) == 'unplaced',
      f'ScriptType38 +40: "{st38[LEAVING]}" ({answer("ScriptType38", LEAVING)}), not the base\'s unplaced word')
check(cell(8) == 'registered lobj_teardown', f'+8: "{cell(8)}", not registered lobj_teardown')

# What an object meets when it leaves the list, from the cells: the section's opening says the
# unlink's +40 and +20 come first and the teardown (+8) after; each function that answers one
# of them on the large object, on the base or on ScriptType38 is named with its slot; where the
# base's word answers, the page says that no document places it (the large object's unplaced
# slots are its own section's).
items = slot_census._items(sections.get(slot_census.BIND_SECTION))
intro = items[0] if items else ''
at = [intro.find(f'+{slot}') for slot in (40, 20, 8)]
check(-1 not in at and at == sorted(at), f'the section\'s opening names +40, +20, then +8: {intro}')
said_pairs = set(re.findall(r'\+(\d+),\s+`(\w+)`', ' '.join(items)))
for name in (LARGE, 'GameObject', 'ScriptType38'):
    for k, slot in enumerate(slot_census.BIND_SLOTS):
        got = answer(name, k)
        if got.startswith(('registered', 'bound')):
            check((str(slot), got.split()[1]) in said_pairs,
                  f'"{slot_census.BIND_SECTION}" names +{slot} with {got.split()[1]} ({name}): {said_pairs}')
        elif got == 'unplaced' and holder(name, k) in census.bind_rows:
            base = holder(name, k)
            named = [i for i in items if f'`{base}`' in i and f'+{slot}' in i]
            check(named and 'no document places' in named[0],
                  f'"{slot_census.BIND_SECTION}" says no document places {base}\'s +{slot} ({name}): {named}')

check.report()
