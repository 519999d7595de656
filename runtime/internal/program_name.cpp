/*
 * Defines the string that trace writers read, empty until set.
 */
#include "runtime/internal/program_name.hpp"

namespace runtime {

std::string programName;

}  // namespace runtime
