"""What the self-check program "options" prints, shared by the tests that run
it: its fifteen tests in run order and its reports.
"""

import pathlib

GOLDEN = pathlib.Path(__file__).resolve().parents[1] / "golden"

TESTS = [
    "example", "some", "none", "equality", "get with a default value", "$",
    "map with a void result", "map", "filter", "flatMap", "SomePointer", "none[T]",
    "$ on typed with .name", "$ on type with name()", "Ref type with overloaded `==`",
]

PLAIN = (GOLDEN / "options" / "plain.stdout").read_bytes()
COLOURED = (GOLDEN / "options" / "terminal.stdout").read_bytes()
HEADER_ONLY = b"\n[Suite] options\n"


def report(selected):
    return HEADER_ONLY + b"".join(f"  [OK] {name}\n".encode() for name in selected)
