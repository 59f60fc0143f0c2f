#!/usr/bin/env python3
"""Checks that every guest address the translated code calls by address is a registered entry.

usage: check_called_addresses.py [--root DIR] [--list | --unregistered] [--enforce]
                                 [--exceptions FILE]

Reads the translated code (`guest/**/*.cpp|.h`) and finds every address it hands to `ps2_call`,
`ps2_invoke`, `ps2_call_tail` or an address-taking helper, and every address it stores in guest
memory to be called later. The helpers: a function of the translated code whose parameter
reaches one of those calls, stores or another such helper, a setter that stores a parameter
named for a function (`callback`, `ctor`...) in guest memory, the compiler support's array and
destructor helpers and the script's native registration. The stores: each word stored
(`mem_store32`) at a field that holds a function, one whose word the code loads and calls (the
load is the call's target, a local set from it, or what a translated function it calls
returns), or one named for a function (`..._CALLBACK`, `_CB`, `_CTOR`, `_DTOR`, `_HOOK`); a
field is the set of constants its address names (a record's field whatever the record, a fixed
place), a constant defined as another's name being that one. And the constant arrays of the
node draws and the material calls that the frame's draw calls through the words it checks
against them (CALLED_ARRAYS). A target that is a literal, a named constant (constexpr or const
values and enum values, constants defined from others, looked up where the call site sees them:
the enclosing block, the file, then the headers it includes), a conditional between constants,
an element of a constant array, a field of a constant table of records (of each constant table
of those records when the table walked is handed in) or, for a stored word, what a translated
function returns of these is resolved; anything else (a register, a word read from guest
memory, a table slot, a variable) is a call through a pointer, a table or game data and is not
checked.

Each resolved target that is a registered entry has a kind: `direct` (a constant handed to
`ps2_call`/`ps2_invoke`/`ps2_call_tail`), `list` or `table` (a constant list, array or table of
records our code walks or picks from), `helper` (one of our functions whose parameter reaches a
call) and `callback` (the address is stored in guest memory, at a field that holds a function,
by a setter, by the script's native registration or by the compiler support's `cxx_array_*` and
`cxx_register_global_dtor`, or is one of CALLED_ARRAYS, and called later through the pointer;
an address the compiler support's array helpers take from a table keeps the kind `table`, as
they call it at once).

Modes:
  (default)       exits 1 naming (file:line, expression, address) each resolved target that is
                  neither a GUEST_FUNCTION entry nor named by the exceptions file, each name it
                  cannot resolve (ambiguous, or a constant it cannot evaluate) and each stale
                  exception; else exits 0.
  --enforce       also exits 1 on each call by address to a registered entry (a translated
                  function is called directly), except, by rule, kind `callback` (the game keeps
                  the address in its own memory) and the sites the exceptions file names.
  --list          per directory `guest/<dir>`, every call by address whose target IS a
                  registered entry: file:line, expression, address and function, with counts;
                  a site the exceptions file names shows its reason.
  --unregistered  every resolved target that is not a registered entry, exceptions included.

The exceptions file (default tools/called_address_exceptions.txt) holds two kinds of lines; `#`
starts a comment:
  0xADDRESS reason              an address with no registered entry that code calls (game data,
                                a function no document describes);
  guest/DIR/FILE 0xADDRESS reason
                                a deliberate call by address from that file to the registered
                                entry at ADDRESS (every site of the file with that target).
An entry is stale, and fails every mode but the listings, when the address is registered (first
form) or not (second form), or when no call it names is left (for the second form: no call by
address from the file outside kind `callback`).
"""
import argparse
import ast
import bisect
import os
import re
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_common import data_lines, scan_guest_functions  # noqa: E402

CALLS = ('ps2_call', 'ps2_call_tail', 'ps2_invoke')
# Helpers that keep a function's address for a later call where no field they store it at tells
# it (parameter positions, the context counted as 0): the compiler support's array and destructor
# helpers, and the script's native registration (the address bound into the loaded image's
# import entries, which the interpreter calls).
STORING_HELPERS = {
    'cxx_array_construct': {2, 3},
    'cxx_array_new': {2, 3},
    'cxx_array_destroy': {2},
    'cxx_register_global_dtor': {2},
    'script_register_native': {2},
    'script_register_native_alt': {2},
}
# Parameters that a setter stores for a later call, known by their names (a bare `fn` only in a
# setter named for a callback: elsewhere it is a remote procedure's number).
FUNCTION_PARAM = re.compile(r'(?:\w+_)?(?:func|function|ctor|dtor|callback|cb)$|\w+_fn$')
CALLBACK_SETTER = re.compile(r'callback|hook')
# A field (a constant of the address a word is stored at) named for a function; a field whose word
# the code loads and calls is found from the calls.
FUNCTION_FIELD = re.compile(r'(?:^|_)(?:CALLBACK|CB|CTOR|DTOR|HOOKS?)(?:_[A-Z0-9])?$')
# Constant arrays of the entries that the frame's draw calls through words of guest memory it
# checks against them (a batch's node draw, its material calls): every element is called.
CALLED_ARRAYS = ('DTYPE_NODE_DRAWS', 'DTYPE_MATERIAL_CALLS')
TYPE_BEFORE = re.compile(r'(?:[\w>*&]|\b::)\s+$')
EXPR_BEFORE = re.compile(r'\b(?:return|else|do|case)\s+$|[=(,?:!&|+\-*/<>\[{;]\s*$')
KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'alignof', 'decltype',
            'static_assert', 'defined', 'else', 'do', 'case', 'new', 'delete', 'throw'}
INT_TYPES = ('u8', 'u16', 'u32', 'u64', 's8', 's16', 's32', 's64', 'int', 'long', 'short',
             'unsigned', 'uint32_t', 'int32_t', 'uint64_t', 'int64_t', 'uint16_t', 'size_t', 'auto')
CAST = r'(?:' + '|'.join(INT_TYPES[:-1]) + r')'
NUMBER = re.compile(r'(0[xX][0-9a-fA-F]+|\d+)[uUlL]*')


class Unresolved(Exception):
    """A name or expression that looks constant but cannot be given one value."""


class NotConstant(Exception):
    """A variable: the call goes through a value known only at run time."""


# ---------------------------------------------------------------- source text

LEXEMES = re.compile(r'//[^\n]*|/\*.*?(?:\*/|\Z)|"(?:\\.|[^"\\\n])*"?|(?<![\w])\'(?:\\.|[^\'\\\n])*\'?',
                     re.S)


def strip_code(text):
    """text with comments and the insides of string and character literals blanked; newlines
    and offsets are kept."""
    def blank(m):
        t = m.group()
        if t[0] in '"\'':
            return t[0] + ' ' * (len(t) - 2) + t[-1] if len(t) >= 2 else t
        return re.sub(r'[^\n]', ' ', t)
    return LEXEMES.sub(blank, text)


def split_args(code, open_at):
    """[(argument, offset)] of the bracket at open_at, split at its top-level commas."""
    depth = 0
    args, start = [], open_at + 1
    for i in range(open_at, len(code)):
        ch = code[i]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
            if depth == 0:
                piece = code[start:i]
                if piece.strip() or args:
                    args.append((piece.strip(), start + len(piece) - len(piece.lstrip())))
                return args
        elif ch == ',' and depth == 1:
            piece = code[start:i]
            args.append((piece.strip(), start + len(piece) - len(piece.lstrip())))
            start = i + 1
    return args


def call_paren(code, i):
    """Offset of the '(' that follows a called name ending at i (past template arguments), or
    -1."""
    n = len(code)
    while i < n and code[i] in ' \t\n':
        i += 1
    if i < n and code[i] == '<':
        depth = 0
        while i < n:
            if code[i] == '<':
                depth += 1
            elif code[i] == '>':
                depth -= 1
                if depth == 0:
                    break
            elif code[i] in ';{}':
                return -1
            i += 1
        i += 1
        while i < n and code[i] in ' \t\n':
            i += 1
    return i if i < n and code[i] == '(' else -1


def strip_parens(e):
    e = e.strip()
    while e.startswith('(') and e.endswith(')'):
        depth = 0
        for i, ch in enumerate(e):
            depth += ch == '('
            depth -= ch == ')'
            if depth == 0 and i < len(e) - 1:
                return e
        e = e[1:-1].strip()
    return e


def split_ternary(e):
    """(condition, then, else) of a top-level conditional expression, or None."""
    depth, q = 0, -1
    for i, ch in enumerate(e):
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        elif depth == 0 and ch == '?' and q < 0:
            q = i
        elif depth == 0 and ch == ':' and q >= 0 and e[i - 1] != ':' and e[i + 1:i + 2] != ':':
            return e[:q], e[q + 1:i], e[i + 1:]
    return None


class Scope:
    __slots__ = ('open', 'close', 'kind', 'name', 'header', 'parent', 'func', 'params', 'local')

    def __init__(self, open_at, kind, name, header, parent):
        self.open, self.close = open_at, None
        self.kind, self.name, self.header, self.parent = kind, name, header, parent
        self.func, self.params, self.local = None, [], False


CONTROL = re.compile(r'(?:else\s+)?(?:if|for|while|switch|catch)\b')
FUNC_TAIL = re.compile(r'\s*(?:->\s*[\w:<>]+|\bconst|\bnoexcept|\boverride|\bmutable)\s*$')


class Source:
    """One file: its blanked text, lines, includes, scopes and functions."""

    def __init__(self, rel, text):
        self.rel = rel
        self.raw = text
        self.code = strip_code(text)
        self.line_starts = [0] + [m.end() for m in re.finditer('\n', text)]
        self.includes = re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M)
        self.idents = set(re.findall(r'\w+', self.code))
        # functions of the translated code (their context first) and, in a header, the other
        # prototypes
        self.declares = set(re.findall(r'\b(\w+)\s*\(\s*GuestContext\s*&', self.code))
        if rel.endswith('.h'):
            self.declares |= set(re.findall(r'^[ \t]*(?:(?:inline|static|constexpr)[ \t]+)*'
                                            r'[\w:]+[ \t*&]+(\w+)\s*\([^;{}()]*\)\s*;',
                                            self.code, re.M))
        self.scopes = []
        self._scan_scopes()
        self.opens = [s.open for s in self.scopes]

    def line(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def _scan_scopes(self):
        code = self.code
        stack, last_stop = [], 0
        for m in re.finditer(r'[{};]', code):
            ch, at = m.group(), m.start()
            if ch == ';':
                last_stop = at + 1
                continue
            if ch == '}':
                if stack:
                    stack.pop().close = at
                last_stop = at + 1
                continue
            header = code[last_stop:at].strip()
            # a brace inside an expression (an initialiser, a lambda's body) starts after '=' or '('
            header = re.split(r'[=(,]\s*(?=\[)', header)[-1] if '[' in header else header
            kind, name = 'block', ''
            nm = re.search(r'\bnamespace\s*([\w:]*)\s*$', header)
            em = re.search(r'\benum\s+(?:class\s+|struct\s+)?(\w*)\s*(?::\s*[\w:\s]+)?$', header)
            cm = re.search(r'\b(?:struct|class|union)\s+(\w+)\s*(?:final\s*)?(?::[^{;()]*)?$', header)
            if nm:
                kind, name = 'namespace', nm.group(1)
            elif em:
                kind, name = 'enum', em.group(1)
            elif cm:
                kind, name = 'class', cm.group(1)
            elif header.endswith(('=', ',', '{', '(', 'return')) or re.search(r'[\w\]]\s*$', header) \
                    and not re.search(r'\b(else|do|try)\s*$', header) and not FUNC_TAIL.search(header):
                kind = 'init'  # a brace initialiser
            s = Scope(at, kind, name, header, stack[-1] if stack else None)
            s.close = len(code)
            if kind == 'block':
                self._function(s)
            self.scopes.append(s)
            stack.append(s)
            last_stop = at + 1

    def _function(self, s):
        """Names the function or lambda whose body s is, with its parameters."""
        h = s.header
        if not h or CONTROL.match(h):
            return
        while not h.endswith(')'):
            t = FUNC_TAIL.search(h, max(0, len(h) - 80))
            if t is None:
                return
            h = h[:t.start()]
        depth, i = 0, len(h) - 1
        while i >= 0:
            depth += h[i] == ')'
            depth -= h[i] == '('
            if depth == 0:
                break
            i -= 1
        if i < 0:
            return
        before = h[:i].rstrip()
        if before.endswith(']'):
            nm = re.search(r'(\w+)\s*=\s*\[[^\]]*\]$', before)
            name, local = (nm.group(1) if nm else '<lambda>'), True
        else:
            nm = re.search(r'([A-Za-z_]\w*)$', before)
            if not nm or nm.group(1) in KEYWORDS:
                return
            name = nm.group(1)
            local = bool(re.search(r'\bstatic\b', before))
        params = []
        for p, _ in split_args(h, i):
            p = p.split('=')[0].strip()
            pm = re.search(r'([A-Za-z_]\w*)\s*(?:\[\s*\d*\s*\])?$', p)
            params.append(pm.group(1) if pm and re.search(r'[\w&*>]\s+[&*]*\s*\w+', p) else None)
        s.func, s.params, s.local = name, params, local
        p = s.parent
        while p is not None:
            if p.kind == 'block' or (p.kind == 'namespace' and not p.name):
                s.local = True
            p = p.parent

    def innermost(self, offset):
        i = bisect.bisect_left(self.opens, offset) - 1
        s = self.scopes[i] if i >= 0 else None
        while s is not None and not s.open < offset < s.close:
            s = s.parent
        return s

    def function_at(self, offset):
        s = self.innermost(offset)
        while s is not None and s.func is None:
            s = s.parent
        return s

    def context(self, offset):
        """(names of the enclosing namespaces and classes, innermost enclosing block or None)."""
        s = self.innermost(offset)
        path, block = [], None
        while s is not None:
            if s.kind in ('namespace', 'class') and s.name:
                path[:0] = s.name.split('::')
            elif s.kind == 'block' and block is None:
                block = s
            s = s.parent
        return tuple(path), block


# ---------------------------------------------------------------- constants

class Definition:
    __slots__ = ('src', 'name', 'expr', 'offset', 'scope', 'block', 'kind', 'constexpr', 'type',
                 'elements')

    def __init__(self, src, name, expr, offset, scope, block, kind='value', constexpr=True,
                 type_name=None, elements=None):
        self.src, self.name, self.expr, self.offset = src, name, expr, offset
        self.scope, self.block, self.kind, self.constexpr = scope, block, kind, constexpr
        self.type, self.elements = type_name, elements or []


DECL_HEAD = re.compile(
    r'\b(constexpr|const)\s+(?:(?:inline|static|unsigned|signed|const|volatile)\s+)*'
    r'([A-Za-z_][\w:]*)\s*(?:<[^;{}()]*>)?\s*(?=[A-Za-z_])')
PUNCT = re.compile(r'[()\[\]{},;]')


def scan_definitions(src):
    """Constants, constant arrays and constant records of one file, and its structs' fields."""
    code = src.code
    defs, structs = [], []
    for m in DECL_HEAD.finditer(code):
        constexpr, type_name = m.group(1) == 'constexpr', m.group(2)
        numeric = type_name in INT_TYPES
        depth, start, pieces, ended = 0, m.end(), [], False
        for p in PUNCT.finditer(code, m.end()):
            ch = p.group()
            if ch in '([{':
                depth += 1
            elif ch in ')]}':
                depth -= 1
                if depth < 0:
                    break
            elif depth == 0:
                pieces.append((code[start:p.start()], start))
                start = p.end()
                if ch == ';':
                    ended = True
                    break
        if not ended:
            continue  # a parameter, or not a declaration
        for piece, at in pieces:
            d = re.match(r'\s*([A-Za-z_]\w*)\s*((?:\[[^\]]*\]\s*)+)?(=\s*)?', piece)
            if not d:
                continue
            value = piece[d.end():].strip()
            name, off = d.group(1), at + d.start(1)
            scope, block = src.context(off)
            if value.startswith('{') and value.endswith('}'):
                elements = [e for e in split_args(code, at + d.end() + piece[d.end():].index('{'))
                            if e[0]]
            else:
                elements = None
            if d.group(2) is not None:
                if elements is not None:
                    defs.append(Definition(src, name, None, off, scope, block, 'array', constexpr,
                                           type_name, elements))
                continue
            if not numeric:
                if elements is not None:
                    defs.append(Definition(src, name, None, off, scope, block, 'record', constexpr,
                                           type_name, elements))
                continue
            if elements is not None:
                value = elements[0][0] if len(elements) == 1 else ''
            elif value.startswith('(') and value.endswith(')') and not d.group(3):
                value = value[1:-1]
            if d.group(3) or elements is not None or value:
                defs.append(Definition(src, name, value, off, scope, block, 'value', constexpr))
    for s in src.scopes:
        if s.kind == 'enum':
            scope, block = src.context(s.open)
            scoped = re.search(r'\benum\s+(class|struct)\b', s.header)
            prev = None
            for item, at in split_args(code, s.open):
                em = re.match(r'([A-Za-z_]\w*)\s*(?:=\s*(.*))?$', item, re.S)
                if not em:
                    continue
                expr = em.group(2).strip() if em.group(2) else (f'({prev}) + 1' if prev else '0')
                if s.name:
                    defs.append(Definition(src, em.group(1), expr, at, scope + (s.name,), block))
                if not scoped:
                    defs.append(Definition(src, em.group(1), expr, at, scope, block))
                prev = em.group(1)
        elif s.kind == 'class' and s.name:
            fields = []
            for m in re.finditer(r'([^;{}]*);', code[s.open + 1:s.close]):
                decl = m.group(1).strip()
                if re.match(r'(static|using|typedef|friend|public|private|protected)\b', decl):
                    continue
                fp = re.match(r'[^()]*\(\s*\*\s*([A-Za-z_]\w*)\s*\)\s*\(', decl)
                if fp:  # a pointer to a function
                    fields.append(fp.group(1))
                    continue
                if '(' in decl:
                    continue
                tm = re.match(r'(?:(?:const|unsigned|signed)\s+)*[A-Za-z_][\w:]*(?:<[^;]*>)?\s+', decl)
                if not tm:
                    continue
                for part in re.sub(r'\{[^{}]*\}|\[[^\]]*\]', '', decl[tm.end():]).split(','):
                    fm = re.match(r'\s*[&*]*\s*([A-Za-z_]\w*)', part)
                    if fm:
                        fields.append(fm.group(1))
            structs.append((s.name, src, fields))
    return defs, structs


class Resolver:
    """Gives names the value they have where a call site sees them."""

    def __init__(self, sources):
        self.sources = sources  # rel -> Source
        self.defs = defaultdict(list)
        self.structs = defaultdict(list)
        for src in sources.values():
            defs, structs = scan_definitions(src)
            for d in defs:
                self.defs[d.name].append(d)
            for name, s, fields in structs:
                self.structs[name].append((s, fields))
        self._visible = {}
        self._cache = {}

    def by_type(self, type_name):
        """Constant records and arrays of records of a struct type."""
        if not hasattr(self, '_by_type'):
            self._by_type = defaultdict(list)
            for defs in self.defs.values():
                for d in defs:
                    if d.type is not None:
                        self._by_type[d.type.split('::')[-1]].append(d)
        return self._by_type.get(type_name, [])

    def visible(self, rel):
        """rel and the files of the tree it includes, transitively."""
        if rel not in self._visible:
            seen, todo = set(), [rel]
            while todo:
                r = todo.pop()
                if r in seen or r not in self.sources:
                    continue
                seen.add(r)
                for inc in self.sources[r].includes:
                    local = os.path.normpath(os.path.join(os.path.dirname(r), inc))
                    todo.append(inc if inc in self.sources else local)
            self._visible[rel] = seen
        return self._visible[rel]

    def lookup(self, name, src, offset):
        """The definitions a use of name at offset of src sees: a local one of an enclosing block
        first, then the file's own, then those of the files it includes."""
        parts = name.split('::')
        base, qual = parts[-1], tuple(p for p in parts[:-1] if p)
        cands = [d for d in self.defs.get(base, ()) if not qual or d.scope[-len(qual):] == qual]
        if not cands:
            return []
        local = [d for d in cands if d.src is src and d.block is not None
                 and d.block.open < offset < d.block.close and d.offset < offset]
        if local:
            return [max(local, key=lambda d: d.offset)]
        own = [d for d in cands if d.src is src and d.block is None]
        if own:
            return own
        vis = self.visible(src.rel)
        found = [d for d in cands if d.block is None and d.src.rel in vis]
        if len(found) > 1:
            # the one of the innermost namespace around the call site hides the others; else the
            # ones of the namespaces the file uses
            here, _ = src.context(offset)
            enclosing = [d for d in found if d.scope == here[:len(d.scope)]]
            if enclosing:
                best = max(len(d.scope) for d in enclosing)
                return [d for d in enclosing if len(d.scope) == best]
            used = [tuple(u.split('::')) for u in
                    re.findall(r'\busing\s+namespace\s+([\w:]+)\s*;', src.code[:offset])]
            by_using = [d for d in found if any(d.scope[-len(u):] == u for u in used)]
            if by_using:
                return by_using
        return found

    def value(self, expr, src, offset, depth=0):
        """The value of a constant expression at offset of src."""
        if depth > 40:
            raise Unresolved(f'{expr}: constants defined in a loop')
        e = expr.strip()
        e = re.sub(r'static_cast\s*<\s*[\w:]+\s*>', '', e)
        e = re.sub(r'\(\s*' + CAST + r'\s*\)', '', e)
        e = re.sub(r'\b' + CAST + r'\s*(?=\()', '', e)
        e = NUMBER.sub(r'\1', e)
        names = {}

        def sub(m):
            key = f'_n{len(names)}'
            names[key] = m.group(0)
            return key
        e = re.sub(r'\b[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*|::[A-Za-z_]\w*', sub, e)
        e = re.sub(r'\b0+(\d)', r'\1', e).replace('/', '//')
        try:
            tree = ast.parse(e, mode='eval')
        except SyntaxError:
            raise NotConstant(expr)
        env = {key: self.name_value(name.lstrip(':'), src, offset, depth + 1)
               for key, name in names.items()}
        return self._eval(tree.body, env, expr) & 0xffffffff

    def name_value(self, name, src, offset, depth=0):
        found = self.lookup(name, src, offset)
        if not found:
            raise NotConstant(name)
        values = set()
        for d in found:
            if d.kind != 'value':
                raise NotConstant(name)
            if id(d) not in self._cache:
                try:
                    self._cache[id(d)] = self.value(d.expr, d.src, d.offset, depth)
                except NotConstant as err:
                    # a constexpr that cannot be evaluated is a gap; a const local is a variable
                    self._cache[id(d)] = Unresolved(f'{name} = {d.expr}') if d.constexpr and \
                        d.block is None else err
                except Unresolved as err:
                    self._cache[id(d)] = err
            v = self._cache[id(d)]
            if isinstance(v, Exception):
                raise v
            values.add(v)
        if len(values) > 1:
            where = ', '.join(f'{d.src.rel}:{d.src.line(d.offset)}' for d in found)
            raise Unresolved(f'{name} is ambiguous ({where})')
        return values.pop()

    OPS = {ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b,
           ast.Mult: lambda a, b: a * b, ast.FloorDiv: lambda a, b: a // b if b else 0,
           ast.Mod: lambda a, b: a % b if b else 0, ast.LShift: lambda a, b: a << b,
           ast.RShift: lambda a, b: a >> b, ast.BitOr: lambda a, b: a | b,
           ast.BitAnd: lambda a, b: a & b, ast.BitXor: lambda a, b: a ^ b}

    def _eval(self, node, env, expr):
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.Name) and node.id in env:
            return env[node.id]
        if isinstance(node, ast.BinOp) and type(node.op) in self.OPS:
            return self.OPS[type(node.op)](self._eval(node.left, env, expr),
                                           self._eval(node.right, env, expr))
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.Invert, ast.USub, ast.UAdd)):
            v = self._eval(node.operand, env, expr)
            return ~v if isinstance(node.op, ast.Invert) else -v if isinstance(node.op, ast.USub) else v
        raise NotConstant(expr)


# ---------------------------------------------------------------- call sites

class Site:
    __slots__ = ('src', 'line', 'expr', 'via', 'kind', 'targets', 'problem')

    def __init__(self, src, offset, expr, via):
        self.src, self.line, self.expr, self.via = src, src.line(offset), expr, via
        self.kind = 'direct'
        self.targets = []  # [(expression, address, form)]
        self.problem = None


class Checker:
    def __init__(self, root):
        self.sources = {}
        for base in ('guest', 'runtime'):
            for dirpath, dirs, files in os.walk(os.path.join(root, base)):
                dirs.sort()
                for f in sorted(files):
                    if f.endswith(('.cpp', '.h')):
                        path = os.path.join(dirpath, f)
                        rel = os.path.relpath(path, root).replace(os.sep, '/')
                        with open(path, encoding='utf-8') as fh:
                            self.sources[rel] = Source(rel, fh.read())
        self.guest = [s for r, s in self.sources.items() if r.startswith('guest/')]
        self.registered, _, self.errors = scan_guest_functions(
            [(s.rel, s.raw) for s in self.guest if s.rel.endswith('.cpp')])
        self.resolver = Resolver(self.sources)
        self.functions = {sc.func for src in self.guest for sc in src.scopes if sc.func}
        self.bodies = defaultdict(list)  # function name -> [(src, scope)]
        for src in self.guest:
            for sc in src.scopes:
                if sc.func:
                    self.bodies[sc.func].append((src, sc))
        self._call_cache, self._decls, self._keys, self._store_cache = {}, {}, {}, {}
        self.function_fields = self._find_function_fields()
        self.helpers = self._find_helpers()

    # A helper is (name, defining file or None, local, {positions}); ps2_* take the address at 1.
    def _visible_helpers(self, name, src):
        own = [h for h in self.helpers.get(name, ()) if h[1] is src]
        if own:
            return own
        vis = self.resolver.visible(src.rel)
        out = []
        for h in self.helpers.get(name, ()):
            hsrc, local = h[1], h[2]
            if hsrc is None:
                out.append(h)
            elif not local and (hsrc.rel in vis or self._declared_in(name, hsrc) & vis):
                out.append(h)
        return out

    def _declared_in(self, name, src):
        """The headers that src sees which declare name."""
        key = (name, src.rel)
        if key not in self._decls:
            self._decls[key] = {r for r in self.resolver.visible(src.rel)
                                if r.endswith('.h') and name in self.sources[r].declares}
        return self._decls[key]

    def _calls(self, src, name):
        """[(offset, args)] of each call of name in src (not its declarations), cached."""
        key = (src.rel, name)
        if key in self._call_cache:
            return self._call_cache[key]
        code, out = src.code, []
        if name in src.idents:
            for m in re.finditer(r'(?<![\w.:>])(?:::)?(?:\w+::)*' + re.escape(name) + r'\b', code):
                k = call_paren(code, m.end())
                if k < 0:
                    continue
                before = code[max(0, m.start() - 48):m.start()]
                if TYPE_BEFORE.search(before) and not EXPR_BEFORE.search(before):
                    continue  # a declaration or definition: a type precedes the name
                out.append((m.start(), split_args(code, k)))
        self._call_cache[key] = out
        return out

    # ---- fields that hold a function

    def _definition_of(self, name, src, offset):
        """What a constant's name stands for where offset of src sees it: its definition, followed
        through constants defined as another's name ((file, offset)); the bare name when no one
        constant of it is visible."""
        for _ in range(16):
            found = [d for d in self.resolver.lookup(name, src, offset) if d.kind == 'value']
            if len(found) != 1:
                return name.split('::')[-1]
            d = found[0]
            alias = (d.expr or '').strip()
            if not re.fullmatch(r'(?:\w+::)*[A-Za-z_]\w*', alias) or alias == name:
                return (d.src.rel, d.offset)
            name, src, offset = alias, d.src, d.offset
        return name.split('::')[-1]

    def _field_key(self, address, src, offset):
        """The field an address expression names: the constants in it (the field of a record
        whatever the record, or a fixed place), as _definition_of gives them; None without one."""
        key = (src.rel, offset, address)
        if key not in self._keys:
            names = re.findall(r'(?<![\w:.>])((?:\w+::)*[A-Z][A-Z0-9_]*)\b(?!\s*\()', address)
            self._keys[key] = frozenset(self._definition_of(n, src, offset) for n in names) or None
        return self._keys[key]

    def _initialiser(self, name, src, offset):
        """(expression, offset) that the function around offset last gave the local `name`
        before offset, or None."""
        f = src.function_at(offset)
        if f is None or name in f.params:
            return None
        last = None
        for m in re.finditer(r'(?<![\w.>])' + re.escape(name) + r'\s*=(?!=)',
                             src.code[f.open:offset]):
            last = m
        if last is None:
            return None
        start = f.open + last.end()
        depth = 0
        for i in range(start, offset):
            ch = src.code[i]
            if ch in '([{':
                depth += 1
            elif ch in ')]}':
                depth -= 1
            if depth < 0 or depth == 0 and ch in ',;':
                piece = src.code[start:i]
                return piece.strip(), start + len(piece) - len(piece.lstrip())
        return None

    def _returns(self, name):
        """[(expression, src, offset)] of the return statements of the translated function name."""
        out = []
        for src, sc in self.bodies.get(name, ()):
            for m in re.finditer(r'\breturn\s+([^;]+);', src.code[sc.open:sc.close]):
                out.append((m.group(1).strip(), src, sc.open + m.start(1)))
        return out

    def _loaded_words(self, expr, src, offset, depth=0):
        """[(address, src, offset)] of the words of guest memory that the value expr is: a load,
        a local its function set from one, a conditional between them, or what a translated
        function it calls returns of them."""
        e = strip_parens(expr)
        if depth > 4 or not e:
            return []
        t = split_ternary(e)
        if t:
            return [w for part in t[1:] for w in self._loaded_words(part, src, offset, depth + 1)]
        if re.fullmatch(r'[A-Za-z_]\w*', e):
            init = self._initialiser(e, src, offset)
            return self._loaded_words(init[0], src, init[1], depth + 1) if init else []
        m = re.match(r'(?:\w+::)*([A-Za-z_]\w*)\s*(?:<[^()]*>)?\s*\(', e)
        if not m:
            return []
        depth_at, end = 0, -1
        for i in range(m.end() - 1, len(e)):
            depth_at += e[i] == '('
            depth_at -= e[i] == ')'
            if depth_at == 0:
                end = i
                break
        if end != len(e) - 1:
            return []  # a call is only part of it
        args = split_args(e, m.end() - 1)
        if m.group(1) == 'mem_load32':
            return [(args[0][0], src, offset)] if args else []
        return [w for r in self._returns(m.group(1)) for w in self._loaded_words(*r, depth + 1)]

    def _find_function_fields(self):
        """The fields whose word the code calls: the address of each load that reaches a call."""
        fields = set()
        for src in self.guest:
            for name in CALLS:
                for _, args in self._calls(src, name):
                    if len(args) > 1:
                        for address, asrc, aoff in self._loaded_words(args[1][0], src, args[1][1]):
                            key = self._field_key(address, asrc, aoff)
                            if key:
                                fields.add(key)
        return fields

    def holds_function(self, address, src, offset):
        """Whether a word stored at address (an expression at offset of src) is called later: its
        field's word is loaded and called, or a constant of it is named for a function."""
        key = self._field_key(address, src, offset)
        if key and any(f <= key for f in self.function_fields):
            return True
        return any(FUNCTION_FIELD.search(n.split('::')[-1]) for n in
                   re.findall(r'(?<![\w:.>])((?:\w+::)*[A-Z][A-Z0-9_]*)\b(?!\s*\()', address))

    def _stores(self, src):
        """[(address, address offset, value, value offset)] of the words src stores at fields that
        hold a function."""
        if src.rel not in self._store_cache:
            self._store_cache[src.rel] = [
                (*args[0], *args[1]) for _, args in self._calls(src, 'mem_store32')
                if len(args) == 2 and self.holds_function(args[0][0], src, args[0][1])]
        return self._store_cache[src.rel]

    # ---- helpers

    def _find_helpers(self):
        found, funcs = {}, {}  # (rel, body open) -> positions; -> (src, scope)
        for src in self.guest:
            for s in src.scopes:
                if s.func is None:
                    continue
                funcs[(src.rel, s.open)] = (src, s)
                body = src.code[s.open:s.close]
                for pos, p in enumerate(s.params):
                    if p and (FUNCTION_PARAM.match(p) or p == 'fn' and CALLBACK_SETTER.search(s.func)) and \
                            re.search(r'\bmem_store32\s*\([^;]*,\s*' + p + r'\s*\)\s*;', body):
                        found.setdefault((src.rel, s.open), {})[pos] = 'store'
            # a parameter stored at a field that holds a function
            for _, _, value, off in self._stores(src):
                f = src.function_at(off)
                if f is not None and value in f.params:
                    found.setdefault((src.rel, f.open), {})[f.params.index(value)] = 'store'
        changed = True
        while changed:
            changed = False
            self._publish(found, funcs)
            for src in self.guest:
                for name in src.idents.intersection(self.helpers):
                    for at, args in self._calls(src, name):
                        f = src.function_at(at)
                        if f is None or not f.params:
                            continue
                        for h in self._visible_helpers(name, src):
                            for slot, kind in h[3].items():
                                if slot < len(args) and args[slot][0] in f.params:
                                    pos = f.params.index(args[slot][0])
                                    known = found.setdefault((src.rel, f.open), {})
                                    if known.get(pos) not in (kind, 'call'):
                                        known[pos] = kind
                                        changed = True
        return self.helpers

    def _publish(self, found, funcs):
        helpers = defaultdict(list)
        for name in CALLS:
            helpers[name].append((name, None, False, {1: 'call'}))
        for name, pos in STORING_HELPERS.items():
            helpers[name].append((name, None, False, {p: 'store' for p in pos}))
        for key, pos in found.items():
            src, s = funcs[key]
            if s.func not in CALLS and s.func not in STORING_HELPERS:
                helpers[s.func].append((s.func, src, s.local, dict(pos)))
        self.helpers = helpers

    def sites(self):
        for src in self.guest:
            for name, at, args in sorted((n, at, args) for n in src.idents.intersection(self.helpers)
                                         for at, args in self._calls(src, n)):
                slots = {}
                for h in self._visible_helpers(name, src):
                    for slot, kind in h[3].items():
                        if slots.get(slot) != 'call':
                            slots[slot] = kind
                for slot, kind in sorted(slots.items()):
                    if slot < len(args):
                        expr, off = args[slot]
                        site = Site(src, off, expr, name)
                        site.kind = 'direct' if name in CALLS else 'helper' if kind == 'call' \
                            else 'callback'
                        try:
                            self._resolve(site, expr, src, off, results=site.kind == 'callback')
                        except Unresolved as err:
                            site.problem = str(err)
                        if site.targets or site.problem:
                            yield site
            # words stored where the code later calls them
            for _, _, value, off in self._stores(src):
                site = Site(src, off, value, 'mem_store32')
                site.kind = 'callback'
                try:
                    self._resolve(site, value, src, off, results=True)
                except Unresolved as err:
                    site.problem = str(err)
                if site.targets or site.problem:
                    yield site
        for name in CALLED_ARRAYS:
            for d in self.resolver.defs.get(name, ()):
                if d.kind != 'array' or not d.src.rel.startswith('guest/'):
                    continue
                site = Site(d.src, d.offset, name, name)
                site.kind = 'callback'
                for i, (el, eo) in enumerate(self._elements(d.src, d.elements)):
                    self._add(site, f'{name}[{i}]', el, d.src, eo)
                if site.targets:
                    yield site

    @staticmethod
    def _elements(src, elements):
        """The scalar elements of an array's initialiser, those of nested braces in order."""
        out = []
        for el, eo in elements:
            if el.startswith('{'):
                out.extend(Checker._elements(src, split_args(src.code, eo)))
            else:
                out.append((el, eo))
        return out

    def _resolve(self, site, expr, src, off, results=False, depth=0):
        e = strip_parens(expr)
        t = split_ternary(e)
        if t:
            for part in t[1:]:
                self._resolve(site, part, src, off, results, depth)
            return
        f = src.function_at(off)
        if f is not None and e in f.params:
            return
        if results and depth < 4:
            # a value that a translated function returns: what it returns
            cm = re.fullmatch(r'(?:\w+::)*([A-Za-z_]\w*)\s*\((.*)\)', e, re.S)
            if cm and cm.group(1) in self.bodies and cm.group(1) != 'mem_load32':
                for r, rsrc, roff in self._returns(cm.group(1)):
                    self._resolve(site, r, rsrc, roff, results, depth + 1)
                return
        if f is not None and re.fullmatch(r'[A-Za-z_]\w*', e):
            # a loop variable walking a list of constants or a constant array
            walk = None
            for walk in re.finditer(r'\bfor\s*\(\s*(?:const\s+)?[\w:]+\s*&?\s*' + e +
                                    r'\s*:\s*', src.code[f.open:off]):
                pass
            if walk is not None:
                at = f.open + walk.end()
                if src.code[at] == '{':
                    for el, eo in split_args(src.code, at):
                        self._add(site, el, el, src, eo, 'list')
                    return
                am = re.match(r'(?:\w+::)*\w+', src.code[at:])
                e = f'{am.group(0)}[]' if am else e
        am = re.fullmatch(r'((?:\w+::)*\w+)\s*\[(.*)\]', e, re.S)
        if am:
            arrays = [d for d in self.resolver.lookup(am.group(1), src, off) if d.kind == 'array']
            for d in arrays[:1]:
                for i, (el, eo) in enumerate(d.elements):
                    self._add(site, f'{am.group(1)}[{i}]', el, d.src, eo, 'list')
            return
        fm = re.fullmatch(r'([A-Za-z_]\w*)\s*(?:\.|->)\s*([A-Za-z_]\w*)', e)
        if fm:
            self._resolve_field(site, fm.group(1), fm.group(2), src, off)
            return
        if not re.fullmatch(r'[\w:\s()+\-*<>|&~^]+', e) or re.search(r'\w\s*\(', re.sub(
                r'\b(?:' + CAST + r'|static_cast\s*<[^>]*>)\s*\(', '(', e)):
            return  # a call, a load or a slot: a value known at run time
        self._add(site, e, e, src, off)

    def _add(self, site, shown, expr, src, off, form=None):
        expr = strip_parens(expr)
        if expr in ('nullptr', '0', ''):
            return
        t = split_ternary(expr)
        if t:
            for part in t[1:]:
                self._add(site, shown, part, src, off, form)
            return
        try:
            v = self.resolver.value(expr, src, off)
        except NotConstant:
            words = re.findall(r'(?<![\w:])(?:\w+::)*[A-Za-z_]\w*', expr)
            for w in words:
                if re.fullmatch(r'(?:\w+::)*[A-Z][A-Z0-9_]*', w) and not re.fullmatch(CAST, w) \
                        and not self.resolver.lookup(w, src, off):
                    raise Unresolved(f'{w}: no constant of that name is visible here')
            return
        if v:
            # a word kept for a later call is one whichever form gives it (the compiler support's
            # array helpers also call theirs at once: one from a table is a call by address)
            if site.kind == 'callback' and not site.via.startswith('cxx_'):
                form = None
            site.targets.append((shown, v, form or site.kind))

    def _resolve_field(self, site, var, field, src, off):
        """Targets of `var.field` where var walks or names a constant table of records. A record
        that also holds a translated function (called directly) is left out, and so is the value
        the code tests the field against before it calls (handled directly)."""
        f = src.function_at(off)
        scope = src.code[f.open - len(f.header) - 1:off] if f else src.code[:off]
        decls = list(re.finditer(r'([A-Za-z_][\w:]*)\s*(?:const\s*)?[&*]\s*' + re.escape(var) +
                                 r'\s*(?=[=:;,)])', scope))
        if not decls:
            return
        type_name = decls[-1].group(1).split('::')[-1]
        vis = self.resolver.visible(src.rel)
        fields = [fl for s, fl in self.resolver.structs.get(type_name, ()) if s.rel in vis]
        if not fields or field not in fields[0]:
            return
        index = fields[0].index(field)
        walks = list(re.finditer(r'\bfor\s*\([^;()]*[&*\s]' + re.escape(var) +
                                 r'\s*:\s*((?:\w+::)*\w+)\s*\)', scope))
        handed = False
        if walks:
            walked = walks[-1].group(1)
            tables = [d for d in self.resolver.lookup(walked, src, off) if d.kind == 'array']
            handed = not tables and not self.resolver.lookup(walked, src, off)
            if handed:
                # a table handed in: each constant table of those records, where they are known
                homes = {s.rel for s, _ in self.resolver.structs.get(type_name, ())}
                tables = [d for d in self.resolver.by_type(type_name) if d.kind == 'array' and
                          homes & self.resolver.visible(d.src.rel)]
        else:
            tables = [d for d in self.resolver.by_type(type_name) if d.src.rel in vis]
        handled = set()
        for m in re.finditer(r'\b' + re.escape(var) + r'\s*(?:\.|->)\s*' + field +
                             r'\s*==\s*((?:\w+::)*\w+)', scope):
            try:
                handled.add(self.resolver.value(m.group(1), src, off))
            except (NotConstant, Unresolved):
                pass
        for d in tables:
            name = f'{os.path.basename(d.src.rel)}:{d.name}' if handed else d.name
            records = [(name, d.elements)] if d.kind == 'record' else [
                (f'{name}[{i}]', split_args(d.src.code, eo)) for i, (el, eo) in
                enumerate(d.elements) if el.startswith('{')]
            for shown, items in records:
                if any(re.fullmatch(r'[a-z_]\w*', it) and it in self.functions for it, _ in items):
                    continue
                named = {re.match(r'\.(\w+)', it).group(1): (it.split('=', 1)[1], io)
                         for it, io in items if re.match(r'\.\w+\s*=', it)}
                item = named.get(field) if named else items[index] if index < len(items) else None
                if item is None:
                    continue
                before = len(site.targets)
                self._add(site, f'{shown}.{field}', item[0], d.src, item[1], 'table')
                if len(site.targets) > before and site.targets[-1][1] in handled:
                    site.targets.pop()


KINDS = ('direct', 'list', 'table', 'helper', 'callback')


def describe(counts):
    return ', '.join(f'{k} {counts[k]}' for k in KINDS if counts.get(k))


SITE_LINE = re.compile(r'(guest/\S+\.(?:cpp|h))\s+0x([0-9a-fA-F]{1,8})\s+(\S.*)')
# Kinds accepted by rule in the enforcing mode: the address is kept in guest memory.
BY_RULE = ('callback',)


def load_exceptions(path):
    """({address: reason}, {(file, address): reason}) of the exceptions file, and the lines it
    could not read."""
    out, sites, errors = {}, {}, []
    for n, line in data_lines(path):
        m = re.fullmatch(r'0x([0-9a-fA-F]{1,8})\s+(\S.*)', line)
        sm = SITE_LINE.fullmatch(line)
        if m:
            out[int(m.group(1), 16)] = m.group(2)
        elif sm:
            sites[(sm.group(1), int(sm.group(2), 16))] = sm.group(3)
        else:
            errors.append(f'{path}:{n}: expected "0xADDRESS reason" or '
                          f'"guest/DIR/FILE 0xADDRESS reason"')
    return out, sites, errors


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument('--list', action='store_true', help='calls by address to registered entries')
    mode.add_argument('--unregistered', action='store_true', help='every unregistered target')
    ap.add_argument('--enforce', action='store_true',
                    help='fail on calls by address to registered entries outside the exceptions')
    ap.add_argument('--exceptions', help='default: tools/called_address_exceptions.txt')
    a = ap.parse_args(argv)
    exc_path = a.exceptions or os.path.join(a.root, 'tools', 'called_address_exceptions.txt')
    exc_name = a.exceptions or 'tools/called_address_exceptions.txt'
    checker = Checker(a.root)
    exceptions, site_exceptions, exc_errors = load_exceptions(exc_path)
    sites = sorted(checker.sites(), key=lambda s: (s.src.rel, s.line))
    reg = checker.registered
    # calls by address to registered entries: (site, expression, address, kind)
    by_address = [(s, shown, v, kind) for s in sites for shown, v, kind in s.targets if v in reg]

    if a.list:
        by_dir = defaultdict(list)
        for row in by_address:
            by_dir['/'.join(row[0].src.rel.split('/')[:2])].append(row)
        totals, callees = defaultdict(int), set()
        for d in sorted(by_dir):
            rows = by_dir[d]
            per_file, kinds = defaultdict(int), defaultdict(int)
            for s, _, _, kind in rows:
                per_file[s.src.rel.split('/', 2)[2]] += 1
                kinds[kind] += 1
                totals[kind] += 1
            print(f'{d}: {len(rows)} sites, {len({r[2] for r in rows})} callees '
                  f'({describe(kinds)}; ' + ', '.join(f'{f} {n}' for f, n in sorted(
                      per_file.items(), key=lambda x: (-x[1], x[0]))) + ')')
            for s, shown, v, kind in rows:
                via = '' if s.via in CALLS else f' via {s.via}'
                why = site_exceptions.get((s.src.rel, v))
                note = f' (listed: {why})' if why and kind not in BY_RULE else ''
                print(f'  {s.src.rel}:{s.line}: {shown} 0x{v:06x} {reg[v][0]} [{kind}{via}]{note}')
            callees |= {r[2] for r in rows}
        print(f'total: {sum(totals.values())} sites, {len(callees)} distinct callees '
              f'({describe(totals)})')
        return 0

    bad = [(s, shown, v) for s in sites for shown, v, _ in s.targets
           if v not in reg and (a.unregistered or v not in exceptions)]
    problems = [s for s in sites if s.problem]
    for s, shown, v in bad:
        via = '' if s.via in CALLS else f' (through {s.via})'
        note = f' (listed: {exceptions[v]})' if v in exceptions else ''
        print(f'{s.src.rel}:{s.line}: {shown}{via}: 0x{v:06x} is not a registered guest entry{note}')
    for s in problems:
        print(f'{s.src.rel}:{s.line}: cannot resolve {s.expr}: {s.problem}')
    # calls by address that the enforcing mode refuses: neither accepted by rule nor listed
    undue = [(s, shown, v, kind) for s, shown, v, kind in by_address
             if kind not in BY_RULE and (s.src.rel, v) not in site_exceptions]
    if a.enforce:
        for s, shown, v, kind in undue:
            via = '' if s.via in CALLS else f' through {s.via}'
            print(f'{s.src.rel}:{s.line}: {shown}: 0x{v:06x} is {reg[v][0]}, called by address '
                  f'[{kind}{via}]: call it directly')
    # an exception that is registered by now, or that no call reaches, is stale; so is a listed
    # site whose file no longer calls that entry by address outside the rule
    reached = {v for s in sites for _, v, _ in s.targets}
    stale = [(f'0x{v:06x} ({r})', f'registered as {reg[v][0]}' if v in reg else 'no call reaches it')
             for v, r in sorted(exceptions.items()) if v in reg or v not in reached]
    listed = {(s.src.rel, v) for s, _, v, kind in by_address if kind not in BY_RULE}
    for (rel, v), r in sorted(site_exceptions.items()):
        if v not in reg:
            stale.append((f'{rel} 0x{v:06x} ({r})', 'no registered entry there: list the address alone'))
        elif (rel, v) not in listed:
            stale.append((f'{rel} 0x{v:06x} ({r})',
                          f'no call by address from the file reaches {reg[v][0]}'))
    for what, why in stale:
        print(f'{exc_name}: {what} is stale: {why}')
    for e in checker.errors + exc_errors:
        print(f'error: {e}')
    if a.unregistered:
        print(f'{len({v for _, _, v in bad})} unregistered addresses at {len(bad)} sites; '
              f'{len(problems)} targets not resolved')
        return 0
    refused = undue if a.enforce else []
    if bad or problems or stale or refused or checker.errors or exc_errors:
        print(f'called-address check failed: {len(bad)} calls to unregistered addresses, '
              + (f'{len(refused)} calls by address to translated functions, ' if a.enforce else '')
              + f'{len(problems)} targets not resolved, {len(stale)} stale exceptions. Register the '
              f'function (GUEST_FUNCTION) and call it directly, or name the address (or the '
              f'file and address of a deliberate call by address) with its reason in '
              f'{exc_name}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
