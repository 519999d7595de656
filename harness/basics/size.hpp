// The type of sizes, `std::size_t`, without `<cstddef>`, whose `std::byte`
// and its operators cost a file of tests more to compile than the rest of
// what it declares.
#pragma once

namespace unittest::detail {
using Size = decltype(sizeof 0);
}  // namespace unittest::detail
