"""The census of the slots translated code calls through a game object's table of operations,
through a model object's, and through a message's.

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

A message is a record whose +0 holds its class's table, +4 its code and +6 its size; a receiver
that does not take its code hands it to its default handling, the operation at +8 of that table
(`vcall_slot8`). `message_sites(checker)` finds the class tables translated code builds messages
of: a function that stores a constant table at a record's +0 (the last such store, after any of a
construction's base tables) and 16-bit words at the same record's +4 and +6, or hands a
constant to a function whose parameter is such a table (`cmd_message_header(m, TABLE, ...)`).
A header whose table is the word 0 (`MSG_NO_TABLE`: no description gives the class's table) is
found the same way, by the code it stores at +4.

The census file (tools/slot_census.txt) has one line per game-object slot that some call
reaches:

    +OFFSET | LargeObject | ControlledObject | ScriptType06 | ScriptType02-04 | note

one per slot named by an entry, `@NAME` in place of `+OFFSET`, NAME the registered function at
that entry (the cell of the class whose table the call names says `registered NAME`), one per
model-object slot that some call reaches:

    model +OFFSET | ModelObject | note

and one per message class that translated code builds messages of, saying what answers its
default handling (+8):

    message TABLE | CELL | note

and one per code of the messages built with the table word 0, whose every call through their
table the run-time leaves out:

    message code CODE | no table | note

and one per class a script can bind that no column stands for, with what answers the global
object list's calls on it (+36 entered, +40 leaving, +20 notify) and the teardown that the pool
or host that ends the object calls once it is out of the list (+8):

    bind NAME TABLE [PARENT] | CELL | CELL | CELL | CELL | note

the cells saying, for each class of its `class` lines (the model object's: its `model` line),
what answers that slot on an object of the class:
  bound NAME        a GUEST_SLOT binds NAME in that slot of the class's table;
  registered NAME   the game's descriptions place the registered entry NAME (GUEST_FUNCTION) in
                    that slot (a message's cell may name several, `registered A or B`: the
                    descriptions place one of them there, and which one is the game's data);
  answered NAME     (a model-object slot) every call of the slot goes by a function that calls
                    NAME in place of the table's word, for the class's own table, where the
                    descriptions state what the operation does but its word may be a routine
                    other classes' tables hold in other slots;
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
`unplaced` cell of a class with a parent (a player character's) whose note names no action. A
cell that says something other than `bound` where a declaration binds a function of that class
(by the offset, or where another class's cell says `registered` the entry the declaration names
its slot by), or other than `registered NAME` where a declaration of another class names its
slot as where this class's table holds NAME's entry, is wrong too: a bound or registered
function answers there.
Every `unplaced` cell is named on the page of the operations no document places (docs/UNPLACED_OPERATIONS.md),
by its offset (a message class by its table), in the section of its class: the large object's
in "A large object" (which holds the slots the player characters inherit too, for every large
object), a player character's class's own in "A player character", the model object's in "The
model object" and a message class's in "Messages"; a message with no class table is named there
by "code CODE" in an item (a list item or paragraph) that says "no class table". It goes by every
call site, not by a reach from chosen roots: no call is left out because nothing was known to
reach it.

The classes a script can bind are the class factory's (`game_class_create`; its cases are the
brace triples {case, bytes, constructor} of the file that registers it), each known by the
table its constructor stores at the object's +24 (`Constructors`), and the classes they build
on. Each has a class line (whose column may stand for several tables, `class NAME T1,T2 ...`)
or a bind line; a bind line whose table no constructor stores is stale, and its parent must be
the line of the class its constructor builds on (the first constructor it calls on its object).
Its cells follow the rules of a column's, and an unplaced one is named with the class's name in
an item of the page's "Any object a script binds".
"""
import os
import re
from collections import defaultdict

from check_called_addresses import (NotConstant, Site, Unresolved, call_paren, split_args,
                                    strip_parens)
from gen_common import GUEST_FUNCTION, GUEST_SLOT, data_lines

OBJECT, MODEL = 'object', 'model'  # the two kinds of table the census counts calls through
PRIMITIVE = 'cxx_vslot'
MODEL_PRIMITIVE = 'mo_vslot'  # (model, slot): a slot of a model object's table
HOLDING = 'cxx_vslot_holding'  # (object, table, entry, field): the slot where table holds entry
GAME_OBJECT_TABLE = 24  # where a game object keeps its table of operations
# A message record: its class's table, code and size.
MESSAGE_TABLE, MESSAGE_CODE, MESSAGE_SIZE = 0, 4, 6
MESSAGE_DEFAULT = 8  # the default handling, the slot of the message's own table
# Class tables lie in the executable's data, past the run-time's own RAM.
GAME_DATA_BEGIN, GAME_DATA_END = 0x80000, 0x2000000
CELL = re.compile(r'(bound|registered|answered) ([A-Za-z_]\w*)|inherited|unplaced|-')
NO_TABLE = 'no table'  # the cell of a message built with the stand-in table word
MESSAGE_CELL = re.compile(r'bound ([A-Za-z_]\w*)|registered ([A-Za-z_]\w*(?: or [A-Za-z_]\w*)*)'
                          r'|unplaced|-')
# The page of the operations no document places: its sections name the unplaced slots, each class's in its
# own.
PAGE = 'docs/UNPLACED_OPERATIONS.md'
LARGE_SECTION, PLAYER_SECTION = 'A large object', 'A player character'
MODEL_SECTION, MESSAGE_SECTION = 'The model object', 'Messages'
CHECKED_SECTIONS = (LARGE_SECTION, PLAYER_SECTION, MESSAGE_SECTION, MODEL_SECTION)
# Binding: the object list's entered, leaving and notify operations of a class a script can bind,
# and its teardown, which ends it after it leaves the list; the page names their unplaced cells in
# its own section.
BIND_SLOTS = (36, 40, 20, 8)
BIND_SECTION = 'Any object a script binds'
# The class factory that a script's class name reaches: its cases are the brace triples {case
# address, object bytes, constructor} of the file that registers it.
FACTORY = 'game_class_create'
FACTORY_CASE = re.compile(r'\{\s*0x[0-9a-fA-F]+\s*,\s*\d+\s*,\s*([A-Za-z_]\w*)\s*\}')
NOT_CALLS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'static_assert'}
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


def _helper_positions(helpers, name, src):
    """What a call of the helper `name` from src hands on at which argument, by helpers: name ->
    {(defining rel or None, local): {position...}} (a helper of the file first)."""
    defs = helpers.get(name, {})
    own = [p for (rel, _), p in defs.items() if rel == src.rel]
    found = own or [p for (rel, local), p in defs.items() if not local]
    return set().union(*found) if found else set()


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
        return _helper_positions(helpers, name, src)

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


def _record_field(checker, expr, src, off):
    """(base, offset) of a store's address `BASE + OFFSET` (a constant offset; 0 without one), or
    None when the offset is no constant."""
    e = strip_parens(expr.strip())
    parts, depth, cur = [], 0, ''
    for ch in e:
        depth += ch in '(['
        depth -= ch in ')]'
        if ch == '+' and depth == 0:
            parts.append(cur)
            cur = ''
        else:
            cur += ch
    parts.append(cur)
    try:
        offset = sum(checker.resolver.value(p, src, off) for p in parts[1:]) & 0xffffffff
    except (NotConstant, Unresolved):
        return None
    return re.sub(r'\s+', '', parts[0]), offset


class MessageSite:
    __slots__ = ('rel', 'line', 'function', 'expr', 'tables', 'codes')

    def __init__(self, rel, line, function, expr, tables, codes=()):
        self.rel, self.line, self.function, self.expr, self.tables = rel, line, function, expr, tables
        self.codes = codes  # a header of the stand-in table word: its codes


def _code_given(f, expr, src, off):
    """How a header's code is given: ('param', position) of the function's parameter, or
    ('expr', rel, expression, offset) of a constant where the store is."""
    e = strip_parens(expr.strip())
    if f is not None and e in f.params:
        return ('param', f.params.index(e))
    return ('expr', src.rel, expr, off)


def message_sites(checker):
    """([MessageSite], [problem]) of every message header translated code builds with a constant
    class table: a function that stores a table at a record's +0 and 16-bit words at its +4 and
    +6, or hands a constant to a function whose parameter such a store takes. A header whose
    table is the word 0, the stand-in of a class whose table no description gives, is one too:
    its site names no table but the header's code (`codes`)."""
    # helpers: name -> {(defining rel or None, local): {(table parameter position, how the code
    # is given)}}
    helpers = defaultdict(lambda: defaultdict(set))
    found, problems = [], []

    def add_helper(f, rel, expr, code):
        known = helpers[f.func][(rel if f.local else None, f.local)]
        p = (f.params.index(strip_parens(expr)), code)
        if p in known:
            return False
        known.add(p)
        return True

    for src in checker.guest:
        if 'mem_store16' not in src.idents or 'mem_store32' not in src.idents:
            continue
        by_function = defaultdict(lambda: ([], []))
        for name, k in (('mem_store32', 0), ('mem_store16', 1)):
            for at, args in checker._calls(src, name):
                f = src.function_at(at)
                field = _record_field(checker, args[0][0], src, args[0][1]) if len(args) > 1 else None
                if f is not None and field is not None:
                    by_function[id(f)][k].append((at, field, args[1], f))
        for stores32, stores16 in by_function.values():
            for base in sorted({field[0] for _, field, _, _ in stores16}):
                halves = {field[1] for _, field, _, _ in stores16 if field[0] == base}
                tables = [s for s in stores32 if s[1] == (base, MESSAGE_TABLE)]
                if MESSAGE_CODE not in halves or MESSAGE_SIZE not in halves or not tables:
                    continue
                at, _, (expr, off), f = max(tables, key=lambda s: s[0])  # the table that stays
                _, _, (code, code_off), _ = max((s for s in stores16 if s[1] == (base, MESSAGE_CODE)),
                                                key=lambda s: s[0])
                given = _code_given(f, code, src, code_off)
                if strip_parens(expr) in f.params:
                    add_helper(f, src.rel, expr, given)
                else:
                    found.append((src, at, f, expr, off, given))

    # A function that hands its own parameter on as the table is a helper too.
    changed, calls = True, []
    while changed:
        changed, calls = False, []
        for src in checker.guest:
            for name in sorted(helpers):
                if name not in src.idents:
                    continue
                for at, args in checker._calls(src, name):
                    f = src.function_at(at)
                    for pos, given in sorted(_helper_positions(helpers, name, src)):
                        if pos >= len(args):
                            continue
                        expr, off = args[pos]
                        if given[0] == 'param':  # the caller gives the code
                            k = given[1]
                            given = (_code_given(f, args[k][0], src, args[k][1]) if k < len(args)
                                     else ('expr', src.rel, '', off))
                        if f is not None and strip_parens(expr) in f.params:
                            changed |= add_helper(f, src.rel, expr, given)
                        else:
                            calls.append((src, at, f, expr, off, given))
    out = []
    for src, at, f, expr, off, given in found + calls:
        try:
            values = _value(checker, expr, src, off)
        except Unresolved as err:
            problems.append(f'{src.rel}:{src.line(off)}: {expr.strip()}: {err}')
            continue
        tables = [v for v in values or () if GAME_DATA_BEGIN <= v < GAME_DATA_END and v % 4 == 0]
        if tables:  # a table read from the game's data is no constant of the code
            out.append(MessageSite(src.rel, src.line(at), f.func if f else '', expr.strip(), tables))
        elif values is None and _constant(checker, expr, src, off) == 0:
            site = f'{src.rel}:{src.line(at)}'
            code = None
            if given[0] == 'expr' and given[2].strip():
                code_src = checker.sources.get(given[1])
                code = _constant(checker, given[2], code_src, given[3]) if code_src else None
            if code is None:
                problems.append(f'{site}: a message with no class table, whose code is no constant')
                continue
            out.append(MessageSite(src.rel, src.line(at), f.func if f else '', expr.strip(), [],
                                   (code,)))
    return out, problems


def _constant(checker, expr, src, off):
    """The value of a constant expression, or None."""
    try:
        return checker.resolver.value(strip_parens(expr.strip()), src, off)
    except (NotConstant, Unresolved):
        return None


class Constructors:
    """The game-object classes the translated code builds, by their constructors: a function of
    the context and the object that stores a class table at the object's +24 (the last store
    counts; a table handed in as a parameter is its caller's argument there), or that builds the
    object with another constructor and stores none (it builds that class). A constructor's base
    is the first constructor it calls on the same object: its class is the parent."""

    def __init__(self, checker):
        self.checker = checker
        self.defs = defaultdict(list)  # name -> [(src, scope)] of the definitions with a body
        for src in checker.guest:
            for sc in src.scopes:
                if sc.func and sc.close is not None and len(sc.params) >= 2 and sc.params[1]:
                    self.defs[sc.func].append((src, sc))
        self._info = {}
        self._by_table = None

    def info(self, name):
        """(table, parent table or None, rel, line, base constructor or None) of the class the
        constructor `name` builds, the table ('param', k) when its caller's argument k gives it,
        or None when `name` is no constructor."""
        if name in self._info:
            return self._info[name]
        self._info[name] = None  # a cycle builds nothing
        found = None
        for src, sc in self.defs.get(name, ()):
            table = self._own_table(src, sc)
            base = self._base(src, sc, name)
            if table is None and base is None:
                continue
            if table is None:  # builds the class of the constructor it calls
                found = (base[0], base[1], src.rel, src.line(sc.open), base[3])
            else:
                found = (table, base[0] if base else None, src.rel, src.line(sc.open),
                         base[2] if base else None)
            break
        self._info[name] = found
        return found

    def _own_table(self, src, sc):
        table = None
        for at, args in self.checker._calls(src, 'mem_store32'):
            if not sc.open < at < sc.close or len(args) < 2:
                continue
            field = _record_field(self.checker, args[0][0], src, args[0][1])
            if field != (sc.params[1], GAME_OBJECT_TABLE):
                continue
            value = strip_parens(args[1][0])
            if value in sc.params:
                table = ('param', sc.params.index(value))
            else:
                constant = _constant(self.checker, value, src, args[1][1])
                table = constant if constant is not None else table
        return table

    def _base(self, src, sc, name):
        """(table, parent table, constructor, its base) of the first constructor `sc` calls on its
        own object, its table given by the arguments of that call; None when it calls none."""
        code = src.code
        for m in re.finditer(r'\b([A-Za-z_]\w*)\s*(?=\()', code[sc.open:sc.close]):
            callee = m.group(1)
            if callee == name or callee in NOT_CALLS or callee not in self.defs:
                continue
            k = call_paren(code, sc.open + m.end())
            if k < 0:
                continue
            args = split_args(code, k)
            if len(args) < 2 or strip_parens(args[1][0]) != sc.params[1]:
                continue
            sub = self.info(callee)
            if sub is None:
                continue
            table = sub[0]
            if isinstance(table, tuple):  # the table is this call's argument
                if table[1] >= len(args):
                    continue
                arg, off = strip_parens(args[table[1]][0]), args[table[1]][1]
                table = (('param', sc.params.index(arg)) if arg in sc.params
                         else _constant(self.checker, arg, src, off))
            return table, sub[1], callee, sub[4]
        return None

    def factory(self):
        """[(constructor, rel, line)] of the class factory's cases, or [] without a factory."""
        out = []
        for src in self.checker.guest:
            if FACTORY not in src.idents or not any(
                    m.group(1) == FACTORY for m in GUEST_FUNCTION.finditer(src.code)):
                continue
            for m in FACTORY_CASE.finditer(src.code):
                out.append((m.group(1), src.rel, src.line(m.start())))
        return out

    def of_table(self, table):
        """The name of a constructor that builds the class of `table`, or None."""
        if self._by_table is None:
            self._by_table = {}
            for name in sorted(self.defs):
                got = self.info(name)
                if got is not None and isinstance(got[0], int):
                    self._by_table.setdefault(got[0], name)
        return self._by_table.get(table)


class Census:
    def __init__(self, path):
        self.path = path
        self.classes = []  # (name, table, parent)
        self.rows = {}  # slot -> (line number, [cells], note)
        self.model = None  # (name, table) of the model object's class
        self.model_rows = {}  # slot -> (line number, cell, note)
        self.message_rows = {}  # table -> (line number, cell, note)
        self.no_table_rows = {}  # code -> (line number, cell, note) of a message with no table
        self.class_tables = {}  # class -> every table its column stands for
        self.bind_rows = {}  # name -> (line number, table, parent, [cells], note)
        self.errors = []
        if not os.path.exists(path):
            return
        for n, line in data_lines(path):
            m = re.fullmatch(r'class\s+(\S+)\s+(0x[0-9a-f]+(?:,0x[0-9a-f]+)*)(?:\s+(\S+))?', line)
            if m:
                tables = [int(t, 16) for t in m.group(2).split(',')]
                self.classes.append((m.group(1), tables[0], m.group(3)))
                self.class_tables[m.group(1)] = tables
                continue
            m = re.fullmatch(r'model\s+([A-Za-z_]\w*)\s+(0x[0-9a-f]+)', line)
            if m:
                self.model = (m.group(1), int(m.group(2), 16))
                continue
            parts = [p.strip() for p in line.split('|')]
            m = re.fullmatch(r'message\s+code\s+(\d+)', parts[0])
            if m:
                if len(parts) != 3:
                    self.errors.append(f'{path}:{n}: expected "message code CODE | {NO_TABLE} | note"')
                    continue
                code = int(m.group(1))
                if code in self.no_table_rows:
                    self.errors.append(f'{path}:{n}: the message of code {code} with no class table '
                                       f'has a line already')
                self.no_table_rows[code] = (n, parts[1], parts[2])
                continue
            m = re.fullmatch(r'message\s+(0x[0-9a-f]+)', parts[0])
            if m:
                if len(parts) != 3:
                    self.errors.append(f'{path}:{n}: expected "message TABLE | CELL | note"')
                    continue
                table = int(m.group(1), 16)
                if table in self.message_rows:
                    self.errors.append(f'{path}:{n}: message class 0x{table:08x} has a line already')
                self.message_rows[table] = (n, parts[1], parts[2])
                continue
            m = re.fullmatch(r'bind\s+([A-Za-z_]\w*)\s+(0x[0-9a-f]+)(?:\s+([A-Za-z_][\w-]*))?', parts[0])
            if m:
                if len(parts) != len(BIND_SLOTS) + 2:
                    self.errors.append(f'{path}:{n}: expected "bind NAME TABLE [PARENT] | '
                                       f'{" | ".join(f"+{s}" for s in BIND_SLOTS)} | note"')
                    continue
                if m.group(1) in self.bind_rows:
                    self.errors.append(f'{path}:{n}: bind {m.group(1)} has a line already')
                self.bind_rows[m.group(1)] = (n, int(m.group(2), 16), m.group(3), parts[1:-1],
                                              parts[-1])
                continue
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
          readme_path=None):
    """The census's problems, one line each (empty when it is true). `page_path` is the page of
    the operations no document places, whose sections name every unplaced cell; the README's "What it does
    not do" (at `readme_path`, when given) must link it."""
    found, problems = sites(checker)
    held, held_problems = holding_sites(checker)
    messages, message_problems = message_sites(checker)
    census = Census(census_path)
    out = list(problems) + held_problems + message_problems + census.errors
    sections = page_sections(page_path)
    if os.path.exists(census_path):  # a tree with a census keeps its page
        out += _page_problems(page_path, page_name, sections, readme_path)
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
    out += _coverage(by_slot, census.rows, lambda k: _slot_order((k,)),
                     lambda slot, where: f'{census_name}: slot {_slot_name(slot)} is called '
                                         f'({where}) and has no line',
                     lambda slot, n: f'{census_name}:{n}: slot {_slot_name(slot)} is stale: no slot '
                                     f'call reaches it')
    bound, registered = _declarations(checker)
    # What each declaration on a census class's table says of its slot: its offset, or the table
    # and the registered name whose entry there names it.
    answers = defaultdict(list)  # (class, slot) -> [(name, why)]
    declared = []  # (class, name, offset or None, (table, registered name) or None)
    other_bound = defaultdict(list)  # (table, offset) -> names bound there on another table
    for name, decls in sorted(bound.items()):
        for t, e, src, off in decls:
            try:
                table = checker.resolver.value(t, src, off)
            except (NotConstant, Unresolved):
                continue
            offset = _slot_offset(checker, e, src, off)
            cls = tables.get(table)
            if cls is None:
                if offset is not None:
                    other_bound[(table, offset)].append(name)
                continue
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
            m = _object_cell(where, cell, out)
            if not m:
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
            elif cell == 'unplaced':
                if parent and 'action:' not in note:
                    out.append(f'{where}: unplaced, but the note names no action that reaches it')
                section = PLAYER_SECTION if parent else LARGE_SECTION
                if isinstance(slot, str) or not _names(sections.get(section, ''), slot):
                    out.append(f'{where}: unplaced, and {page_name} ("{section}") does not name '
                               f'{_slot_name(slot)}')
    model_table = census.model[1] if census.model else None
    out += _model_problems(checker, census, by_model_slot,
                           {o: v for (t, o), v in other_bound.items() if t == model_table},
                           registered, census_name, sections.get(MODEL_SECTION, ''), page_name)
    out += _message_problems(census, messages, other_bound, registered, census_name,
                             sections.get(MESSAGE_SECTION, ''), page_name)
    out += _bind_problems(checker, census, other_bound, registered, census_name, sections, page_name)
    return out


def _object_cell(where, cell, out):
    """The match of a game object's cell, or None with its problem added to `out`: an answered
    cell is a model object's only."""
    m = CELL.fullmatch(cell)
    if m and m.group(1) != 'answered':
        return m
    out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, inherited, unplaced, -')
    return None


def _items(text):
    """The list items and paragraphs of a page section."""
    return re.split(r'\n(?=[ \t]*- )|\n[ \t]*\n', text or '')


def _bind_problems(checker, census, other_bound, registered, census_name, sections, page_name):
    """What is wrong with the bind lines: a class the class factory makes, or one a class it
    makes builds on, without a class or bind line (by its table); a bind line whose table no
    constructor stores, or whose parent is not the class its constructor builds on; a cell of no
    known kind, a bound or registered name that no declaration gives, a cell other than bound
    where a GUEST_SLOT binds a function there, inherited without a parent, and an unplaced cell
    the page's section on binding does not name in an item with the class's name."""
    out = []
    ctors = Constructors(checker)
    classes = {}  # table -> (constructor, parent table, rel, line, why)
    for name, rel, line in ctors.factory():
        why, got = 'made by the class factory', ctors.info(name)
        if got is None or not isinstance(got[0], int):
            out.append(f'{rel}:{line}: {name}: the class factory\'s constructor stores no class table')
            continue
        while got is not None and isinstance(got[0], int) and got[0] not in classes:
            classes[got[0]] = (name, got[1], got[2], got[3], why)
            why, name = f'the base of {name}', got[4]
            got = ctors.info(name) if name else None
    lines = {table: cls for cls, tables in census.class_tables.items() for table in tables}
    lines.update({row[1]: name for name, row in census.bind_rows.items()})
    for table, (name, _, rel, line, why) in sorted(classes.items()):
        if table not in lines:
            out.append(f'{census_name}: the class of table 0x{table:08x} ({why}: {name}, {rel}:{line}) '
                       f'has no class or bind line')
    if census.bind_rows and BIND_SECTION not in sections:
        out.append(f'{page_name}: no section "## {BIND_SECTION}"')
    items = _items(sections.get(BIND_SECTION, ''))
    for name, (n, table, parent, cells, _) in sorted(census.bind_rows.items(), key=lambda r: r[1][0]):
        where = f'{census_name}:{n}: bind {name}'
        if table in classes:
            expected = classes[table][1]
        else:
            ctor = ctors.of_table(table)
            if ctor is None:
                out.append(f'{where} is stale: no constructor stores table 0x{table:08x}')
                continue
            expected = ctors.info(ctor)[1]
        parent_tables = census.class_tables.get(parent) or (
            [census.bind_rows[parent][1]] if parent in census.bind_rows else [])
        if parent is not None and not parent_tables:
            out.append(f'{where}: its parent {parent} has no class or bind line')
        elif expected is None and parent is not None:
            out.append(f'{where}: its parent is {parent}, but its constructor builds on no class')
        elif expected is not None and expected not in parent_tables:
            out.append(f'{where}: its parent is {parent or "none"}, but its constructor builds on '
                       f'the class of table 0x{expected:08x} ({lines.get(expected, "no line")})')
        for slot, cell in zip(BIND_SLOTS, cells):
            at = f'{where} +{slot}'
            m = _object_cell(at, cell, out)
            if not m:
                continue
            wrong = _answer_problems(at, cell, m.group(1), [m.group(2)],
                                     other_bound.get((table, slot), []), registered, slot, table)
            if wrong:
                out += wrong
            elif cell == 'inherited' and parent is None:
                out.append(f'{at}: inherited, but the class has no parent')
            elif cell == 'unplaced' and not any(
                    re.search(rf'\b{re.escape(name)}\b', item) and _names(item, slot) for item in items):
                out.append(f'{at}: unplaced, and {page_name} ("{BIND_SECTION}") does not name '
                           f'{name} with +{slot}')
    return out


def _page_problems(page_path, page_name, sections, readme_path):
    """The page of the operations no document places exists with its checked sections, and the README's "What
    it does not do" (when a path is given) links it."""
    out = []
    if not os.path.exists(page_path):
        out.append(f'{page_name}: the page of the operations no document places does not exist')
    else:
        for heading in CHECKED_SECTIONS:
            if heading not in sections:
                out.append(f'{page_name}: no section "## {heading}"')
    if readme_path is not None:
        if page_name not in page_sections(readme_path).get(README_SECTION, ''):
            out.append(f'README.md: its "What it does not do" does not link {page_name}')
    return out


def _model_problems(checker, census, by_model_slot, model_bound, registered, census_name,
                    section_text, page_name):
    """What is wrong with the model object's lines: a model slot call without its line, a line no
    call reaches, a cell of no known kind or one that names no bound or registered function that
    answers there, an answered cell whose calls do not all go by a function that calls it, and an
    unplaced slot the page's section on the model object does not name."""
    out = []
    if census.model is None:
        if by_model_slot:
            where = ', '.join(f'{s.rel}:{s.line}' for v in sorted(by_model_slot)[:3]
                              for s in by_model_slot[v][:1])
            out.append(f'{census_name}: model-object slots are called ({where}) and no '
                       f'"model NAME TABLE" line names the class')
        return out
    cls, table = census.model
    out += _coverage(by_model_slot, census.model_rows, None,
                     lambda slot, where: f'{census_name}: model slot +{slot} is called ({where}) '
                                         f'and has no line',
                     lambda slot, n: f'{census_name}:{n}: model slot +{slot} is stale: no slot '
                                     f'call reaches it')
    for slot, (n, cell, _) in sorted(census.model_rows.items()):
        where = f'{census_name}:{n}: model +{slot} {cls}'
        m = CELL.fullmatch(cell)
        if not m:
            out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, answered NAME, '
                       f'unplaced, -')
            continue
        wrong = _answer_problems(where, cell, m.group(1), [m.group(2)], model_bound.get(slot, []),
                                 registered, slot, table)
        if wrong:
            out += wrong
        elif m.group(1) == 'answered':
            for s in by_model_slot.get(slot, []):
                if not _calls_name(checker, s, m.group(2)):
                    out.append(f'{where}: answered by {m.group(2)}, but {s.function} '
                               f'({s.rel}:{s.line}) calls the slot without it')
        elif cell == 'inherited':
            out.append(f'{where}: inherited, but the class has no parent')
        elif cell == 'unplaced' and not _names(section_text, slot):
            out.append(f'{where}: unplaced, and {page_name} ("{MODEL_SECTION}") does not name '
                       f'+{slot}')
    return out


def _answer_problems(where, cell, kind, names, bound_here, registered, slot, table):
    """What is wrong with a cell of one table's slot that says `kind` ("bound", "registered" or
    another) of `names`, where `bound_here` are the functions declarations bind in that slot of
    that table: a cell other than bound where one is bound, a bound name no declaration binds
    there, a registered name that is not registered."""
    if bound_here and not (kind == 'bound' and names[0] in bound_here):
        return [f'{where}: "{cell}", but {bound_here[0]} is bound there']
    if kind == 'bound' and names[0] not in bound_here:
        return [f'{where}: no GUEST_SLOT binds {names[0]} at +{slot} of table 0x{table:08x}']
    if kind == 'registered':
        return [f'{where}: {name} is no registered function' for name in names
                if name not in registered]
    return []


def _calls_name(checker, site, name):
    """Whether the function of a slot call names `name` in its body."""
    src = checker.sources.get(site.rel)
    if src is None:
        return False
    for s in src.scopes:
        if s.func == site.function and src.line(s.open) <= site.line <= src.line(s.close):
            return re.search(r'\b' + re.escape(name) + r'\s*\(', src.code[s.open:s.close]) is not None
    return False


def _message_problems(census, messages, other_bound, registered, census_name, section_text,
                      page_name):
    """What is wrong with the message classes' lines: a class translated code builds messages of
    without its line, a line of a class no code builds, a cell of no known kind or one that names
    no bound or registered function, and an unplaced class the page's section on messages does
    not name by its table."""
    out = []
    by_table, by_code = defaultdict(list), defaultdict(list)
    for s in messages:
        for t in s.tables:
            by_table[t].append(s)
        for code in s.codes:
            by_code[code].append(s)
    out += _coverage(by_table, census.message_rows, None,
                     lambda table, where: f'{census_name}: messages of class 0x{table:08x} are '
                                          f'built ({where}) and it has no line',
                     lambda table, n: f'{census_name}:{n}: message class 0x{table:08x} is stale: '
                                      f'no code builds its messages')
    for table, (n, cell, _) in sorted(census.message_rows.items()):
        where = f'{census_name}:{n}: message 0x{table:08x}'
        m = MESSAGE_CELL.fullmatch(cell)
        if not m:
            out.append(f'{where}: "{cell}" is none of bound NAME, registered NAME, unplaced, -')
            continue
        kind = 'bound' if m.group(1) else 'registered' if m.group(2) else None
        names = [m.group(1)] if m.group(1) else m.group(2).split(' or ') if m.group(2) else []
        wrong = _answer_problems(where, cell, kind, names,
                                 other_bound.get((table, MESSAGE_DEFAULT), []), registered,
                                 MESSAGE_DEFAULT, table)
        if wrong:
            out += wrong
        elif cell == 'unplaced' and f'0x{table:06x}' not in section_text:
            out.append(f'{where}: unplaced, and {page_name} ("{MESSAGE_SECTION}") does not name '
                       f'0x{table:06x}')
    # The messages built with the stand-in table word: a line each, by its code, and the page
    # names each in an item of its section on messages that says they have no class table.
    out += _coverage(by_code, census.no_table_rows, None,
                     lambda code, where: f'{census_name}: messages of code {code} with no class '
                                         f'table are built ({where}) and have no line',
                     lambda code, n: f'{census_name}:{n}: the message of code {code} with no class '
                                     f'table is stale: no code builds it')
    items = [item for item in _items(section_text) if 'no class table' in item]
    for code, (n, cell, _) in sorted(census.no_table_rows.items()):
        where = f'{census_name}:{n}: message code {code}'
        if cell != NO_TABLE:
            out.append(f'{where}: "{cell}", but a message with no class table says "{NO_TABLE}"')
        elif not any(re.search(rf'\bcode {code}\b', item) for item in items):
            out.append(f'{where}: {page_name} ("{MESSAGE_SECTION}") does not name code {code} among '
                       f'the messages with no class table')
    return out


def _coverage(called, rows, order, missing, stale):
    """A problem for each key the code reaches (`called`: key -> its sites) that has no census
    line, `missing(key, where)`, and for each line (`rows`: key -> (line number, ...)) that no
    site reaches, `stale(key, line number)`."""
    out = []
    for key in sorted(set(called) - set(rows), key=order):
        out.append(missing(key, ', '.join(f'{s.rel}:{s.line}' for s in called[key][:3])))
    for key in sorted(set(rows) - set(called), key=order):
        out.append(stale(key, rows[key][0]))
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
    `model +OFFSET ...` after them, then the message classes built, `message TABLE ...`."""
    found, problems = sites(checker)
    messages, message_problems = message_sites(checker)
    rows = []
    for s in found:
        for v in s.slots:
            rows.append((s.kind == MODEL, v, s.rel, s.line, s.function, s.expr))
    lines = [f'{"model " if model else ""}+{v} {rel}:{line} {fn} {expr}'
             for model, v, rel, line, fn, expr in sorted(rows)]
    lines += sorted(f'message 0x{t:06x} {s.rel}:{s.line} {s.function} {s.expr}'
                    for s in messages for t in s.tables)
    lines += sorted(f'message code {code} {s.rel}:{s.line} {s.function} {s.expr}'
                    for s in messages for code in s.codes)
    return lines + problems + message_problems
