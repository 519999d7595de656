// Equality of optional values: which element comparisons happen, and when.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::some;

// An element whose equality counts its calls.
struct Counted {
  std::int64_t value = 0;
  // Shared by all Counted objects, so it has to be zeroed before each comparison that is measured.
  inline static int comparisons = 0;
  friend bool operator==(const Counted& a, const Counted& b) {
    ++comparisons;
    return a.value == b.value;
  }
};

TEST(Equality, ElementEqualityOnlyWhenBothAreFull) {
  struct Case {
    // The count is expected of == and of != alike: 1 when both sides hold a value, 0 as soon as
    // one is empty.
    Option<Counted> a;
    Option<Counted> b;
    bool equal;
    int comparisons;
  };
  const Case cases[] = {
      {none<Counted>(), none<Counted>(), true, 0},    {none<Counted>(), some(Counted{1}), false, 0},
      {some(Counted{1}), none<Counted>(), false, 0},  {some(Counted{1}), some(Counted{1}), true, 1},
      {some(Counted{1}), some(Counted{2}), false, 1},
  };
  int row = 0;
  for (const auto& [a, b, equal, comparisons] : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row++);
    Counted::comparisons = 0;
    // For Counted{1} against Counted{2} the result is false with a count of 1, while a full and an
    // empty side give false with a count of 0.
    EXPECT_EQ(a == b, equal);
    EXPECT_EQ(Counted::comparisons, comparisons);
    // Start again from zero, so the calls made by != are not added to those of ==.
    Counted::comparisons = 0;
    EXPECT_EQ(a != b, !equal);
    EXPECT_EQ(Counted::comparisons, comparisons);
  }
}

TEST(Equality, IntegersAndStrings) {
  EXPECT_EQ(some<std::string>("a"), some<std::string>("a"));
  EXPECT_NE(some<std::int64_t>(7), some<std::int64_t>(6));
  EXPECT_NE(some<std::string>("a"), none<std::string>());
  EXPECT_EQ(none<std::int64_t>(), none<std::int64_t>());
  EXPECT_EQ(none<std::int64_t>(), Option<std::int64_t>{});
  EXPECT_EQ(some<std::string>(""), some(std::string()));
  // A held empty string is a value, so it differs from an empty option.
  EXPECT_NE(some<std::string>(""), none<std::string>());
}

// A reference type with an equality of its own, which emptiness tests must
// never call: they look at the pointer.
struct ContactData {
  std::string name;
};
using Contact = options::Ref<ContactData>;
int contactComparisons = 0;
// Found through ContactData, the template argument, which lives in this namespace. It dereferences
// both sides, so neither reference may be null.
bool operator==(const Contact& a, const Contact& b) {
  ++contactComparisons;
  return a->name == b->name;
}

TEST(Equality, PointerTestsNeverCallTheElementEquality) {
  contactComparisons = 0;
  const auto contact = options::makeRef<ContactData>();
  const auto p = some(contact);
  const auto copy = p;
  EXPECT_TRUE(p.isSome());
  EXPECT_FALSE(copy.isNone());
  // A null reference turns into an empty option. Asking the operator above would read a name
  // through that null pointer.
  EXPECT_TRUE(options::option(Contact{}).isNone());
  EXPECT_EQ(p.unsafeGet().get(), contact.get());
  EXPECT_EQ(p.get().get(), contact.get());
  EXPECT_EQ(contactComparisons, 0);

  // Two separate objects whose names are both empty: identity would give false, so true together
  // with a count of 1 shows that the operator above decided.
  const bool equal = p == some(options::makeRef<ContactData>());
  EXPECT_TRUE(equal) << "the element's own equality compares names";
  EXPECT_EQ(contactComparisons, 1);
}

}  // namespace
