// Context for the failures of a scope, and warnings:
//
//   INFO("row ", row, " of ", name);  // a line shown with every failure until the scope ends
//   CAPTURE(row, name);               // "row is 3", "name is tea": one line a name
//   WARN("cache cold, ", misses, " misses");  // shown now, fails nothing
//
// The pieces are joined as written, each as a failed check's line shows a
// value. They are turned into text only when a failure shows them: a named
// value is read then (so it shows its value at the failure), a temporary is
// kept by the scope. A passing check costs nothing more inside a scope.
#pragma once

#include "harness/basics/traits.hpp"
#include "harness/condition_text.hpp"
#include "harness/decomposer.hpp"
#include "harness/macro_names.hpp"
#include "harness/value_text.hpp"
#include "runtime/source_location.hpp"

namespace unittest::detail {

/// Pieces of text that are written only when they are shown.
struct Written {
  using Write = void (*)(const Written& self, ValueText& out);
  Write write;
};

/// One live scope of context, in this thread's chain of them, innermost first.
struct ScopedContext : Written {
  explicit ScopedContext(Write write, const char* captured) noexcept;
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
  ~ScopedContext();

  ScopedContext* outer;
  /// For CAPTURE: the names as written, joined by commas; else null.
  const char* names;
};

/// The pieces of one scope or warning: references to named values, copies
/// of temporaries. (No <tuple> in a file of tests.)
template <class... Pieces>
struct PieceList {
  template <class F>
  void each(F&& /*f*/) const {}
};

template <class Head, class... Tail>
struct PieceList<Head, Tail...> {
  using Held = Conditional<isLvalueReference<Head>, Head, RemoveCvref<Head>>;
  Held head;
  PieceList<Tail...> tail;

  template <class H, class... T>
  explicit PieceList(H&& first, T&&... rest)
      : head(static_cast<H&&>(first)), tail(static_cast<T&&>(rest)...) {}

  template <class F>
  void each(F&& f) const {
    f(head);
    tail.each(f);
  }
};

template <class List>
void writeJoined(const List& pieces, ValueText& out) {
  pieces.each([&](const auto& piece) { writeValue(out, piece); });
}

/// Each value on a line of its own, a null byte between them, for CAPTURE.
template <class List>
void writeEachLine(const List& pieces, ValueText& out) {
  bool first = true;
  pieces.each([&](const auto& piece) {
    if (!first) appendChar(out, '\0');
    first = false;
    writeValue(out, piece);
  });
}

template <class List, bool eachLine>
void writePieces(const List& pieces, ValueText& out) {
  if constexpr (eachLine) {
    writeEachLine(pieces, out);
  } else {
    writeJoined(pieces, out);
  }
}

template <class List, bool eachLine>
struct ScopedPieces : ScopedContext {
  List pieces;

  template <class... Pieces>
  explicit ScopedPieces(const char* captured, Pieces&&... given)
      : ScopedContext(&writeThem, captured), pieces(static_cast<Pieces&&>(given)...) {}

  static void writeThem(const Written& self, ValueText& out) {
    writePieces<List, eachLine>(static_cast<const ScopedPieces&>(self).pieces, out);
  }
};

template <bool eachLine, class... Pieces>
ScopedPieces<PieceList<Pieces&&...>, eachLine> scoped(const char* names, Pieces&&... pieces) {
  return ScopedPieces<PieceList<Pieces&&...>, eachLine>(names, static_cast<Pieces&&>(pieces)...);
}

template <class List>
struct WrittenPieces : Written {
  List pieces;

  static void writeThem(const Written& self, ValueText& out) {
    writePieces<List, false>(static_cast<const WrittenPieces&>(self).pieces, out);
  }
};

/// Reports a warning: its position and text, with the context in scope.
void warn(const char* file, Place place, const Written& text);

template <class... Pieces>
void warnWith(const char* file, Place place, Pieces&&... pieces) {
  using List = PieceList<Pieces&&...>;
  const WrittenPieces<List> text{{&WrittenPieces<List>::writeThem},
                                 List(static_cast<Pieces&&>(pieces)...)};
  warn(file, place, text);
}

}  // namespace unittest::detail

/// A line of context for every failure until the end of the scope.
#define UNITTEST_INFO(...)                          \
  const auto UNITTEST_DETAIL_UNIQUE(unittestInfo) = \
      ::unittest::detail::scoped<false>(nullptr, __VA_ARGS__)
/// A line "name is value" for each named value, until the end of the scope.
#define UNITTEST_CAPTURE(...)                          \
  const auto UNITTEST_DETAIL_UNIQUE(unittestCapture) = \
      ::unittest::detail::scoped<true>(#__VA_ARGS__, __VA_ARGS__)
/// Shows a line now, with the context in scope; fails nothing.
#define UNITTEST_WARN(...)                                                                        \
  ::unittest::detail::warnWith(::unittest::detail::fileOf(::runtime::SourceLocation::current()),  \
                               ::unittest::detail::placeOf(::runtime::SourceLocation::current()), \
                               __VA_ARGS__)

#ifndef UNITTEST_NO_SHORT_MACROS
#define INFO(...) UNITTEST_INFO(__VA_ARGS__)
#define CAPTURE(...) UNITTEST_CAPTURE(__VA_ARGS__)
#define WARN(...) UNITTEST_WARN(__VA_ARGS__)
#endif
