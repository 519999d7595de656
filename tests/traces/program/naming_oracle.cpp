// Names addresses of a module the way traces do, for a comparison with
// addr2line: reads the module's file addresses from standard input, one a
// line in hexadecimal, and prints for each the files and lines of the
// routines there, innermost first: "address|file:line|file:line...".
#include <cstdint>
#include <iostream>
#include <string>

#include "runtime/internal/naming/backend.hpp"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: naming_oracle <module> < addresses\n";
    return 2;
  }
  namespace naming = runtime::detail::naming;
  naming::useModules({{argv[1], 0, UINTPTR_MAX, 0}});
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::uintptr_t address = std::stoull(line, nullptr, 16);
    std::cout << line;
    if (const auto places = naming::placesAt(address)) {
      for (const naming::Place& place : *places)
        std::cout << '|' << place.file << ':' << place.line;
    } else {
      std::cout << "|unread";
    }
    std::cout << '\n';
  }
  return 0;
}
