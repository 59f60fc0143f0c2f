"""The census of the slots translated code calls through a game object's table of operations
and through a model object's.

A game object keeps its table of virtual operations at +24. Translated code calls slot S of it
through `cxx_vslot(object, S, FIELD)` where FIELD is 24 (`GOBJ_VTABLE`, `LO_VTABLE` and the like),
or through a helper of its own whose parameter reaches the slot argument of such a call
(`lobj_slot(object, S)`, `cos_get(c, object, S)`, ...): each such call with a constant slot (a
literal, a named constant, a conditional between constants, a constant list a loop walks) is a
slot call. A model object (the one a large object's +468 holds) keeps its table at +0, and every
call through it goes by `mo_vslot(model, S)` or a helper over it (`mo_vcall(c, model, S, ...)`):
those are the model object's slot calls. `sites(checker)` finds them all.

A slot no document gives by its offset, whose operation another class's table holds at a
registered entry, is called through `cxx_vslot_holding(object, TABLE, ENTRY, FIELD)`: the slot
where TABLE holds ENTRY. `holding_sites(checker)` finds those calls.

The census file (tools/slot_census.txt) has one line per game-object slot that some call
reaches:

    +OFFSET | LargeObject | ControlledObject | ScriptType06 | ScriptType02-04 | note

one per slot named by an entry, `@NAME` in place of `+OFFSET`, NAME the registered function at
that entry (the cell of the class whose table the call names says `registered NAME`), and one
per model-object slot that some call reaches:

    model +OFFSET | ModelObject | note

the cells saying, for each class of its `class` lines (the model object's: its `model` line),
what answers that slot on an object of the class:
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
declaration gives (a bound slot that the declaration names by its offset must be that offset,
one it names as where another class's table holds an entry must lie where that class's cell
says `registered` that entry's function), `inherited` on a class without a parent, and an
`unplaced` cell of a class with a parent (a player character's) whose note names no action or
whose slot the page of what still ends the run (docs/UNPLACED_OPERATIONS.md) does not name in its
section on a player character. A cell that says something other than `bound` where a
declaration binds a function of that class (by the offset, or where another class's cell says
`registered` the entry the declaration names its slot by), or other than `registered NAME` where
a declaration of another class names its slot as where this class's table holds NAME's entry, is
wrong too: a bound or registered function answers there.
Given the reach of the tree (`check(..., reach=...)`), each player character's operation is
followed through every call: the functions bound on a player class's table and the functions its
cells give, an `inherited` cell followed to the class that answers (the large object's registered
operations among them), and the function that answers a model-object slot the followed code
calls. Each game-object slot it reaches that is unplaced for the player characters (their cell,
followed through `inherited`, says `unplaced`; or every player cell says `-` and the large
object's says `unplaced` or the note names an action) must be named in the page's section on a
player character, and each model-object slot it reaches whose cell says `unplaced` in its section
on the model object.
"""
import os
import re
from collections import defaultdict

from check_called_addresses import NotConstant, Site, Unresolved, split_args, strip_parens
from gen_common import GUEST_FUNCTION, GUEST_SLOT, data_lines

OBJECT, MODEL = 'object', 'model'  # the two kinds of table the census counts calls through
PRIMITIVE = 'cxx_vslot'
MODEL_PRIMITIVE = 'mo_vslot'  # (model, slot): a slot of a model object's table
HOLDING = 'cxx_vslot_holding'  # (object, table, entry, field): the slot where table holds entry
GAME_OBJECT_TABLE = 24  # where a game object keeps its table of operations
CELL = re.compile(r'(bound|registered) ([A-Za-z_]\w*)|inherited|unplaced|-')
# The page of what still ends the run: its sections on a player character and on the model object
# name the slots play reaches there.
PAGE = 'docs/UNPLACED_OPERATIONS.md'
PLAYER_SECTION, MODEL_SECTION = 'A player character', 'The model object'
README_SECTION = 'What it does not do'  # the README's section that links the page


class SlotSite:
    __slots__ = ('rel', 'line', 'function', 'expr', 'slots', 'kind')

    def __init__(self, rel, line, function, expr, slots, kind=OBJECT):
        self.rel, self.line, self.function, self.expr, self.slots = rel, line, function, expr, slots
        self.kind = kind


def _value(checker, expr, src, off):
    """The constant slots an expression gives (several for a conditional or a walked list), or
    None when it is a variable."""
    site = Site(src, off, expr, PRIMITIVE)
    checker._resolve(site, expr, src, off)
    return sorted({v for _, v, _ in site.targets}) or None


def sites(checker):
    """([SlotSite], [problem]) of every slot call through a game object's or a model object's
    table."""
    guest = checker.guest
    # helpers: name -> {(defining rel or None, local): {(slot parameter position, kind)}}
    helpers = {PRIMITIVE: {(None, False): {(1, OBJECT)}},
               MODEL_PRIMITIVE: {(None, False): {(1, MODEL)}}}

    def calls(src, name):
        if name not in src.idents:
            return []
        return checker._calls(src, name)

    def positions(name, src):
        """The (slot argument position, kind) of a call of `name` from src (a helper of the file
        first)."""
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
        """(src, enclosing function, slot expression, its offset, kind) of each call of a
        helper."""
        for src in guest:
            for name in sorted(helpers):
                for at, args in calls(src, name):
                    if field_is_table(name, args, src):
                        for pos, kind in sorted(positions(name, src)):
                            if pos < len(args):
                                yield src, src.function_at(at), args[pos][0], args[pos][1], kind

    # A function whose parameter is handed on as a slot is a helper too, with that position.
    changed = True
    while changed:
        changed = False
        for src, f, expr, _, kind in list(slot_arguments()):
            if f is not None and strip_parens(expr) in f.params:
                known = helpers.setdefault(f.func, {}).setdefault(
                    (src.rel if f.local else None, f.local), set())
                p = (f.params.index(strip_parens(expr)), kind)
                if p not in known:
                    known.add(p)
                    changed = True
    found, problems = [], []
    for src, f, expr, off, kind in slot_arguments():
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
        found.append(SlotSite(src.rel, src.line(off), f.func if f else '', expr.strip(), slots, kind))
    return found, problems


def holding_sites(checker):
    """([(SlotSite, table, entry)], [problem]) of every call through a game object's table in the
    slot where another table holds an entry."""
    found, problems = [], []
    for src in checker.guest:
        if HOLDING not in src.idents:
            continue
        for at, args in checker._calls(src, HOLDING):
            f = src.function_at(at)
            if len(args) < 4:
                continue
            try:
                if checker.resolver.value(args[3][0], src, args[3][1]) != GAME_OBJECT_TABLE:
                    continue
            except (NotConstant, Unresolved):
                continue
            if f is not None and any(strip_parens(args[k][0]) in f.params for k in (1, 2)):
                continue  # a helper of its own: its callers give the table and entry
            try:
                table = checker.resolver.value(args[1][0], src, args[1][1])
                entry = checker.resolver.value(args[2][0], src, args[2][1])
            except (NotConstant, Unresolved) as err:
                problems.append(f'{src.rel}:{src.line(at)}: {HOLDING}: the table and entry are no '
                                f'constants ({err})')
                continue
            site = SlotSite(src.rel, src.line(at), f.func if f else '', args[2][0].strip(), [])
            found.append((site, table, entry))
    return found, problems


class Census:
    def __init__(self, path):
        self.path = path
        self.classes = []  # (name, table, parent)
        self.rows = {}  # slot -> (line number, [cells], note)
        self.model = None  # (name, table) of the model object's class
        self.model_rows = {}  # slot -> (line number, cell, note)
        self.errors = []
        if not os.path.exists(path):
            return
        for n, line in data_lines(path):
            m = re.fullmatch(r'class\s+(\S+)\s+(0x[0-9a-f]+)(?:\s+(\S+))?', line)
            if m:
                self.classes.append((m.group(1), int(m.group(2), 16), m.group(3)))
                continue
            m = re.fullmatch(r'model\s+([A-Za-z_]\w*)\s+(0x[0-9a-f]+)', line)
            if m:
                self.model = (m.group(1), int(m.group(2), 16))
                continue
            parts = [p.strip() for p in line.split('|')]
            m = re.fullmatch(r'model\s+\+(\d+)', parts[0])
            if m:
                if len(parts) != 3 or self.model is None:
                    self.errors.append(f'{path}:{n}: expected "model +OFFSET | '
                                       f'{self.model[0] if self.model else "MODEL CLASS"} | note" '
                                       f'after a "model NAME TABLE" line')
                    continue
                slot = int(m.group(1))
                if slot in self.model_rows:
                    self.errors.append(f'{path}:{n}: model slot +{slot} has a line already')
                self.model_rows[slot] = (n, parts[1], parts[2])
                continue
            m = re.fullmatch(r'\+(\d+)|@([A-Za-z_]\w*)', parts[0])
            if not m or len(parts) != len(self.classes) + 2:
                self.errors.append(f'{path}:{n}: expected "+OFFSET | {" | ".join(c[0] for c in self.classes)} '
                                   f'| note"')
                continue
            slot = int(m.group(1)) if m.group(1) else '@' + m.group(2)
            if slot in self.rows:
                self.errors.append(f'{path}:{n}: slot {_slot_name(slot)} has a line already')
            self.rows[slot] = (n, parts[1:-1], parts[-1])


def _slot_name(slot):
    """+OFFSET for a slot by its offset, @NAME for one named by an entry."""
    return slot if isinstance(slot, str) else f'+{slot}'


def _slot_order(item):
    return (isinstance(item[0], str), item[0])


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


def page_sections(path):
    """{heading: text} of the `## ` sections of a markdown page (none when it does not exist)."""
    if not os.path.exists(path):
        return {}
    with open(path, encoding='utf-8') as f:
        text = f.read()
    return {m.group(1).strip(): m.group(2)
            for m in re.finditer(r'^## ([^\n]*)\n(.*?)(?=^## |\Z)', text, re.M | re.S)}


def _names(text, slot):
    return re.search(r'\+' + str(slot) + r'\b', text or '') is not None


def check(checker, census_path, page_path, census_name='tools/slot_census.txt', page_name=PAGE,
          readme_path=None, reach=None):
    """The census's problems, one line each (empty when it is true). `page_path` is the page of
    what still ends the run, whose sections on a player character and on the model object name
    what play reaches; the README's "What it does not do" (at `readme_path`, when given) must
    link it. `reach`, given roots by name, answers {name: the root it is reached from} of the
    functions a path from them reaches; with it the player characters' actions are followed to
    the slots they call."""
    found, problems = sites(checker)
    held, held_problems = holding_sites(checker)
    census = Census(census_path)
    out = list(problems) + held_problems + census.errors
    sections = page_sections(page_path)
    if os.path.exists(census_path):  # a tree with a census keeps its page
        out += _page_problems(page_path, page_name, sections, readme_path)
    player_text = sections.get(PLAYER_SECTION, '')
    by_slot = defaultdict(list)
    by_model_slot = defaultdict(list)
    for s in found:
        for v in s.slots:
            (by_model_slot if s.kind == MODEL else by_slot)[v].append(s)
    tables = {table: cls for cls, table, _ in census.classes}
    held_tables = defaultdict(set)  # '@NAME' -> the tables the calls name
    for s, table, entry in held:
        name = checker.registered.get(entry, (None,))[0]
        if name is None:
            out.append(f'{s.rel}:{s.line}: {HOLDING}: 0x{entry:08x} is no registered entry')
            continue
        by_slot['@' + name].append(s)
        held_tables['@' + name].add(table)
    for slot in sorted(set(by_slot) - set(census.rows), key=lambda k: _slot_order((k,))):
        where = ', '.join(f'{s.rel}:{s.line}' for s in by_slot[slot][:3])
        out.append(f'{census_name}: slot {_slot_name(slot)} is called ({where}) and has no line')
    for slot in sorted(set(census.rows) - set(by_slot), key=lambda k: _slot_order((k,))):
        out.append(f'{census_name}:{census.rows[slot][0]}: slot {_slot_name(slot)} is stale: no slot '
                   f'call reaches it')
    bound, registered = _declarations(checker)
    # What each declaration on a census class's table says of its slot: its offset, or the table
    # and the registered name whose entry there names it.
    answers = defaultdict(list)  # (class, slot) -> [(name, why)]
    declared = []  # (class, name, offset or None, (table, registered name) or None)
    model_bound = defaultdict(list)  # offset -> names bound there on the model object's table
    for name, decls in sorted(bound.items()):
        for t, e, src, off in decls:
            try:
                table = checker.resolver.value(t, src, off)
            except (NotConstant, Unresolved):
                continue
            if census.model is not None and table == census.model[1]:
                offset = _slot_offset(checker, e, src, off)
                if offset is not None:
                    model_bound[offset].append(name)
                continue
            cls = tables.get(table)
            if cls is None:
                continue
            offset = _slot_offset(checker, e, src, off)
            holding = _slot_holding(checker, e, src, off)
            if holding is not None:
                holding = (holding[0], checker.registered.get(holding[1], (None,))[0])
            declared.append((cls, name, offset, holding))
            if offset is not None:
                answers[(cls, offset)].append((name, 'bound there'))
    for cls, name, _, holding in declared:
        if holding is None or holding[1] is None or holding[0] not in tables:
            continue
        owner, base = tables[holding[0]], holding[1]
        for slot, (_, cells, _) in census.rows.items():
            cell = dict(zip((c[0] for c in census.classes), cells)).get(owner, '')
            if cell == f'registered {base}' or (slot == '@' + base and holding[0] in held_tables[slot]):
                answers[(cls, slot)].append((name, f'bound where {owner} holds {base}'))
    for slot, (n, cells, note) in sorted(census.rows.items(), key=_slot_order):
        for (cls, table, parent), cell in zip(census.classes, cells):
            where = f'{census_name}:{n}: {_slot_name(slot)} {cls}'
            m = CELL.fullmatch(cell)
            if not m:
                out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, inherited, '
                           f'unplaced, -')
                continue
            names = answers.get((cls, slot), [])
            if names and not (m.group(1) == 'bound' and m.group(2) in {a for a, _ in names}):
                name, why = names[0]
                out.append(f'{where}: "{cell}", but {name} is {why}')
            if isinstance(slot, str) and table in held_tables.get(slot, ()) and \
                    cell != f'registered {slot[1:]}':
                out.append(f'{where}: "{cell}", but the calls name the slot where its table holds '
                           f'{slot[1:]}')
            if m.group(1) == 'bound':
                out += _bound_problems(f'{census_name}:{n}: {_slot_name(slot)}', m.group(2), cls,
                                       table, slot, declared, census, checker, bound)
            elif m.group(1) == 'registered' and m.group(2) not in registered:
                out.append(f'{where}: {m.group(2)} is no registered function')
            elif cell == 'inherited' and not parent:
                out.append(f'{where}: inherited, but the class has no parent')
            elif cell == 'unplaced' and parent:
                if 'action:' not in note:
                    out.append(f'{where}: unplaced, but the note names no action that reaches it')
                if isinstance(slot, str) or not _names(player_text, slot):
                    out.append(f'{where}: unplaced, and {page_name} ("{PLAYER_SECTION}") does not '
                               f'name {_slot_name(slot)}')
    out += _model_problems(census, by_model_slot, model_bound, registered, census_name)
    if reach is not None:
        out += _player_reach_problems(census, declared, found, reach, sections, census_name,
                                      page_name)
    return out


def _page_problems(page_path, page_name, sections, readme_path):
    """The page of what still ends the run exists with its two checked sections, and the README's
    "What it does not do" (when a path is given) links it."""
    out = []
    if not os.path.exists(page_path):
        out.append(f'{page_name}: the page of what still ends the run does not exist')
    else:
        for heading in (PLAYER_SECTION, MODEL_SECTION):
            if heading not in sections:
                out.append(f'{page_name}: no section "## {heading}"')
    if readme_path is not None:
        if page_name not in page_sections(readme_path).get(README_SECTION, ''):
            out.append(f'README.md: its "What it does not do" does not link {page_name}')
    return out


def _model_problems(census, by_model_slot, model_bound, registered, census_name):
    """What is wrong with the model object's lines: a model slot call without its line, a line no
    call reaches, a cell of no known kind or one that names no bound or registered function that
    answers there."""
    out = []
    if census.model is None:
        if by_model_slot:
            where = ', '.join(f'{s.rel}:{s.line}' for v in sorted(by_model_slot)[:3]
                              for s in by_model_slot[v][:1])
            out.append(f'{census_name}: model-object slots are called ({where}) and no '
                       f'"model NAME TABLE" line names the class')
        return out
    cls, table = census.model
    for slot in sorted(set(by_model_slot) - set(census.model_rows)):
        where = ', '.join(f'{s.rel}:{s.line}' for s in by_model_slot[slot][:3])
        out.append(f'{census_name}: model slot +{slot} is called ({where}) and has no line')
    for slot in sorted(set(census.model_rows) - set(by_model_slot)):
        out.append(f'{census_name}:{census.model_rows[slot][0]}: model slot +{slot} is stale: no '
                   f'slot call reaches it')
    for slot, (n, cell, _) in sorted(census.model_rows.items()):
        where = f'{census_name}:{n}: model +{slot} {cls}'
        m = CELL.fullmatch(cell)
        names = model_bound.get(slot, [])
        if not m:
            out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, unplaced, -')
        elif names and not (m.group(1) == 'bound' and m.group(2) in names):
            out.append(f'{where}: "{cell}", but {names[0]} is bound there')
        elif m.group(1) == 'bound' and m.group(2) not in names:
            out.append(f'{where}: no GUEST_SLOT binds {m.group(2)} at +{slot} of table '
                       f'0x{table:08x}')
        elif m.group(1) == 'registered' and m.group(2) not in registered:
            out.append(f'{where}: {m.group(2)} is no registered function')
        elif cell == 'inherited':
            out.append(f'{where}: inherited, but the class has no parent')
    return out


def _player_reach_problems(census, declared, found, reach, sections, census_name, page_name):
    """Each slot that a player character's action reaches and that no description places for it,
    which the page's sections must name: the actions are the operations bound on a player class's
    table and the functions its cells give (an inherited cell followed to the class that
    answers), followed through every call and into the function that answers each model-object
    slot they call. A game-object slot is unplaced for the player characters where a player
    class's cell, its inherited cells followed to the class that answers, says `unplaced`, or
    where no player character receives the call (`-`) and the large object's cell says
    `unplaced` or the note names an action ("action:"); a model-object slot where its cell says
    `unplaced`."""
    classes = {cls: (table, parent) for cls, table, parent in census.classes}
    players = [cls for cls, _, parent in census.classes if parent]
    index = {cls: i for i, (cls, _, _) in enumerate(census.classes)}

    def answer(cls, cells):
        seen = set()
        while cells[index[cls]] == 'inherited' and cls not in seen:
            seen.add(cls)
            parent = classes[cls][1]
            if parent not in index:
                break
            cls = parent
        return cells[index[cls]]

    roots = {name for cls, name, _, _ in declared if cls in players}
    for _, cells, _ in census.rows.values():
        for cls in players:
            m = CELL.fullmatch(answer(cls, cells))
            if m and m.group(1):
                roots.add(m.group(2))
    order = sorted(roots)
    label = {name: name for name in order}
    # The function that answers a model-object slot a player's code calls is a player's action
    # too, through its model: follow it until nothing new is reached.
    while True:
        origin = reach(order)
        more = []
        for s in found:
            if s.kind != MODEL or s.function not in origin:
                continue
            for slot in s.slots:
                row = census.model_rows.get(slot)
                m = CELL.fullmatch(row[1]) if row else None
                if m and m.group(1) and m.group(2) not in label:
                    label[m.group(2)] = (f'{label[origin[s.function]]} (through the model '
                                         f'object\'s +{slot})')
                    more.append(m.group(2))
        if not more:
            break
        order += more

    player_text = sections.get(PLAYER_SECTION, '')
    model_text = sections.get(MODEL_SECTION, '')
    out, told = [], set()
    for s in found:
        if s.function not in origin:
            continue
        by = label[origin[s.function]]
        for slot in s.slots:
            if s.kind == MODEL:
                row = census.model_rows.get(slot)
                if row is None or ('model', slot) in told:
                    continue
                if row[1] == 'unplaced' and not _names(model_text, slot):
                    told.add(('model', slot))
                    out.append(f'{census_name}:{row[0]}: model +{slot}: {by}, a player character\'s '
                               f'operation, reaches it ({s.rel}:{s.line}, {s.function}), no '
                               f'description places what answers it on the model object, and '
                               f'{page_name} ("{MODEL_SECTION}") does not name +{slot}')
                continue
            row = census.rows.get(slot)
            if row is None or slot in told:
                continue
            n, cells, note = row
            answers = [answer(cls, cells) for cls in players]
            unplaced = 'unplaced' in answers or all(a == '-' for a in answers) and (
                any(answer(cls, cells) == 'unplaced' for cls, _, parent in census.classes
                    if not parent) or 'action:' in note)
            if unplaced and not _names(player_text, slot):
                told.add(slot)
                out.append(f'{census_name}:{n}: +{slot}: {by}, a player character\'s operation, '
                           f'reaches it ({s.rel}:{s.line}, {s.function}), no description places '
                           f'what answers it, and {page_name} ("{PLAYER_SECTION}") does not name '
                           f'+{slot}')
    return out

def _bound_problems(line, name, cls, table, slot, declared, census, checker, bound):
    """What is wrong with a `bound NAME` cell: no declaration on the class's table, one at another
    offset, or one named by another class's entry whose function that class's cell does not give
    (that registered function answers there)."""
    out, where = [], f'{line} {cls}'
    mine = [(offset, holding) for c, n, offset, holding in declared if c == cls and n == name]
    on_table = False
    for t, e, src, off in bound.get(name, []):
        try:
            on_table |= checker.resolver.value(t, src, off) == table
        except (NotConstant, Unresolved):
            pass
    if not on_table:
        return [f'{where}: no GUEST_SLOT binds {name} on table 0x{table:08x}']
    cells_of = {c[0]: i for i, c in enumerate(census.classes)}
    cells = census.rows[slot][1]
    for offset, holding in mine:
        if offset is not None and offset != slot:
            out.append(f'{where}: {name} is bound at +{offset}, not {_slot_name(slot)}')
        if holding is not None and holding[1] is not None:
            owner = next((c for c, t, _ in census.classes if t == holding[0]), None)
            if owner is None:
                continue
            said = cells[cells_of[owner]]
            if said != f'registered {holding[1]}' and slot != '@' + holding[1]:
                out.append(f'{line} {owner}: "{said}", but {holding[1]} answers there ({name} of '
                           f'{cls} is bound where its table holds {holding[1]})')
    return out


def _slot_holding(checker, expr, src, off):
    """(table, entry) of a GUEST_SLOT's slot that names the slot where a table holds an entry
    (`guest_slot_holding`, `guest_slot_holding_in_code`, or a constant GuestSlotRef of the file
    defined by one), or None."""
    e = strip_parens(expr.strip())
    if re.fullmatch(r'[A-Za-z_]\w*', e):
        m = re.search(r'\bconstexpr\s+GuestSlotRef\s+' + re.escape(e) + r'\s*=\s*([^;]*);', src.code)
        if not m:
            return None
        e = strip_parens(m.group(1).strip())
    m = re.fullmatch(r'(?:\w+::)*(guest_slot_holding|guest_slot_holding_in_code)\s*\((.*)\)', e, re.S)
    if not m:
        return None
    inner = split_args(e, e.index('('))
    if len(inner) < 2:
        return None
    try:
        return (checker.resolver.value(inner[0][0], src, off),
                checker.resolver.value(inner[1][0], src, off))
    except (NotConstant, Unresolved):
        return None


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
    """The slot calls, by slot: `+OFFSET file:line function expression`, the model object's as
    `model +OFFSET ...` after them."""
    found, problems = sites(checker)
    rows = []
    for s in found:
        for v in s.slots:
            rows.append((s.kind == MODEL, v, s.rel, s.line, s.function, s.expr))
    return [f'{"model " if model else ""}+{v} {rel}:{line} {fn} {expr}'
            for model, v, rel, line, fn, expr in sorted(rows)] + problems
