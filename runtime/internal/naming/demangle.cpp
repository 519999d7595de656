#include "runtime/internal/naming/demangle.hpp"

#include <cxxabi.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace runtime {

namespace {

constexpr std::string_view anonymousNamespace = "(anonymous namespace)";
constexpr std::string_view lambdaStart = "{lambda(";
constexpr std::string_view lambdaCall = "::operator()";
constexpr std::string_view operatorWord = "operator";
constexpr std::string_view operatorSymbols = "+-*/%^&|~!=<>,";
// Longer spellings first, so " &&" is not read as " &".
constexpr std::array<std::string_view, 5> qualifiers{" const", " volatile", " &&", " &",
                                                     " noexcept"};

bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// Reads a demangled name left to right and writes the readable form.
class NameReader {
 public:
  NameReader(std::string_view name, FixedText& out) : text_(name), out_(out) {}

  void read() { readScope(true); }

 private:
  /// Reads to the end of the name (`top`), or past the '>' that closes the
  /// template arguments being read.
  void readScope(bool top) {
    while (pos_ < text_.size()) {
      if (readRewrittenPart()) continue;
      const char c = text_[pos_];
      if (c == '<') {
        out_.append("<");
        ++pos_;
        readScope(false);
      } else if (c == '>' && !top) {
        out_.append(">");
        ++pos_;
        return;
      } else if (c == '(') {
        readParentheses(top);
      } else if (c == ' ' && top) {
        if (startsWith(" [clone")) return;
        out_.clear();  // what came before was the return type
        ++pos_;
      } else {
        out_.append(text_.substr(pos_, 1));
        ++pos_;
      }
    }
  }

  /// Reads a part that is not copied as it stands; false when there is none.
  bool readRewrittenPart() {
    if (startsWith(anonymousNamespace)) {
      out_.append(anonymousNamespace);
      pos_ += anonymousNamespace.size();
    } else if (startsWith(lambdaStart)) {
      readLambda();
    } else if (atNumberedLambda()) {
      readNumberedLambda();
    } else if (atOperator()) {
      readOperator();
    } else if (startsWith("[abi:")) {
      pos_ = groupEnd('[', ']');
    } else {
      return false;
    }
    return true;
  }

  /// A parameter list is dropped, with its qualifiers, at the top and in the
  /// enclosing function of a local name; anything else (a function type in
  /// template arguments) stays.
  void readParentheses(bool top) {
    const std::size_t start = pos_;
    pos_ = groupEnd('(', ')');
    skipQualifiers();
    if (!top && !startsWith("::")) out_.append(text_.substr(start, pos_ - start));
  }

  void readLambda() {
    pos_ = groupEnd('{', '}');
    writeLambda();
  }

  /// Writes "{lambda}" and reads past the lambda's call operator, which the
  /// name stands for, where it follows.
  void writeLambda() {
    out_.append("{lambda}");
    if (!startsWith(lambdaCall)) return;
    pos_ += lambdaCall.size();
    if (startsWith("<")) pos_ = groupEnd('<', '>');
    if (startsWith("(")) pos_ = groupEnd('(', ')');
    skipQualifiers();
  }

  /// Clang's name of a lambda in a function that is not inline: "$_<n>".
  [[nodiscard]] bool atNumberedLambda() const {
    if (!startsWith("$_") || (pos_ > 0 && isIdentifierChar(text_[pos_ - 1]))) return false;
    return pos_ + 2 < text_.size() &&
           std::isdigit(static_cast<unsigned char>(text_[pos_ + 2])) != 0;
  }

  void readNumberedLambda() {
    pos_ += 2;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0)
      ++pos_;
    writeLambda();
  }

  [[nodiscard]] bool atOperator() const {
    if (!startsWith(operatorWord)) return false;
    if (pos_ > 0 && isIdentifierChar(text_[pos_ - 1])) return false;
    const std::size_t after = pos_ + operatorWord.size();
    return after < text_.size() && !isIdentifierChar(text_[after]);
  }

  void readOperator() {
    const std::size_t start = pos_;
    pos_ += operatorWord.size();
    if (startsWith("()") || startsWith("[]")) {
      pos_ += 2;
    } else if (startsWith(" ")) {  // new, delete, a conversion
      while (pos_ < text_.size() && text_[pos_] != '(') ++pos_;
    } else {
      while (pos_ < text_.size() && operatorSymbols.find(text_[pos_]) != std::string_view::npos) {
        ++pos_;
      }
    }
    out_.append(text_.substr(start, pos_ - start));
  }

  void skipQualifiers() {
    for (bool found = true; found;) {
      found = false;
      for (std::string_view qualifier : qualifiers) {
        const std::size_t after = pos_ + qualifier.size();
        if (startsWith(qualifier) && (after == text_.size() || !isIdentifierChar(text_[after]))) {
          pos_ = after;
          found = true;
          break;
        }
      }
    }
  }

  /// The position past the `close` that matches the `open` at the current
  /// position, or the end when it is not closed.
  [[nodiscard]] std::size_t groupEnd(char open, char close) const {
    int depth = 0;
    for (std::size_t i = pos_; i < text_.size(); ++i) {
      if (text_[i] == open) ++depth;
      if (text_[i] == close && --depth == 0) return i + 1;
    }
    return text_.size();
  }

  [[nodiscard]] bool startsWith(std::string_view prefix) const {
    return text_.substr(pos_).starts_with(prefix);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  FixedText& out_;
};

/// `symbol` without the suffixes that GCC gives the parts and clones of a
/// routine.
std::string_view withoutCloneSuffix(std::string_view symbol) {
  constexpr std::string_view suffixes[] = {".cold",       ".part.",     ".isra.",
                                           ".constprop.", ".lto_priv.", ".localalias"};
  std::size_t cut = symbol.size();
  for (const std::string_view suffix : suffixes) {
    const std::size_t at = symbol.find(suffix);
    if (at != std::string_view::npos && at > 0 && at < cut) cut = at;
  }
  return symbol.substr(0, cut);
}

}  // namespace

void writeRoutineName(FixedText& out, std::string_view demangled) noexcept {
  out.clear();
  NameReader(demangled, out).read();
}

std::string readableName(std::string_view symbol, std::string_view mainName) {
  if (symbol.empty()) return {};
  // `main`'s code that the compiler moved apart (main.cold) is main's.
  if (symbol == "main" || symbol.starts_with("main.")) return std::string(mainName);
  // A static initialiser, which the demangler would call "global
  // constructors keyed to" the symbol it is named after.
  if (symbol.starts_with("_GLOBAL__")) return std::string(symbol);
  // A part of a C routine that the compiler split off or cloned
  // (cmp_ints.cold, f.part.0): the routine's. Mangled names carry theirs
  // in the demangled form, which the reader drops.
  if (!symbol.starts_with("_Z")) symbol = withoutCloneSuffix(symbol);
  const std::string terminated(symbol);
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(terminated.c_str(), nullptr, nullptr, &status), &std::free);
  const std::string_view full =
      status == 0 && demangled ? std::string_view(demangled.get()) : symbol;
  std::string buffer(3 * full.size() + 16, '\0');  // "$_0" reads "{lambda}"
  FixedText name(buffer.data(), buffer.size());
  writeRoutineName(name, full);
  return std::string(name.view());
}

}  // namespace runtime
