#!/usr/bin/env python3
"""Runs the layering check on a fixture tree that breaks its rules and passes only when the check
fails (exit status 1) with exactly the report the fixture expects.

Usage: expect_report.py <check_layers.py> <fixture dir>
The fixture holds its table (layers.txt) and the expected report (expected.txt); the check runs in
the fixture, on ".", so the report's paths are the fixture's own."""

import difflib
import os
import subprocess
import sys

checker, fixture = os.path.abspath(sys.argv[1]), sys.argv[2]
run = subprocess.run([sys.executable, checker, "--rules", "layers.txt", "."], cwd=fixture,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
with open(f"{fixture}/expected.txt", encoding="utf-8") as f:
    expected = f.read()
ok = True
if run.returncode != 1:
    print(f"the check exited {run.returncode}, not 1 (findings)\n{run.stderr}")
    ok = False
if run.stdout != expected:
    print("the check's report differs from expected.txt:")
    sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), run.stdout.splitlines(True),
                                               "expected.txt", "report"))
    ok = False
if ok:
    print(run.stdout, end="")
sys.exit(0 if ok else 1)
