"""A script of named checks: each failed check is printed and counted, every test runs,
and the script exits 1 if any failed. `python3 SCRIPT BUILD [NAME ...]` runs only the
tests named."""
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run_tests(tests, passed_text):
    """tests: (name, function) pairs, run in order (those named on the command line)."""
    only = sys.argv[2:]
    for name, test in tests:
        if not only or name in only:
            test()
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print(passed_text)
