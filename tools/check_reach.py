#!/usr/bin/env python3
"""Checks that every translated function is reached in play.

usage: check_reach.py [--root DIR] [--list] [--unreached FILE] [--census FILE] [--slots]

A translated function is a function of namespace `guest` (or one nested in it) whose first
parameter is the guest context (`GuestContext&`), defined in `guest/**/*.cpp|.h`. It is reached
in play when a path leads to it from a root:
  - a registration, `GUEST_FUNCTION(name, ...)`, or a slot binding, `GUEST_SLOT(name, ...)` (on a
    game table or on a table the run-time builds, `GUEST_TABLE`);
  - a name in code of the run-time (`runtime/`, `vu_pages/`) that sees the translated code (it
    includes a header of `guest/` or names `guest::`).
A function, a datum or a macro of `guest/` passes reach on to every name its text holds: the body
and signature of a function (a parameter hides a function of its name in the body); the
declaration and initialiser of a datum at namespace or class scope (a table of function pointers
is reached when code that is reached names the table); the body of a `#define`. A file-scope declaration that declares no name (a `static_assert`) passes
nothing on. Code of `tests/` and `bench/` is no root, so a function that only a test calls is
not reached.

The analysis goes by name: a name a file defines for itself (`static`, or in an unnamed
namespace, in a .cpp) is seen from that file only, and hides any other of that name there; every
other name is seen from every file. So overloads, a method and a free function of one name, or a
field named like a function all count as one name: a function is reported only when no text that
is reached names it.

Modes:
  (default)  exits 1 naming (file:line) each translated function that is not reached and not
             listed in the unreached file, and each stale entry of that file (the function is
             reached, with the path that reaches it, or no translated function has that name);
             else exits 0.
  --list     every translated function that is not reached, listed ones with their reason, and
             the counts; exits 0.

The unreached file (default tools/unreached_functions.txt) holds `name reason` lines (`#` starts a
comment): a translated function that no path reaches, and why. An entry covers every unreached
definition of that name.

The default mode also keeps the census of slot calls true (default tools/slot_census.txt; its
rules are in tools/slot_census.py): every slot that translated code calls through a game
object's table or a model object's, every message class whose messages it builds, and every code
of the messages it builds with no class table, has its line, which says for the large object and
each player character's class (for the model object, for the message class) what answers it, and
a line no call reaches is stale; every class a script can bind (the class factory's, by the
tables their constructors store, and the classes they build on) has its line, which says what
answers the global object list's +36, +40 and +20 on it and the teardown (+8) that ends it once
it is out of the list; every slot whose cell says no description places what answers it, and
every message with no class table, is named, in its class's section, on the page of what still
ends the run (docs/UNPLACED_OPERATIONS.md), which the README's "What it does not do" links.
`--slots` prints every such call by slot, and the messages built.
"""
import argparse
import os
import re
import sys
from collections import defaultdict, deque

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_called_addresses import Source, split_args, strip_code  # noqa: E402
from gen_common import GUEST_FUNCTION, GUEST_SLOT, data_lines  # noqa: E402
import slot_census  # noqa: E402
from check_called_addresses import Checker  # noqa: E402

WORD = re.compile(r'\b[A-Za-z_]\w*')
CONTEXT_FIRST = re.compile(r'(?:const\s+)?(?:::)?GuestContext\s*&')
BINDING_LINE = re.compile(r'^[ \t]*GUEST_(?:FUNCTION|SLOT|TABLE)\(.*$', re.M)
PREPROCESSOR = re.compile(r'^[ \t]*#(?:[^\n\\]|\\.)*(?:\\\n(?:[^\n\\]|\\.)*)*', re.M)
DEFINE = re.compile(r'#\s*define\s+([A-Za-z_]\w*)(.*)', re.S)
DECL_SKIP = re.compile(r'\s*(?:using|typedef|static_assert|friend|namespace|template\s*<[^;]*>\s*'
                       r'(?:class|struct))\b')
# Attributes name no code: `__attribute__((format(printf, 1, 2)))` calls no printf.
ATTRIBUTE = re.compile(r'__attribute__\s*\(\((?:[^()]|\([^()]*\))*\)\)|\[\[[^\]]*\]\]')
KEYWORDS = {'const', 'constexpr', 'static', 'inline', 'extern', 'volatile', 'mutable', 'unsigned',
            'signed', 'struct', 'class', 'enum', 'union', 'auto', 'thread_local', 'override',
            'final', 'noexcept', 'alignas', 'constinit', 'consteval', 'operator'}


class Node:
    """A name a guest source defines: a function, a datum, a macro, or a declaration of a
    function (`prototype`)."""
    __slots__ = ('name', 'src', 'line', 'local', 'translated', 'refs', 'kind')

    def __init__(self, name, src, line, local, translated, refs, kind):
        self.name, self.src, self.line = name, src, line
        self.local, self.translated, self.refs, self.kind = local, translated, refs, kind


def blanked(text):
    """text as spaces, its newlines kept."""
    return '\n'.join(' ' * len(line) for line in text.split('\n'))


def words(text):
    return set(WORD.findall(text))


def in_unnamed_namespace(scope):
    s = scope
    while s is not None:
        if s.kind == 'namespace' and not s.name:
            return True
        s = s.parent
    return False


def in_class(scope):
    s = scope
    while s is not None:
        if s.kind == 'class':
            return True
        s = s.parent
    return False


def declared_name(stmt):
    """(name, is a function's declaration) of a namespace- or class-scope declaration, or
    (None, False)."""
    text = re.sub(r'^\s*(?:public|private|protected)\s*:', '', stmt)
    if not text.strip() or DECL_SKIP.match(text):
        return None, False
    text = re.sub(r'\[\[[^\]]*\]\]', '', text)
    depth = 0
    cut = len(text)
    for i, ch in enumerate(text):
        if ch == '<':
            depth += 1
        elif ch == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and ch in '={(':
            if ch == '(':
                fp = re.match(r'\(\s*(?:[\w:]+::)?\*\s*(?:const\s+)?([A-Za-z_]\w*)\s*\)', text[i:])
                if fp:
                    return fp.group(1), False
            cut = i
            break
    prefix = re.sub(r'(\s*\[[^\]]*\])+\s*$', '', text[:cut])
    names = [w for w in re.findall(r'[A-Za-z_]\w*', prefix) if w not in KEYWORDS]
    if not names or len(names) < 2 and cut == len(text):
        return None, False
    return names[-1], cut < len(text) and text[cut] == '('


class Tree:
    def __init__(self, root):
        self.root = root
        self.nodes = []
        self.by_name = defaultdict(list)
        self.roots = []  # (why, name, file it is seen from)
        for rel, text in self._files(('guest',)):
            self._scan_guest(rel, text)
        for rel, text in self._files(('runtime', 'vu_pages')):
            code = strip_code(text)
            if re.search(r'^\s*#\s*include\s*"guest/', text, re.M) or 'guest::' in code:
                for w in sorted(words(code)):
                    self.roots.append((f'named by {rel}', w, rel))
        for n in self.nodes:
            self.by_name[n.name].append(n)
        self._seen = {}
        self._visibility()

    def _files(self, bases):
        for base in bases:
            for dirpath, dirs, files in os.walk(os.path.join(self.root, base)):
                dirs.sort()
                for f in sorted(files):
                    if f.endswith(('.cpp', '.h')):
                        path = os.path.join(dirpath, f)
                        with open(path, encoding='utf-8') as fh:
                            yield os.path.relpath(path, self.root).replace(os.sep, '/'), fh.read()

    def _scan_guest(self, rel, text):
        src = Source(rel, text)
        cpp = rel.endswith('.cpp')
        code = ATTRIBUTE.sub(lambda m: blanked(m.group()), src.code)
        for pattern, why in ((GUEST_FUNCTION, 'registered'), (GUEST_SLOT, 'bound by slot')):
            for m in pattern.finditer(code):
                name = re.match(r'\s*(\w+)', m.group(1)).group(1)
                self.roots.append((f'{why} at {rel}:{src.line(m.start())}', name, rel))
        spans = [(m.start(), m.end()) for m in BINDING_LINE.finditer(code)]
        for m in PREPROCESSOR.finditer(code):
            d = DEFINE.match(m.group(0).lstrip())
            if d:
                self._add(d.group(1), src, src.line(m.start()), cpp, False, words(d.group(2)),
                          'macro')
            spans.append((m.start(), m.end()))
        # functions at namespace or class scope: their bodies are their own
        for s in src.scopes:
            if s.func is None or s.header.rstrip().endswith(']') or re.search(r'\]\s*\(', s.header):
                continue
            p, top = s.parent, True
            while p is not None:
                if p.kind == 'block' or p.kind == 'init':
                    top = False
                p = p.parent
            if not top:
                continue
            start = code.rfind(s.header, 0, s.open)
            start = start if start >= 0 else s.open
            path, _ = src.context(s.open)
            first = self._first_param(s.header, s.func)
            translated = bool(path) and path[0] == 'guest' and bool(CONTEXT_FIRST.match(first))
            local = cpp and (in_unnamed_namespace(s.parent) or not in_class(s.parent) and
                             bool(re.search(r'\bstatic\b', s.header.split(s.func)[0])))
            # the body, and a constructor's initialisers; the parameters name nothing that runs
            init = re.search(r'\)\s*:(?!:)(.*)$', s.header, re.S)
            # a parameter hides any function of its name inside the body
            refs = (words(code[s.open:s.close + 1]) | (words(init.group(1)) if init else set())) \
                - {s.func} - {p for p in s.params if p}
            name_at = code.rfind(s.func, start, s.open)
            self._add(s.func, src, src.line(name_at if name_at >= 0 else s.open), local,
                      translated, refs, 'function')
            spans.append((start, s.close + 1))
        # what is left: declarations at namespace and class scope
        parts, at = [], 0
        for begin, end in sorted(spans):
            if end <= at:
                continue
            begin = max(begin, at)
            parts += [code[at:begin], blanked(code[begin:end])]
            at = end
        parts.append(code[at:])
        self._file_scope(src, ''.join(parts), cpp)

    @staticmethod
    def _first_param(header, name):
        """The text of the first parameter of the function `name` whose header this is."""
        at = header.find(name)
        while at >= 0:
            after = at + len(name)
            while after < len(header) and header[after] in ' \t\n':
                after += 1
            if (at == 0 or not (header[at - 1].isalnum() or header[at - 1] == '_')) and \
                    after < len(header) and header[after] == '(':
                args = split_args(header, after)
                return args[0][0] if args else ''
            at = header.find(name, at + 1)
        return ''

    def _file_scope(self, src, rest, cpp):
        """Declarations at namespace and class scope: each passes reach on to what it names."""
        opens = {s.open: s for s in src.scopes}
        start, depth = 0, 0
        pending = []  # (statement begin, scope it lies in)
        scope_stack = [None]
        for m in re.finditer(r'[{};]', rest):
            ch, at = m.group(), m.start()
            if ch == '{':
                s = opens.get(at)
                if depth == 0 and s is not None and s.kind in ('namespace', 'class'):
                    pending.append((start, at, scope_stack[-1]))
                    scope_stack.append(s)
                    start = at + 1
                else:
                    depth += 1
            elif ch == '}':
                if depth > 0:
                    depth -= 1
                else:
                    pending.append((start, at, scope_stack[-1]))
                    if len(scope_stack) > 1:
                        scope_stack.pop()
                    start = at + 1
            elif depth == 0:
                pending.append((start, at, scope_stack[-1]))
                start = at + 1
        pending.append((start, len(rest), scope_stack[-1]))
        for begin, end, scope in pending:
            stmt = rest[begin:end]
            if not stmt.strip():
                continue
            name, prototype = declared_name(stmt)
            if name is None:
                continue
            local = cpp and (in_unnamed_namespace(scope) or not in_class(scope) and
                             bool(re.match(r'\s*(?:inline\s+)?static\b', stmt)))
            off = begin + len(stmt) - len(stmt.lstrip())
            # a declaration of a function names nothing that runs
            self._add(name, src, src.line(off), local, False,
                      set() if prototype else words(stmt) - {name},
                      'prototype' if prototype else 'datum')

    def _add(self, name, src, line, local, translated, refs, kind):
        self.nodes.append(Node(name, src, line, local, translated, refs, kind))

    def _visibility(self):
        """A function or datum a .cpp defines is seen from other files only where a declaration of
        its name is: in a header, or in that file."""
        declared = defaultdict(set)  # name -> files that declare it without defining it there
        for n in self.nodes:
            if n.kind in ('prototype', 'datum'):
                declared[n.name].add(n.src.rel)
        self.declared_in_header = {name for name, files in declared.items()
                                   if any(f.endswith('.h') for f in files)}
        self.declared = declared

    def seen(self, name, rel):
        """The definitions a use of name in the file rel reaches."""
        key = (name, rel)
        if key in self._seen:
            return self._seen[key]
        found = self.by_name.get(name, ())
        own = [n for n in found if n.src.rel == rel and n.local]
        if not own:
            header = name in self.declared_in_header or rel in self.declared.get(name, ())
            own = [n for n in found if not n.local and (
                n.src.rel == rel or not n.src.rel.endswith('.cpp') or header)]
        self._seen[key] = own
        return own

    def reach(self):
        """{node id: (parent node or None, why)} of every node a root reaches."""
        via = {}
        todo = deque()
        for why, name, rel in self.roots:
            for n in self.seen(name, rel):
                if id(n) not in via:
                    via[id(n)] = (None, why)
                    todo.append(n)
        while todo:
            n = todo.popleft()
            for w in n.refs:
                for m in self.seen(w, n.src.rel):
                    if id(m) not in via:
                        via[id(m)] = (n, None)
                        todo.append(m)
        return via


def path_to(via, node):
    parts = []
    n = node
    while n is not None:
        parent, why = via[id(n)]
        parts.append(n.name if why is None else f'{n.name} ({why})')
        n = parent
    return ' <- '.join(parts)


def load_listed(path):
    listed, errors = {}, []
    for n, line in data_lines(path):
        m = re.fullmatch(r'([A-Za-z_]\w*)\s+(\S.*)', line)
        if m:
            listed[m.group(1)] = m.group(2)
        else:
            errors.append(f'{path}:{n}: expected "name reason"')
    return listed, errors


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument('--list', action='store_true', help='every unreached translated function')
    ap.add_argument('--why', metavar='NAME', help='the path that reaches each function NAME')
    ap.add_argument('--unreached', help='default: tools/unreached_functions.txt')
    ap.add_argument('--census', help='default: tools/slot_census.txt')
    ap.add_argument('--slots', action='store_true', help='every slot call, by slot')
    a = ap.parse_args(argv)
    if a.slots:
        for line in slot_census.listing(Checker(a.root)):
            print(line)
        return 0
    list_path = a.unreached or os.path.join(a.root, 'tools', 'unreached_functions.txt')
    list_name = a.unreached or 'tools/unreached_functions.txt'
    tree = Tree(a.root)
    listed, errors = load_listed(list_path)
    via = tree.reach()
    translated = [n for n in tree.nodes if n.translated]
    unreached = sorted((n for n in translated if id(n) not in via),
                       key=lambda n: (n.src.rel, n.line))
    referrers = defaultdict(set)
    asked = {n.name for n in unreached} | ({a.why} if a.why else set())
    for n in tree.nodes:
        for w in n.refs & asked:
            for m in tree.seen(w, n.src.rel):
                if m is not n:
                    referrers[id(m)].add(n.name)

    def named_by(n):
        by = sorted(referrers.get(id(n), set()) - {n.name})
        return f' (named only by {", ".join(by[:4])}{" ..." if len(by) > 4 else ""}: not reached)' \
            if by else ''

    if a.why:
        for n in (n for n in tree.nodes if n.name == a.why):
            print(f'{n.src.rel}:{n.line}: ' + (path_to(via, n) if id(n) in via else
                                                f'{n.name}: not reached{named_by(n)}'))
        return 0

    if a.list:
        for n in unreached:
            why = f': listed: {listed[n.name]}' if n.name in listed else named_by(n)
            print(f'{n.src.rel}:{n.line}: {n.name}{why}')
        print(f'{len(unreached)} of {len(translated)} translated functions not reached in play '
              f'({sum(n.name in listed for n in unreached)} listed)')
        return 0

    bad = [n for n in unreached if n.name not in listed]
    for n in bad:
        print(f'{n.src.rel}:{n.line}: {n.name} is not reached in play{named_by(n)}')
    unreached_names = {n.name for n in unreached}
    stale = []
    for name, reason in sorted(listed.items()):
        if name in unreached_names:
            continue
        defs = [n for n in translated if n.name == name]
        if not defs:
            stale.append((name, reason, 'no translated function has that name'))
        else:
            stale.append((name, reason, f'reached: {path_to(via, defs[0])}'))
    for name, reason, why in stale:
        print(f'{list_name}: {name} ({reason}) is stale: {why}')
    for e in errors:
        print(f'error: {e}')
    census_name = a.census or 'tools/slot_census.txt'
    census = slot_census.check(Checker(a.root),
                               a.census or os.path.join(a.root, 'tools', 'slot_census.txt'),
                               os.path.join(a.root, slot_census.PAGE), census_name,
                               readme_path=os.path.join(a.root, 'README.md'))
    for line in census:
        print(line)
    if bad or stale or errors:
        print(f'reach check failed: {len(bad)} translated functions not reached in play, '
              f'{len(stale)} stale entries. Register the function (GUEST_FUNCTION), bind it to '
              f'its table slot (GUEST_SLOT) or call it from code that is reached, or list it '
              f'with its reason in {list_name}', file=sys.stderr)
        return 1
    if census:
        print(f'reach check failed: {len(census)} problems of the slot census. Give each slot call '
              f'its line in {census_name}, with what answers it on each class', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
