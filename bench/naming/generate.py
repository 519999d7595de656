#!/usr/bin/env python3
"""Writes a program with much debug information: UNITS translation units,
each instantiating standard containers over types of its own, so that each
adds about half a megabyte of DWARF, and a chain of calls that goes through
as many of them as the program asks before it raises (a trace touches a
few units of a large program).

  generate.py OUT_DIR UNITS
"""

import pathlib
import sys

UNIT = """\
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chain.hpp"

namespace unit{n} {{

struct Record {{
  std::string name;
  std::vector<long> values;
  std::map<std::string, std::vector<std::string>> tags;
  std::optional<std::unordered_map<long, std::string>> extra;
}};

template <int I>
long fold(const std::map<std::string, Record>& records) {{
  long sum = I;
  for (const auto& [key, record] : records) {{
    sum += static_cast<long>(key.size() + record.values.size() + record.tags.size());
  }}
  return sum;
}}

long use(int seed) {{
  std::map<std::string, Record> records;
  records["a" + std::to_string(seed)].values.push_back(seed);
  std::unordered_map<std::string, std::vector<Record>> groups;
  groups["g"].emplace_back();
  return fold<0>(records) + fold<1>(records) + fold<2>(records) + fold<3>(records) +
         static_cast<long>(groups.size());
}}

}}  // namespace unit{n}

[[gnu::noinline]] long step{n}(int depth) {{
  if (depth == 0) return unit{n}::use(depth) + raiseAtLast(depth);
  return step{next}(depth - 1) + 1;
}}
"""


def write(path, text):
    # Unchanged files keep their times, so that a rerun rebuilds nothing.
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def main():
    out = pathlib.Path(sys.argv[1])
    units = int(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    declarations = "".join(f"long step{n}(int depth);\n" for n in range(units + 1))
    declarations += "long raiseAtLast(int depth);\n"
    write(out / "chain.hpp", "#pragma once\n\n" + declarations)
    for n in range(units):
        write(out / f"unit{n}.cpp", UNIT.format(n=n, next=n + 1))
    # The raise: Option::get on nothing.
    write(
        out / f"unit{units}.cpp",
        '#include "chain.hpp"\n#include "optional/options.hpp"\n\n'
        "[[gnu::noinline]] long raiseAtLast(int depth) {\n"
        "  return depth + options::none<long>().get();\n}\n\n"
        f"[[gnu::noinline]] long step{units}(int depth) {{ return raiseAtLast(depth); }}\n")
    write(out / "sources.txt", ";".join(f"unit{n}.cpp" for n in range(units + 1)))


if __name__ == "__main__":
    main()
