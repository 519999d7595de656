// Trace file names made relative to a program's folders.
#include "runtime/program_settings.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct PathCase {
  std::string_view file;
  std::string_view source;
  std::string_view headers;
  std::string_view relative;
};

constexpr PathCase pathCases[] = {
    {"/app/tests/a.cpp", "/app/", "", "tests/a.cpp"},
    {"/app/tests/a.cpp", "", "", "/app/tests/a.cpp"},
    {"/elsewhere/a.cpp", "/app/", "/prefix/include/options/", "/elsewhere/a.cpp"},
    {"/prefix/include/options/optional/options.hpp", "/app/", "/prefix/include/options/",
     "options/optional/options.hpp"},
    // The libraries inside the project, and the project inside the libraries'
    // folder: the longer folder decides.
    {"/app/third_party/options/optional/options.hpp", "/app/", "/app/third_party/options/",
     "options/optional/options.hpp"},
    {"/lib/optional/options.hpp", "/lib/app/", "/lib/", "options/optional/options.hpp"},
    {"/lib/app/a.cpp", "/lib/app/", "/lib/", "a.cpp"},
    {"/app/src/a.cpp", "/app/", "/app/third_party/options/", "src/a.cpp"},
    // A folder's name is no prefix of a longer one's.
    {"/app2/a.cpp", "/app/", "", "/app2/a.cpp"},
    {"./suite/main.cpp", "/repo/", "", "suite/main.cpp"},
    // The compilation's folder joined to an absolute name.
    {"/repo/build//repo/suite/main.cpp", "/repo/", "", "suite/main.cpp"},
    {"relative/b.cpp", "/repo/", "", "relative/b.cpp"},
    {"", "/repo/", "", ""},
};

TEST(RelativeSourcePath, Table) {
  for (const PathCase& c : pathCases) {
    EXPECT_EQ(runtime::relativeSourcePath(c.file, c.source, c.headers), c.relative)
        << c.file << " with " << c.source << " and " << c.headers;
  }
}

}  // namespace
