"""What the tests of the tree checks share: a counting `check` and a run of a check on a small
tree written to a scratch folder."""
import os
import subprocess
import sys
import tempfile


class Checks:
    """check(cond, what) stops the test at the first failure; `passed` counts the others."""

    def __init__(self):
        self.passed = 0

    def __call__(self, cond, what):
        if not cond:
            print('FAIL:', what)
            sys.exit(1)
        self.passed += 1

    def report(self):
        print(f'{self.passed} passed, 0 failed')


def write_tree(root, files):
    """Writes {path: text} below root."""
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            f.write(text)


def run_on_tree(check_script, files, args=()):
    """(exit code, stdout + stderr) of `check_script --root TREE args...` on a tree of
    {path: text}."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        r = subprocess.run([sys.executable, check_script, '--root', root, *args],
                           capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr
