#!/usr/bin/env python3
"""The self-contained check's headers-together part on small trees: headers that each compile on
their own but give one name two meanings, in either order of inclusion, fail it; headers that go
together pass.

usage: check_self_contained_test.py CHECK_SCRIPT
"""
import json
import os
import subprocess
import sys
import tempfile

import check_test_support as support

CHECK = sys.argv[1]
check = support.Checks()


def run(headers):
    """(exit code, output) of the check on a tree of the guest headers {path: text} and one
    source, with a build folder whose one compile command is that source's."""
    with tempfile.TemporaryDirectory() as root:
        source = os.path.join(root, 'guest', 'app', 'app.cpp')
        support.write_tree(root, {**headers, 'guest/app/app.cpp': 'int app_value() { return 1; }\n'})
        build = os.path.join(root, 'build')
        os.makedirs(build)
        command = f'c++ -std=c++20 -Wall -Wextra -I{root} -o app.o -c {source}'
        with open(os.path.join(build, 'compile_commands.json'), 'w') as f:
            json.dump([{'directory': build, 'command': command, 'file': source}], f)
        r = subprocess.run([sys.executable, CHECK, build, '-j', '2', '--root', root],
                           capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


def header(body):
    return f'#pragma once\nnamespace guest {{\n{body}\n}}\n'


# One constant, two values in two headers of one namespace.
rc, out = run({'guest/a/a.h': header('constexpr int BYTES = 444;'),
               'guest/b/b.h': header('constexpr int BYTES = 188;')})
check(rc == 1, 'one name with two values fails')
check('headers of guest/ together (in name order) do not compile cleanly' in out,
      'the name-order unit is the one reported: ' + out)
check('does not compile cleanly on its own' not in out, 'each header alone compiles: ' + out)

# An inline body of a/a.h reads a name that b/b.h, included later, makes ambiguous: only the
# reverse order shows it.
AMBIGUOUS_USER = header('namespace inner { constexpr int MODEL = 468; }\n'
                        'namespace user {\nusing namespace inner;\n'
                        'inline int model_of(int o) { return o + MODEL; }\n}')
rc, out = run({'guest/a/a.h': AMBIGUOUS_USER, 'guest/b/b.h': header('constexpr int MODEL = 468;')})
check(rc == 1, 'an ambiguity only one order of inclusion shows fails')
check('together (in reverse order) do not compile cleanly' in out,
      'the reverse-order unit reports it: ' + out)
check('together (in name order)' not in out, 'the name order does not: ' + out)

# The same thing declared once and brought in by a using-declaration goes together.
rc, out = run({'guest/a/a.h': header('namespace inner { constexpr int MODEL = 468; }\n'
                                     'using inner::MODEL;'),
               'guest/b/b.h': '#pragma once\n#include "guest/a/a.h"\n'
                              + header('inline int model_of(int o) { return o + MODEL; }')})
check(rc == 0, 'headers that go together pass: ' + out)
check('0 failed' in out, 'and say so: ' + out)

check.report()
