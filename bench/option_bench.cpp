// Option at run time: three workloads, each written with `options::Option`,
// with `std::optional` and as hand-written code over a value and a flag.
//
//   option_bench <workload>[,<workload>...] <count> <seed> [<runs>]
//       prints each workload's result, one a line, and on stderr its wall
//       time, "<ns> ns" a line in the same order: the fastest of <runs> runs
//       (1 when not given), so that one interruption or the first touch of
//       the memory it writes does not count. Several workloads run in turns
//       (each once, then each again, each turn starting with the next one),
//       so that versions compared with each other share the process, its
//       input and the machine's load of the same moments.
//   option_bench sizes                       prints the sizes, one per line
//
// Each workload is an `extern "C"` function that is never inlined, so that
// callgrind can count the instructions of that function alone
// (--toggle-collect=<workload>). The input is made from the seed on the
// command line before the workload runs, and the result is printed, so the
// compiler can neither precompute nor drop the work.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The chains' last step, as each version writes it. The input element is
// written out in each workload: from a helper function, Clang compiles the
// chains of both versions differently.
constexpr auto ourLast = [](Int v) {
  return last(v) ? options::some(lastValue(v)) : options::none<Int>();
};
constexpr auto stdLast = [](Int v) {
  return last(v) ? std::optional<Int>(lastValue(v)) : std::nullopt;
};

// The chained style for std::optional, as a C++20 user would write it.
template <class T, class F>
std::optional<std::invoke_result_t<F, const T&>> transform(const std::optional<T>& o, F&& f) {
  if (o.has_value()) return std::invoke(std::forward<F>(f), *o);
  return std::nullopt;
}
template <class T, class F>
std::optional<T> filter(const std::optional<T>& o, F&& keep) {
  if (o.has_value() && std::invoke(std::forward<F>(keep), *o)) return o;
  return std::nullopt;
}
template <class T, class F>
std::invoke_result_t<F, const T&> andThen(const std::optional<T>& o, F&& f) {
  if (o.has_value()) return std::invoke(std::forward<F>(f), *o);
  return std::nullopt;
}

// The pointer and text workloads' inputs, made in main before a workload runs.
std::vector<const Int*> allPointers;   // every element's address
std::vector<const Int*> somePointers;  // null where the element is not present
constexpr std::size_t textLength = 32;
std::vector<std::string> texts;  // one text per textLength elements

inline const Int* next(const Int* p) {
  return p + 1;
}

[[noreturn, gnu::noinline, gnu::cold]] void nullPointer() {
  std::fputs("null pointer\n", stderr);
  std::abort();
}

// The quoted text as a hand-written switch: what addQuoted must not exceed.
void switchQuote(std::string& dest, std::string_view text) {
  constexpr std::string_view hexDigits = "0123456789ABCDEF";
  dest += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 7:
        dest += "\\a";
        break;
      case 8:
        dest += "\\b";
        break;
      case 9:
        dest += "\\t";
        break;
      case 10:
        dest += "\\n";
        break;
      case 11:
        dest += "\\v";
        break;
      case 12:
        dest += "\\f";
        break;
      case 13:
        dest += "\\c";
        break;
      case 27:
        dest += "\\e";
        break;
      case '"':
        dest += "\\\"";
        break;
      case '\'':
        dest += "\\'";
        break;
      case '\\':
        dest += "\\\\";
        break;
      default:
        if ((byte >= 32 && byte != 127)) {
          dest += c;
        } else {
          dest += "\\x";
          dest += hexDigits[byte >> 4];
          dest += hexDigits[byte & 0xF];
        }
    }
  }
  dest += '"';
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
    const options::Option<Int> r = o.map(step).filter(keep).flatMap(ourLast);
    if (r.isSome()) sum += r.get();
  }
  return sum;
}

// std::optional in the same chained style as ours, with the free functions
// a C++20 user writes for it (C++20's std::optional has no transform,
// filter or and_then).
__attribute__((noinline)) Int stdChain(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    const std::optional<Int> r = andThen(filter(transform(o, step), keep), stdLast);
    if (r.has_value()) sum += r.value();
  }
  return sum;
}

// std::optional with plain `if` statements between the steps.
__attribute__((noinline)) Int stdIfChain(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    std::optional<Int> mapped;
    if (o.has_value()) mapped = step(*o);
    std::optional<Int> kept;
    if (mapped.has_value() && keep(*mapped)) kept = mapped;
    std::optional<Int> r;
    if (kept.has_value() && last(*kept)) r = lastValue(*kept);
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

// Building into an array: an element for every input, full or empty, stored
// where the caller keeps it.

std::vector<options::Option<Int>> optionsOut;
std::vector<std::optional<Int>> stdOut;
struct Flagged {
  Int value;
  bool has;
};
std::vector<Flagged> rawOut;

__attribute__((noinline)) Int oursFill(const Int* xs, std::size_t n) {
  options::Option<Int>* out = optionsOut.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    out[i] = present(x) ? options::some(x) : options::none<Int>();
  }
  return out[n / 2].get(Int{-1});
}

__attribute__((noinline)) Int stdFill(const Int* xs, std::size_t n) {
  std::optional<Int>* out = stdOut.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    out[i] = present(x) ? std::optional<Int>(x) : std::nullopt;
  }
  return out[n / 2].value_or(Int{-1});
}

// The flag always, the value where there is one.
__attribute__((noinline)) Int rawFill(const Int* xs, std::size_t n) {
  Flagged* out = rawOut.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    out[i].has = present(x);
    out[i].value = x;
  }
  return out[n / 2].has ? out[n / 2].value : Int{-1};
}

// map -> flatMap -> get with a default, summed.

__attribute__((noinline)) Int oursMapGet(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const options::Option<Int> o = present(x) ? options::some(x) : options::none<Int>();
    sum += o.map(step).flatMap(ourLast).get(Int{0});
  }
  return sum;
}

__attribute__((noinline)) Int stdMapGet(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    sum += andThen(transform(o, step), stdLast).value_or(Int{0});
  }
  return sum;
}

__attribute__((noinline)) Int rawMapGet(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const Int v = step(x);
    sum += present(x) && last(v) ? lastValue(v) : 0;
  }
  return sum;
}

// map -> flatMap -> map, summed; and the same chain by the standard's
// names on the member API.

__attribute__((noinline)) Int oursMapFlatMapMap(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const options::Option<Int> o = present(x) ? options::some(x) : options::none<Int>();
    sum += o.map(step).flatMap(ourLast).map(step).get(Int{0});
  }
  return sum;
}

__attribute__((noinline)) Int oursMembers(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const options::Option<Int> o = present(x) ? options::Option<Int>(x) : std::nullopt;
    sum += o.transform(step)
               .and_then([](Int v) -> options::Option<Int> {
                 if (last(v)) return lastValue(v);
                 return std::nullopt;
               })
               .transform(step)
               .value_or(Int{0});
  }
  return sum;
}

__attribute__((noinline)) Int stdMapFlatMapMap(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    sum += transform(andThen(transform(o, step), stdLast), step).value_or(Int{0});
  }
  return sum;
}

// As a C++20 user writes it without helpers: a test before each step.
__attribute__((noinline)) Int stdIfMapFlatMapMap(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const std::optional<Int> o = present(x) ? std::optional<Int>(x) : std::nullopt;
    std::optional<Int> stepped;
    if (o.has_value()) stepped = step(*o);
    std::optional<Int> kept;
    if (stepped.has_value() && last(*stepped)) kept = lastValue(*stepped);
    std::optional<Int> result;
    if (kept.has_value()) result = step(*kept);
    sum += result.value_or(Int{0});
  }
  return sum;
}

__attribute__((noinline)) Int rawMapFlatMapMap(const Int* xs, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int x = xs[i];
    const Int v = step(x);
    sum += present(x) && last(v) ? step(lastValue(v)) : 0;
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

// `some` + `get` of a pointer: a full Option of every pointer, unwrapped.

__attribute__((noinline)) Int oursPointer(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += *options::some(allPointers[i]).get();
  return sum;
}

__attribute__((noinline)) Int stdPointer(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += *std::optional<const Int*>(allPointers[i]).value();
  return sum;
}

// The null test that `some` makes, and the load.
__attribute__((noinline)) Int rawPointer(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int* p = allPointers[i];
    if (p == nullptr) nullPointer();
    sum += *p;
  }
  return sum;
}

// The chain over pointers: map(next) -> filter(keep) -> flatMap(itself when
// last), about a third of the pointers null.

__attribute__((noinline)) Int oursPointerChain(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const options::Option<const Int*> r =
        options::option(somePointers[i])
            .map(next)
            .filter([](const Int* p) { return keep(*p); })
            .flatMap([](const Int* p) {
              return last(*p) ? options::some(p) : options::none<const Int*>();
            });
    if (r.isSome()) sum += *r.get();
  }
  return sum;
}

__attribute__((noinline)) Int stdPointerChain(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int* q = somePointers[i];
    const std::optional<const Int*> o = q != nullptr ? std::optional<const Int*>(q) : std::nullopt;
    const std::optional<const Int*> r = andThen(
        filter(transform(o, next), [](const Int* p) { return keep(*p); }),
        [](const Int* p) { return last(*p) ? std::optional<const Int*>(p) : std::nullopt; });
    if (r.has_value()) sum += *r.value();
  }
  return sum;
}

__attribute__((noinline)) Int rawPointerChain(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int* q = somePointers[i];
    if (q == nullptr) continue;
    const Int* p = next(q);
    if (!keep(*p) || !last(*p)) continue;
    sum += *p;
  }
  return sum;
}

// Quoted text of strings of 32 bytes; per element is per byte.

__attribute__((noinline)) Int oursQuote(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  std::string dest;
  for (std::size_t i = 0; i < n / textLength; ++i) {
    dest.clear();
    options::addQuoted(dest, texts[i]);
    sum += static_cast<Int>(dest.size()) + dest[dest.size() / 2];
  }
  return sum;
}

__attribute__((noinline)) Int rawQuote(const Int* /*xs*/, std::size_t n) {
  Int sum = 0;
  std::string dest;
  for (std::size_t i = 0; i < n / textLength; ++i) {
    dest.clear();
    switchQuote(dest, texts[i]);
    sum += static_cast<Int>(dest.size()) + dest[dest.size() / 2];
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
    {"oursBuild", oursBuild},
    {"stdBuild", stdBuild},
    {"rawBuild", rawBuild},
    {"oursChain", oursChain},
    {"stdChain", stdChain},
    {"rawChain", rawChain},
    {"stdIfChain", stdIfChain},
    {"oursFill", oursFill},
    {"stdFill", stdFill},
    {"rawFill", rawFill},
    {"oursMapGet", oursMapGet},
    {"stdMapGet", stdMapGet},
    {"rawMapGet", rawMapGet},
    {"oursMapFlatMapMap", oursMapFlatMapMap},
    {"oursMembers", oursMembers},
    {"stdMapFlatMapMap", stdMapFlatMapMap},
    {"stdIfMapFlatMapMap", stdIfMapFlatMapMap},
    {"rawMapFlatMapMap", rawMapFlatMapMap},
    {"oursEqual", oursEqual},
    {"stdEqual", stdEqual},
    {"rawEqual", rawEqual},
    {"oursPointer", oursPointer},
    {"stdPointer", stdPointer},
    {"rawPointer", rawPointer},
    {"oursPointerChain", oursPointerChain},
    {"stdPointerChain", stdPointerChain},
    {"rawPointerChain", rawPointerChain},
    {"oursQuote", oursQuote},
    {"rawQuote", rawQuote},
};

// Mostly printable ASCII, with escaped bytes, control bytes and UTF-8
// bytes mixed in, as a program's texts have them.
char textByte(Int x) {
  constexpr std::string_view specials = "\"'\\\n\t\r\x1B\x7F\x01\xC3\xA9";
  if (x % 8 == 0) return specials[static_cast<std::size_t>(x / 8) % specials.size()];
  return static_cast<char>(' ' + 1 + x % 94);
}

void makePointersAndTexts(const std::vector<Int>& xs, std::size_t n) {
  allPointers.resize(n);
  somePointers.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    allPointers[i] = &xs[i];
    somePointers[i] = present(xs[i]) ? &xs[i] : nullptr;
  }
  texts.resize(n / textLength);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < textLength; ++j) texts[i] += textByte(xs[i * textLength + j]);
  }
}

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

// The workloads named in a comma-separated list, or an empty list when one
// of the names is unknown.
std::vector<const Workload*> findWorkloads(std::string_view list) {
  std::vector<const Workload*> found;
  if (list.empty()) std::fputs("no workload named\n", stderr);
  while (!list.empty()) {
    const std::string_view name = list.substr(0, list.find(','));
    list.remove_prefix(std::min(list.size(), name.size() + 1));
    const auto* w = std::find_if(std::begin(workloads), std::end(workloads),
                                 [name](const Workload& each) { return each.name == name; });
    if (w == std::end(workloads)) {
      std::fprintf(stderr, "unknown workload %.*s\n", static_cast<int>(name.size()), name.data());
      return {};
    }
    found.push_back(w);
  }
  return found;
}

// A workload's result and its fastest run, in ns.
struct Timed {
  Int result = 0;
  long long best = -1;
};

// The fastest of `runs` runs of each workload: the workloads in turns, each
// turn begun by the next one, so that none always runs first (after the
// input is made) or after the same other one.
std::vector<Timed> fastestInTurns(const std::vector<const Workload*>& chosen,
                                  const std::vector<Int>& xs, std::size_t n, long runs) {
  std::vector<Timed> timed(chosen.size());
  for (long turn = 0; turn < runs; ++turn) {
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(turn)) % chosen.size();
      const auto start = std::chrono::steady_clock::now();
      timed[i].result = chosen[i]->run(xs.data(), n);
      const auto stop = std::chrono::steady_clock::now();
      const long long ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
      if (timed[i].best < 0 || ns < timed[i].best) timed[i].best = ns;
    }
  }
  return timed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sizes") == 0) return printSizes();
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <workload>[,<workload>...] <count> <seed> [<runs>] | sizes\n",
                 argv[0]);
    return 2;
  }
  const std::vector<const Workload*> chosen = findWorkloads(argv[1]);
  if (chosen.empty()) return 2;
  const auto n = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  auto state = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 10));
  const long runs = argc == 5 ? std::max(1L, std::strtol(argv[4], nullptr, 10)) : 1;
  // A linear congruential sequence: cheap, and the same for every version.
  // One element more than the count, for the pointer chain's `next`.
  std::vector<Int> xs(n + 1);
  for (Int& x : xs) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<Int>(state >> 33);
  }
  makePointersAndTexts(xs, n);
  // Only the arrays that the chosen workloads fill: every version gets its
  // memory from the same place.
  for (const Workload* w : chosen) {
    if (w->name == "oursFill") optionsOut.resize(n);
    if (w->name == "stdFill") stdOut.resize(n);
    if (w->name == "rawFill") rawOut.resize(n);
  }
  // The workloads' own wall times, without making the input.
  const std::vector<Timed> timed = fastestInTurns(chosen, xs, n, runs);
  for (const Timed& t : timed) std::printf("%lld\n", static_cast<long long>(t.result));
  for (const Timed& t : timed) std::fprintf(stderr, "%lld ns\n", t.best);
  return 0;
}
