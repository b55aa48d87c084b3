"""The tally of the script-style tests (tests/player, tests/scripts): each
check prints "ok" or "FAIL" and its name, the summary line gives the counts
and the exit status."""

passed = 0
failed = 0


def check(name, ok, detail=""):
    global passed, failed
    passed += bool(ok)
    failed += not ok
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + ("" if ok else f" {detail}"))


def summary():
    """Prints the counts; the exit status: 1 if any check failed."""
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
