#!/usr/bin/env python3
# The format check looks only at lines changed since its base commit: a badly formatted new line
# fails it, a badly formatted old one does not, --fix formats the new one and leaves the old.
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.join(here, "..", "..")
check = os.path.join(top, "scripts", "check-format")


def git(repo, *args):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args], cwd=repo,
                   check=True, capture_output=True)


def run(repo, *args):
    return subprocess.run([sys.executable, check, "--root", repo, *args], capture_output=True,
                          text=True)


failed = False
old_bad = "int   old( ){return 1;}\n"
with tempfile.TemporaryDirectory() as repo:
    shutil.copy(os.path.join(top, ".clang-format"), repo)
    with open(os.path.join(repo, "a.cpp"), "w") as f:
        f.write(old_bad)
    git(repo, "init", "-q")
    git(repo, "add", ".")
    git(repo, "commit", "-q", "-m", "base")
    base = subprocess.run(["git", "rev-parse", "HEAD"], cwd=repo, capture_output=True,
                          text=True, check=True).stdout.strip()
    with open(os.path.join(repo, ".format-base"), "w") as f:
        f.write(base + "\n")

    clean = run(repo)
    if clean.returncode != 0:
        print(f"unchanged tree: ended with {clean.returncode}:\n{clean.stdout}")
        failed = True

    with open(os.path.join(repo, "a.cpp"), "a") as f:
        f.write("\nint newer( int x ){ return x*2; }\n")
    with open(os.path.join(repo, "b.h"), "w") as f:
        f.write("struct   B{int x;};\n")
    dirty = run(repo)
    if dirty.returncode != 1 or "a.cpp" not in dirty.stdout or "b.h" not in dirty.stdout:
        print(f"badly formatted new lines: ended with {dirty.returncode}:\n{dirty.stdout}")
        failed = True

    fixed = run(repo, "--fix")
    again = run(repo)
    with open(os.path.join(repo, "a.cpp")) as f:
        text = f.read()
    if fixed.returncode != 0 or again.returncode != 0:
        print(f"after --fix: {fixed.returncode}, then {again.returncode}:\n{again.stdout}")
        failed = True
    if not text.startswith(old_bad) or "int newer(int x) { return x * 2; }" not in text:
        print(f"--fix should format the new line and leave the old one:\n{text}")
        failed = True

    # A moved file: its old lines stay as they were, the line the move changed is formatted.
    moved_old = "".join(f"int   kept{i}( ){{return {i};}}\n" for i in range(12))
    with open(os.path.join(repo, "c.cpp"), "w") as f:
        f.write(moved_old)
    git(repo, "add", ".")
    git(repo, "commit", "-q", "-m", "more")
    with open(os.path.join(repo, ".format-base"), "w") as f:
        f.write(subprocess.run(["git", "rev-parse", "HEAD"], cwd=repo, capture_output=True,
                               text=True, check=True).stdout)
    os.mkdir(os.path.join(repo, "sub"))
    git(repo, "mv", "c.cpp", "sub/c.cpp")
    with open(os.path.join(repo, "sub", "c.cpp"), "a") as f:
        f.write("int   moved( ){return 0;}\n")
    run(repo, "--fix")
    with open(os.path.join(repo, "sub", "c.cpp")) as f:
        text = f.read()
    if not text.startswith(moved_old) or "int moved() { return 0; }" not in text:
        print(f"--fix on a moved file should format only the line the move added:\n{text}")
        failed = True

    missing = run(repo, "--base", "0" * 40)
    if missing.returncode != 2:
        print(f"an unknown base: ended with {missing.returncode}, not 2:\n{missing.stdout}")
        failed = True

sys.exit(1 if failed else 0)
