// The text that the value writers append to. Apart from `value_text.hpp`,
// which only declares it, so that a file of tests includes no <string>.
#pragma once

#include <string>

namespace unittest::detail {

struct ValueText {
  std::string text;
};

}  // namespace unittest::detail
