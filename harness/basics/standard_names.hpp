// `std::string` and the output stream type, declared without the headers
// that define them, which a file of tests need not pay for. With libstdc++
// its own forward declarations of the string suffice; elsewhere `<iosfwd>`.
#pragma once

#include <cstdint>  // the standard library's configuration

#if defined(__GLIBCXX__) && __has_include(<bits/stringfwd.h>)
#include <bits/stringfwd.h>

namespace std {
_GLIBCXX_BEGIN_NAMESPACE_VERSION
// As <iosfwd> declares it, which gives the default argument.
template <typename Char, typename Traits>
class basic_ostream;
_GLIBCXX_END_NAMESPACE_VERSION
}  // namespace std

namespace unittest::detail {
using OutStream = std::basic_ostream<char, std::char_traits<char>>;
}  // namespace unittest::detail
#else
#include <iosfwd>

namespace unittest::detail {
using OutStream = std::ostream;
}  // namespace unittest::detail
#endif
