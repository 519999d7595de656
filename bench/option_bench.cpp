// Option at run time: three workloads, each written with `options::Option`,
// with `std::optional` and as hand-written code over a value and a flag.
//
//   option_bench <workload> <count> <seed>   prints the workload's result,
//                                            and its wall time on stderr
//   option_bench sizes                       prints the sizes, one per line
//
// Each workload is an `extern "C"` function that is never inlined, so that
// callgrind can count the instructions of that function alone
// (--toggle-collect=<workload>). The input is made from the seed on the
// command line before the workload runs, and the result is printed, so the
// compiler can neither precompute nor drop the work.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "optional/options.hpp"

using Int = std::int64_t;

namespace {

// Whether element `x` is present: about two thirds of them are, in an order
// that the branch predictor cannot learn completely.
inline bool present(Int x) {
  return x % 3 != 0;
}

// The steps of the transformation chain, shared by the three versions.
inline Int step(Int x) {
  return x * 3 + 1;
}
inline bool keep(Int x) {
  return (x & 4) == 0;
}
inline bool last(Int x) {
  return x % 5 != 0;
}
inline Int lastValue(Int x) {
  return x / 5;
}

}  // namespace

extern "C" {

// Build-and-query: some/none from the input, then isSome and get.

__attribute__((noinline)) Int oursBuild(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const options::Option<Int> o = present(x) ? options::some(x) : options::none<Int>();
    if (o.isSome()) sum += o.get();
  }
  return sum;
}

__attribute__((noinline)) Int stdBuild(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    // `value()` checks like our `get`.
    if (o.has_value()) sum += o.value();
  }
  return sum;
}

__attribute__((noinline)) Int rawBuild(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const bool has = present(x);
    const Int val = has ? x : 0;
    if (has) sum += val;
  }
  return sum;
}

// The chain: map(step) -> filter(keep) -> flatMap(lastValue when last).

__attribute__((noinline)) Int oursChain(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const options::Option<Int> o = present(x) ? options::some(x) : options::none<Int>();
    const options::Option<Int> r = o.map(step).filter(keep).flatMap(
        [](Int v) { return last(v) ? options::some(lastValue(v)) : options::none<Int>(); });
    if (r.isSome()) sum += r.get();
  }
  return sum;
}

__attribute__((noinline)) Int stdChain(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    const auto lastStep = [](Int v) {
      return last(v) ? std::optional<Int>(lastValue(v)) : std::nullopt;
    };
#if defined(__cpp_lib_optional) && __cpp_lib_optional >= 202110L
    // std::optional has no filter; and_then stands in for it.
    const std::optional<Int> r =
        o.transform(step)
            .and_then([](Int v) { return keep(v) ? std::optional<Int>(v) : std::nullopt; })
            .and_then(lastStep);
#else
    std::optional<Int> mapped;
    if (o.has_value()) mapped = step(*o);
    std::optional<Int> kept;
    if (mapped.has_value() && keep(*mapped)) kept = mapped;
    std::optional<Int> r;
    if (kept.has_value()) r = lastStep(*kept);
#endif
    if (r.has_value()) sum += r.value();
  }
  return sum;
}

__attribute__((noinline)) Int rawChain(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    if (!present(x)) continue;
    const Int v = step(x);
    if (!keep(v) || !last(v)) continue;
    sum += lastValue(v);
  }
  return sum;
}

// Equality of neighbours, plus get with a default.

__attribute__((noinline)) Int oursEqual(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Int x = xs[i];
    const Int y = xs[i + 1];
    const options::Option<Int> a = present(x) ? options::some(x % 4) : options::none<Int>();
    const options::Option<Int> b = present(y) ? options::some(y % 4) : options::none<Int>();
    if (a == b) ++sum;
    sum += a.get(Int{-1});
  }
  return sum;
}

__attribute__((noinline)) Int stdEqual(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Int x = xs[i];
    const Int y = xs[i + 1];
    const std::optional<Int> a = present(x) ? std::optional<Int>(x % 4) : std::nullopt;
    const std::optional<Int> b = present(y) ? std::optional<Int>(y % 4) : std::nullopt;
    if (a == b) ++sum;
    sum += a.value_or(Int{-1});
  }
  return sum;
}

__attribute__((noinline)) Int rawEqual(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Int x = xs[i];
    const Int y = xs[i + 1];
    const bool ha = present(x);
    const bool hb = present(y);
    const Int va = ha ? x % 4 : 0;
    const Int vb = hb ? y % 4 : 0;
    if (ha == hb && (!ha || va == vb)) ++sum;
    sum += ha ? va : Int{-1};
  }
  return sum;
}

}  // extern "C"

namespace {

struct Workload {
  std::string_view name;
  Int (*run)(const Int*, std::size_t);
};

constexpr Workload workloads[] = {
    {"oursBuild", oursBuild}, {"stdBuild", stdBuild}, {"rawBuild", rawBuild},
    {"oursChain", oursChain}, {"stdChain", stdChain}, {"rawChain", rawChain},
    {"oursEqual", oursEqual}, {"stdEqual", stdEqual}, {"rawEqual", rawEqual},
};

int printSizes() {
  using Fn = Int (*)(Int);
  std::printf("Option<int*>,%zu,%zu\n", sizeof(options::Option<int*>), sizeof(std::optional<int*>));
  std::printf("Option<Int(*)(Int)>,%zu,%zu\n", sizeof(options::Option<Fn>),
              sizeof(std::optional<Fn>));
  std::printf("Option<Ref<Int>>,%zu,%zu\n", sizeof(options::Option<options::Ref<Int>>),
              sizeof(std::optional<options::Ref<Int>>));
  std::printf("Option<Int>,%zu,%zu\n", sizeof(options::Option<Int>), sizeof(std::optional<Int>));
  std::printf("int*,%zu,%zu\n", sizeof(int*), sizeof(int*));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sizes") == 0) return printSizes();
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <workload> <count> <seed> | sizes\n", argv[0]);
    return 2;
  }
  const std::string_view wanted = argv[1];
  const auto n = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  auto state = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  // A linear congruential sequence: cheap, and the same for every version.
  std::vector<Int> xs(n);
  for (Int& x : xs) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<Int>(state >> 33);
  }
  for (const Workload& w : workloads) {
    if (w.name == wanted) {
      // The workload's own wall time, without making the input.
      const auto start = std::chrono::steady_clock::now();
      const Int result = w.run(xs.data(), xs.size());
      const auto stop = std::chrono::steady_clock::now();
      std::printf("%lld\n", static_cast<long long>(result));
      std::fprintf(stderr, "%lld ns\n",
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()));
      return 0;
    }
  }
  std::fprintf(stderr, "unknown workload %s\n", argv[1]);
  return 2;
}
