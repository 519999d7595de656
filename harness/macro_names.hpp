// The names that the harness's macros give their own declarations: joined
// after expansion, so that `__LINE__` and `__COUNTER__` become digits.
#pragma once

#define UNITTEST_DETAIL_JOIN2(a, b) a##b
#define UNITTEST_DETAIL_JOIN(a, b) UNITTEST_DETAIL_JOIN2(a, b)
/// A name of its own for each use in a file.
#define UNITTEST_DETAIL_UNIQUE(name) UNITTEST_DETAIL_JOIN(name, __COUNTER__)
