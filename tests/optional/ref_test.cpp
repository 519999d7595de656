// The shared reference: sharing, release with the last reference, identity.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "optional/options.hpp"

namespace {

using options::makeRef;
using options::Ref;

// Counts its destructions, so a leak or a double release shows.
struct Tracked {
  // Keeps the address of the caller's counter, which must therefore outlive the object.
  explicit Tracked(int& destroyed) : destroyed(&destroyed) {}
  // Without copies, one makeRef stands for exactly one object, and the expected number of
  // destructions is 1.
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { ++*destroyed; }
  int* destroyed;
};

struct Card {
  std::string name;
  std::int64_t number = 0;
};

TEST(Ref, CopiesShareTheObject) {
  const auto first = makeRef<std::int64_t>(5);
  const auto second = first;
  *second = 6;
  EXPECT_EQ(*first, 6);
  // The two named references are the only owners; the write through one is read through the other.
  EXPECT_EQ(first.useCount(), 2U);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, makeRef<std::int64_t>(6)) << "equality is identity";
}

TEST(Ref, LastReferenceReleasesTheObject) {
  int destroyed = 0;
  {
    auto owner = makeRef<Tracked>(destroyed);
    {
      const auto copy = owner;
      const auto heldTwice = options::some(copy);
      const auto heldCopy = heldTwice;
      // The four owners are owner, copy, and one reference inside each of the two options, since
      // copying an option copies its reference.
      EXPECT_EQ(owner.useCount(), 4U);
    }
    EXPECT_EQ(destroyed, 0);
    // The alias names the same variable. At this point the count is back to 1, so an assignment
    // that released the old object before taking the new one would destroy it.
    const auto& sameRef = owner;
    owner = sameRef;  // self-assignment keeps the object
    auto moved = std::move(owner);
    // A move hands the reference over: the source becomes null and the count stays 1 instead of
    // rising to 2.
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(moved.useCount(), 1U);
    EXPECT_EQ(destroyed, 0);
    moved = nullptr;
    EXPECT_EQ(destroyed, 1);
  }
  // Both references were null when the block ended, so leaving it must not release the object a
  // second time.
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, NullReferences) {
  const Ref<std::int64_t> valueInitialised{};
  const Ref<std::int64_t> fromNull = nullptr;
  EXPECT_EQ(valueInitialised, nullptr);
  // Two null references are equal, whichever way they were made.
  EXPECT_EQ(fromNull, valueInitialised);
  EXPECT_FALSE(valueInitialised);
  EXPECT_EQ(valueInitialised.get(), nullptr);
  EXPECT_EQ(valueInitialised.useCount(), 0U);
  EXPECT_NE(makeRef<std::int64_t>(1), nullptr);
}

TEST(Ref, BuildsAggregatesFromTheirFields) {
  const auto card = makeRef<Card>("Ann", 7);
  EXPECT_EQ(card->name, "Ann");
  EXPECT_EQ(card->number, 7);
  // With parentheses, (3, 'x') means three copies of x. Braces would prefer the string's
  // initializer list constructor.
  EXPECT_EQ(makeRef<std::string>(3, 'x')->size(), 3U) << "constructors take the parentheses";
}

// The handle is one pointer wide, so the count has to be stored outside it.
static_assert(sizeof(Ref<Card>) == sizeof(Card*));
// Worked out at compile time: 5 + 1 read through the second reference is 6, plus a count of 2
// gives 8. A constant evaluation also rejects an allocation that is still held at its end, so the
// release is tested too.
static_assert([] {
  auto first = makeRef<int>(5);
  const auto second = first;
  *first += 1;
  return *second + static_cast<int>(second.useCount());
}() == 8);

}  // namespace
