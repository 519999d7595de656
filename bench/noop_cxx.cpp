// A process that does nothing but use the C++ library, built like the
// self-check program: loading that library is a start-up cost that every
// program using it pays, tests or not.
#include <string>

int main(int argc, char* argv[]) {
  const std::string name = argc > 0 ? argv[0] : "";
  return name.empty() ? 1 : 0;
}
