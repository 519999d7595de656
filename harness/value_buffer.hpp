// The text that `writeValue` appends to, complete for the library and for
// tests of the value texts.
#pragma once

#include <string>
#include <utility>

#include "harness/value_text.hpp"
#include "harness/value_texts/buffer.hpp"

namespace unittest::detail {

/// The text of `value`, as a failed check's line shows it.
template <class T>
std::string valueText(const T& value) {
  ValueText out;
  writeValue(out, value);
  return std::move(out.text);
}

}  // namespace unittest::detail
