"""Generated test programs and translation units for the benchmarks.

Every program has `tests` tests of `checks` checks each, the same checks for
every harness: `CHECK(x + k == k + y)` on two reads of a volatile, so that
no check is folded at compile time. Ours is written as a user writes it:
`runTest` calls in one suite body, or in functions of `per_function` tests
called from it.
"""

HEADS = {
    "ours": '#include <cstdint>\n\n#include "harness/basic_test.hpp"\n',
    "doctest": "#include <doctest/doctest.h>\n\n#include <cstdint>\n",
    "catch2": "#include <catch2/catch.hpp>\n#include <cstdint>\n",
    "gtest": "#include <gtest/gtest.h>\n\n#include <cstdint>\n",
}

# What a whole program adds to the header of a file of tests.
PROGRAM_HEADS = {"ours": '#include "harness/program.hpp"\n'}

# The line that makes a translation unit a whole program, where the harness
# needs one.
MAIN_DEFINES = {
    "doctest": "#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n",
    "catch2": "#define CATCH_CONFIG_MAIN\n",
}


def check_line(harness, k):
    if harness == "gtest":
        return f"  EXPECT_EQ(x + {k}, {k} + y);\n"
    return f"  CHECK(x + {k} == {k} + y);\n"


def test_lines(harness, t, checks):
    if harness == "ours":
        lines = [f'  unittest::runTest("test {t}", [] {{\n']
    elif harness == "gtest":
        lines = [f"TEST(Generated, Test{t}) {{\n"]
    else:
        lines = [f'TEST_CASE("test {t}") {{\n']
    lines.append("  const std::int64_t x = source;\n  const std::int64_t y = source;\n")
    lines += [check_line(harness, t * checks + c) for c in range(checks)]
    lines.append("  });\n" if harness == "ours" else "}\n")
    return lines


def header_and_checks(harness, checks):
    """A translation unit of the harness's header and `checks` checks in one
    test: with one check, what including the harness costs a test file."""
    return source(harness, 1, checks)


def source(harness, tests, checks, per_function=None, program=False):
    """A translation unit of `tests` tests of `checks` checks. With
    `program`, a whole program (ours with its main, the peers with theirs);
    ours with `per_function` puts that many tests in each function."""
    lines = [MAIN_DEFINES.get(harness, "") if program else "", HEADS[harness],
             PROGRAM_HEADS.get(harness, "") if program else "",
             "\nvolatile std::int64_t source = 1;\n"]
    if harness != "ours":
        for t in range(tests):
            lines += test_lines(harness, t, checks)
        return "".join(lines)
    groups = [range(tests)] if not per_function else [
        range(first, min(first + per_function, tests)) for first in range(0, tests, per_function)]
    if per_function:
        lines.append("\nnamespace {\n")
        for g, group in enumerate(groups):
            lines.append(f"\nvoid tests{g}() {{\n")
            for t in group:
                lines += test_lines(harness, t, checks)
            lines.append("}\n")
        lines.append("\n}  // namespace\n")
    lines.append("\nvoid runGenerated() {\n  unittest::runSuite(\"generated\", [] {\n")
    if per_function:
        lines += [f"  tests{g}();\n" for g in range(len(groups))]
    else:
        for t in groups[0]:
            lines += test_lines(harness, t, checks)
    lines.append("  });\n}\n")
    if program:
        lines.append("\nint main(int argc, char* argv[]) {\n"
                     "  return unittest::runProgram(argc, argv, runGenerated);\n}\n")
    return "".join(lines)
