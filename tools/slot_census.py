"""The census of the slots translated code calls through a game object's table of operations.

A game object keeps its table of virtual operations at +24. Translated code calls slot S of it
through `cxx_vslot(object, S, FIELD)` where FIELD is 24 (`GOBJ_VTABLE`, `LO_VTABLE` and the like),
or through a helper of its own whose parameter reaches the slot argument of such a call
(`lobj_slot(object, S)`, `cos_get(c, object, S)`, ...): each such call with a constant slot (a
literal, a named constant, a conditional between constants, a constant list a loop walks) is a
slot call. `sites(checker)` finds them all.

The census file (tools/slot_census.txt) has one line per slot that some call reaches:

    +OFFSET | LargeObject | ControlledObject | ScriptType06 | ScriptType02-04 | note

the cells saying, for each class of its `class` lines, what answers that slot on an object of
the class:
  bound NAME        a GUEST_SLOT binds NAME in that slot of the class's table;
  registered NAME   the game's descriptions place the registered entry NAME (GUEST_FUNCTION) in
                    that slot;
  inherited         the class leaves its parent's word (what it replaces does not include it);
  unplaced          no description places an operation of the class there; for a player
                    character's class the note names the action that reaches the call
                    ("action:");
  -                 no object of the class receives the call.
`check(...)` keeps it true: a slot call whose slot has no line, a line whose slot no call
reaches, a cell that is none of the above, a `bound` or `registered` name that no such
declaration gives (a bound slot that the declaration names by its offset must be that offset),
`inherited` on a class without a parent, and an `unplaced` cell of a class with a parent (a player
character's) whose note names no action or whose slot the README's "What it does not do" does
not name.
"""
import os
import re
from collections import defaultdict

from check_called_addresses import NotConstant, Site, Unresolved, split_args, strip_parens
from gen_common import GUEST_FUNCTION, GUEST_SLOT, data_lines

PRIMITIVE = 'cxx_vslot'
GAME_OBJECT_TABLE = 24  # where a game object keeps its table of operations
CELL = re.compile(r'(bound|registered) ([A-Za-z_]\w*)|inherited|unplaced|-')
README_SECTION = re.compile(r'^## What it does not do\n(.*?)(?=^## |\Z)', re.M | re.S)


class SlotSite:
    __slots__ = ('rel', 'line', 'function', 'expr', 'slots')

    def __init__(self, rel, line, function, expr, slots):
        self.rel, self.line, self.function, self.expr, self.slots = rel, line, function, expr, slots


def _value(checker, expr, src, off):
    """The constant slots an expression gives (several for a conditional or a walked list), or
    None when it is a variable."""
    site = Site(src, off, expr, PRIMITIVE)
    checker._resolve(site, expr, src, off)
    return sorted({v for _, v, _ in site.targets}) or None


def sites(checker):
    """([SlotSite], [problem]) of every slot call through a game object's table."""
    guest = checker.guest
    # helpers: name -> {(defining rel or None, local): slot parameter positions}
    helpers = {PRIMITIVE: {(None, False): {1}}}

    def calls(src, name):
        if name not in src.idents:
            return []
        return checker._calls(src, name)

    def positions(name, src):
        """The slot argument positions of a call of `name` from src (a helper of the file first)."""
        defs = helpers.get(name, {})
        own = [p for (rel, _), p in defs.items() if rel == src.rel]
        found = own or [p for (rel, local), p in defs.items() if not local]
        return set().union(*found) if found else set()

    def field_is_table(name, args, src):
        if name != PRIMITIVE:
            return True
        if len(args) < 3:
            return False
        try:
            return checker.resolver.value(args[2][0], src, args[2][1]) == GAME_OBJECT_TABLE
        except (NotConstant, Unresolved):
            return False

    def slot_arguments():
        """(src, enclosing function, slot expression, its offset) of each call of a helper."""
        for src in guest:
            for name in sorted(helpers):
                for at, args in calls(src, name):
                    if field_is_table(name, args, src):
                        for pos in sorted(positions(name, src)):
                            if pos < len(args):
                                yield src, src.function_at(at), args[pos][0], args[pos][1]

    # A function whose parameter is handed on as a slot is a helper too, with that position.
    changed = True
    while changed:
        changed = False
        for src, f, expr, _ in list(slot_arguments()):
            if f is not None and strip_parens(expr) in f.params:
                known = helpers.setdefault(f.func, {}).setdefault(
                    (src.rel if f.local else None, f.local), set())
                p = f.params.index(strip_parens(expr))
                if p not in known:
                    known.add(p)
                    changed = True
    found, problems = [], []
    for src, f, expr, off in slot_arguments():
        if f is not None and strip_parens(expr) in f.params:
            continue  # the function is a helper: its callers give the slot
        try:
            slots = _value(checker, expr, src, off)
        except Unresolved as err:
            problems.append(f'{src.rel}:{src.line(off)}: {expr}: {err}')
            continue
        if slots is None:
            problems.append(f'{src.rel}:{src.line(off)}: the slot {expr.strip()} is not a constant')
            continue
        found.append(SlotSite(src.rel, src.line(off), f.func if f else '', expr.strip(), slots))
    return found, problems


class Census:
    def __init__(self, path):
        self.path = path
        self.classes = []  # (name, table, parent)
        self.rows = {}  # slot -> (line number, [cells], note)
        self.errors = []
        if not os.path.exists(path):
            return
        for n, line in data_lines(path):
            m = re.fullmatch(r'class\s+(\S+)\s+(0x[0-9a-f]+)(?:\s+(\S+))?', line)
            if m:
                self.classes.append((m.group(1), int(m.group(2), 16), m.group(3)))
                continue
            parts = [p.strip() for p in line.split('|')]
            m = re.fullmatch(r'\+(\d+)', parts[0])
            if not m or len(parts) != len(self.classes) + 2:
                self.errors.append(f'{path}:{n}: expected "+OFFSET | {" | ".join(c[0] for c in self.classes)} '
                                   f'| note"')
                continue
            slot = int(m.group(1))
            if slot in self.rows:
                self.errors.append(f'{path}:{n}: slot +{slot} has a line already')
            self.rows[slot] = (n, parts[1:-1], parts[-1])


def _declarations(checker):
    """({name: [(table expression, slot expression, src, offset)]}, {registered names})."""
    bound, registered = defaultdict(list), set()
    for src in checker.guest:
        for m in GUEST_SLOT.finditer(src.code):
            args = split_args(src.code, src.code.index('(', m.start()))
            if len(args) == 3:
                bound[args[0][0].strip()].append((args[1][0], args[2][0], src, args[2][1]))
        for m in GUEST_FUNCTION.finditer(src.code):
            registered.add(re.match(r'\s*(\w+)', m.group(1)).group(1))
    return bound, registered


def check(checker, census_path, readme_path, census_name='tools/slot_census.txt'):
    """The census's problems, one line each (empty when it is true)."""
    found, problems = sites(checker)
    census = Census(census_path)
    out = list(problems) + census.errors
    by_slot = defaultdict(list)
    for s in found:
        for v in s.slots:
            by_slot[v].append(s)
    for slot in sorted(set(by_slot) - set(census.rows)):
        where = ', '.join(f'{s.rel}:{s.line}' for s in by_slot[slot][:3])
        out.append(f'{census_name}: slot +{slot} is called ({where}) and has no line')
    for slot in sorted(set(census.rows) - set(by_slot)):
        out.append(f'{census_name}:{census.rows[slot][0]}: slot +{slot} is stale: no slot call '
                   f'reaches it')
    bound, registered = _declarations(checker)
    readme = ''
    if os.path.exists(readme_path):
        with open(readme_path, encoding='utf-8') as f:
            m = README_SECTION.search(f.read())
            readme = m.group(1) if m else ''
    for slot, (n, cells, note) in sorted(census.rows.items()):
        for (cls, table, parent), cell in zip(census.classes, cells):
            where = f'{census_name}:{n}: +{slot} {cls}'
            m = CELL.fullmatch(cell)
            if not m:
                out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, inherited, '
                           f'unplaced, -')
                continue
            if m.group(1) == 'bound':
                name = m.group(2)
                decls = bound.get(name, [])
                on_table = []
                for t, e, src, off in decls:
                    try:
                        if checker.resolver.value(t, src, off) == table:
                            on_table.append((e, src, off))
                    except (NotConstant, Unresolved):
                        pass
                if not on_table:
                    out.append(f'{where}: no GUEST_SLOT binds {name} on table 0x{table:08x}')
                for e, src, off in on_table:
                    offset = _slot_offset(checker, e, src, off)
                    if offset is not None and offset != slot:
                        out.append(f'{where}: {name} is bound at +{offset}, not +{slot}')
            elif m.group(1) == 'registered' and m.group(2) not in registered:
                out.append(f'{where}: {m.group(2)} is no registered function')
            elif cell == 'inherited' and not parent:
                out.append(f'{where}: inherited, but the class has no parent')
            elif cell == 'unplaced' and parent:
                if 'action:' not in note:
                    out.append(f'{where}: unplaced, but the note names no action that reaches it')
                if not re.search(r'\+' + str(slot) + r'\b', readme):
                    out.append(f'{where}: unplaced, and the README\'s "What it does not do" does '
                               f'not name +{slot}')
    return out


def _slot_offset(checker, expr, src, off):
    """The offset a GUEST_SLOT's slot expression gives, or None when the binding step finds it (a
    slot named by another table's entry, or a value no constant gives)."""
    e = strip_parens(expr.strip())
    m = re.fullmatch(r'(?:\w+::)*(\w+)\s*\((.*)\)', e, re.S)
    if m:
        if m.group(1) in ('guest_slot_holding', 'guest_slot_holding_in_code'):
            return None
        # guest_slot_in_code(SLOT, ...) or a helper over it (`cob_own_slot(SLOT)`): its first
        # argument
        inner = split_args(e, e.index('('))
        if not inner:
            return None
        e = inner[0][0]
    try:
        return checker.resolver.value(e, src, off)
    except (NotConstant, Unresolved):
        return None


def listing(checker):
    """The slot calls, by slot: `+OFFSET file:line function expression`."""
    found, problems = sites(checker)
    rows = []
    for s in found:
        for v in s.slots:
            rows.append((v, s.rel, s.line, s.function, s.expr))
    return [f'+{v} {rel}:{line} {fn} {expr}' for v, rel, line, fn, expr in sorted(rows)] + problems
