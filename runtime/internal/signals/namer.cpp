#include "runtime/internal/signals/namer.hpp"

#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cmdline.hpp"
#include "runtime/internal/naming/symbolizer.hpp"
#include "runtime/trace.hpp"

extern char** environ;

namespace runtime::detail {

namespace {

// ---- The signal handler's side: nothing here allocates or takes a lock.

/// How long the handler waits for the namer.
constexpr long namerTimeoutMs = 5000;

/// One mapping of a module, from /proc/self/maps.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string_view path;
  /// The mapping that holds the module's start, whose address fixes its bias.
  std::size_t first = 0;
  std::uintptr_t bias = 0;
  bool used = false;
};

char mapsText[256 * 1024];
Mapping mappings[4096];
std::size_t mappingCount = 0;

std::uintptr_t parseHex(std::string_view& text) {
  std::uintptr_t value = 0;
  while (!text.empty()) {
    const char c = text.front();
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uintptr_t>(digit);
    text.remove_prefix(1);
  }
  return value;
}

std::string_view nextField(std::string_view& line) {
  while (line.starts_with(' ')) line.remove_prefix(1);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

/// The load bias of the module whose ELF header is mapped at `start`.
std::uintptr_t biasOf(std::uintptr_t start) {
  // The module's headers, as the loader mapped them.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(start);
  if (std::string_view(reinterpret_cast<const char*>(header->e_ident), 4) != ELFMAG) return start;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(start + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD) {
      return start - (segments[i].p_vaddr & ~static_cast<std::uintptr_t>(0xfff));
    }
  }
  return start;
}

void readMappings() {
  mappingCount = 0;
  const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  std::size_t size = 0;
  for (ssize_t got = 1; got > 0 && size < sizeof mapsText; size += static_cast<std::size_t>(got)) {
    got = read(file, mapsText + size, sizeof mapsText - size);
    if (got < 0) got = 0;
  }
  close(file);
  std::string_view text(mapsText, size);
  while (!text.empty() && mappingCount < std::size(mappings)) {
    std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    Mapping mapping;
    mapping.start = parseHex(line);
    line.remove_prefix(1);
    mapping.end = parseHex(line);
    const std::string_view perms = nextField(line);
    std::string_view offsetText = nextField(line);
    const std::uintptr_t offset = parseHex(offsetText);
    nextField(line);  // device
    nextField(line);  // inode
    while (line.starts_with(' ')) line.remove_prefix(1);
    if (!line.starts_with('/')) continue;
    mapping.path = line;
    mapping.first = mappingCount;
    if (offset != 0 && mappingCount > 0 && mappings[mappingCount - 1].path == line) {
      mapping.first = mappings[mappingCount - 1].first;
    }
    const Mapping& first = mapping.first == mappingCount ? mapping : mappings[mapping.first];
    mapping.bias = first.bias;
    if (mapping.first == mappingCount) {
      mapping.bias = perms.starts_with('r') ? biasOf(mapping.start) : mapping.start;
    }
    mappings[mappingCount++] = mapping;
  }
}

/// The mapping that holds `address`; null when none does.
Mapping* mappingOf(std::uintptr_t address) {
  for (std::size_t i = 0; i < mappingCount; ++i) {
    if (address >= mappings[i].start && address < mappings[i].end) return &mappings[i];
  }
  return nullptr;
}

void appendHex(FixedText& text, std::uintptr_t value) {
  char digits[2 + 2 * sizeof value];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  digits[--at] = 'x';
  digits[--at] = '0';
  text.append(std::string_view(digits + at, sizeof digits - at));
}

/// Calls `each(address)` for every address of `raw`, in order.
template <class Each>
void forEachAddress(const RawTraceView& raw, Each&& each) {
  for (std::size_t i = 0; i < raw.chainCount(); ++i) {
    each(raw.routine(i));
    each(raw.position(i));
  }
  for (const std::uintptr_t address : raw.inner()) each(address);
  for (const std::uintptr_t address : raw.outer()) each(address);
}

char requestBuffer[512 * 1024];

/// The namer's input: the modules, the header, then one line per address:
///   p <the program's name>
///   m <module> <path>
///   h <chain count> <inner count> <outer count> <stack total>
///   a <module> <offset>     (module -1: not in any module; offset absolute)
std::string_view writeRequest(const RawTraceView& raw) {
  readMappings();
  forEachAddress(raw, [](std::uintptr_t address) {
    if (Mapping* mapping = mappingOf(address)) mappings[mapping->first].used = true;
  });
  FixedText request(requestBuffer, sizeof requestBuffer);
  // The name that `main` shows, which the namer's own start never sets.
  request.append("p ");
  request.append(std::string_view(programName.data(), programName.size()));
  request.append("\n");
  for (std::size_t i = 0; i < mappingCount; ++i) {
    if (!mappings[i].used) continue;
    request.append("m ");
    appendDecimal(request, static_cast<std::int64_t>(i));
    request.append(" ");
    request.append(mappings[i].path);
    request.append("\n");
  }
  request.append("h");
  for (const std::size_t count :
       {raw.chainCount(), raw.inner().size(), raw.outer().size(), raw.total()}) {
    request.append(" ");
    appendDecimal(request, static_cast<std::int64_t>(count));
  }
  request.append("\n");
  forEachAddress(raw, [&](std::uintptr_t address) {
    const Mapping* mapping = mappingOf(address);
    request.append("a ");
    appendDecimal(request, mapping != nullptr ? static_cast<std::int64_t>(mapping->first) : -1);
    request.append(" ");
    appendHex(request, mapping != nullptr ? address - mapping->bias : address);
    request.append("\n");
  });
  return request.view();
}

long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

char programPath[PATH_MAX];
char namerSetting[] = "OPTIONS_TRACE_NAMER=1";
char* namerEnvironment[1024];

/// The path of the program's own file; false when it is gone.
bool findProgram() {
  const ssize_t length = readlink("/proc/self/exe", programPath, sizeof programPath - 1);
  if (length <= 0) return false;
  programPath[length] = '\0';
  return !std::string_view(programPath, static_cast<std::size_t>(length)).ends_with(" (deleted)");
}

void buildEnvironment() {
  std::size_t count = 0;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (count + 2 >= std::size(namerEnvironment)) break;
    if (std::string_view(*entry).starts_with("OPTIONS_TRACE_NAMER=")) continue;
    namerEnvironment[count++] = *entry;
  }
  namerEnvironment[count++] = namerSetting;
  namerEnvironment[count] = nullptr;
}

pid_t startNamer(int input, int output) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  const pid_t child = _Fork();
#else
  const pid_t child = vfork();
#endif
  if (child != 0) return child;
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDERR_FILENO);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* arguments[] = {programPath, nullptr};
  execve(programPath, arguments, namerEnvironment);
  _exit(127);
}

/// Whether the namer's answer is a whole trace: anything else written to its
/// output (a library's start, say) must not pass for one.
bool isTrace(std::string_view answer) {
  return (answer.starts_with("Traceback (most recent call last)\n") ||
          answer == "No stack traceback available\n") &&
         answer.ends_with('\n');
}

/// Feeds `request` to the namer and reads its answer into `answer` until it
/// ends or the time is up; true when the namer ended well.
bool talkToNamer(pid_t child, int toChild, int fromChild, std::string_view request,
                 FixedText& answer) {
  const std::size_t answerStart = answer.size();
  const long deadline = nowMs() + namerTimeoutMs;
  fcntl(toChild, F_SETFL, O_NONBLOCK);
  bool ended = false;
  for (long left = namerTimeoutMs; !ended && left > 0; left = deadline - nowMs()) {
    pollfd ends[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
    const int waiting = toChild >= 0 ? 2 : 1;
    // `left` is positive: a negative timeout would wait for ever.
    if (poll(ends, waiting, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if (toChild >= 0 && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t written = write(toChild, request.data(), request.size());
      if (written > 0) request.remove_prefix(static_cast<std::size_t>(written));
      if (written < 0 && errno != EAGAIN && errno != EINTR) request = {};
      if (request.empty()) {
        close(toChild);
        toChild = -1;
      }
    }
    if ((ends[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char chunk[4096];
      const ssize_t got = read(fromChild, chunk, sizeof chunk);
      if (got > 0) answer.append(std::string_view(chunk, static_cast<std::size_t>(got)));
      ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
    }
  }
  if (toChild >= 0) close(toChild);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && nowMs() < deadline) {
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  // Reaped already when the program ignores SIGCHLD: its answer tells.
  const bool exitedWell =
      done < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ended && exitedWell && isTrace(answer.view().substr(answerStart));
}

// ---- The namer's side: a fresh process, ordinary code.

/// The load bias of each module of this process, by its real path.
std::vector<std::pair<std::string, std::uintptr_t>> ownBiases() {
  std::vector<std::pair<std::string, std::uintptr_t>> biases;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& list = *static_cast<std::vector<std::pair<std::string, std::uintptr_t>>*>(data);
        const char* name = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0'
                               ? info->dlpi_name
                               : "/proc/self/exe";
        char real[PATH_MAX];
        if (realpath(name, real) != nullptr) list.emplace_back(real, info->dlpi_addr);
        return 0;
      },
      &biases);
  return biases;
}

/// The raw trace of a request, moved into this process's addresses.
std::vector<std::uintptr_t> readRequest(std::string_view text) {
  const auto biases = ownBiases();
  std::vector<std::pair<long, std::uintptr_t>> modules;  // request's number, bias here
  std::vector<std::uintptr_t> words;
  while (!text.empty()) {
    std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (line.size() < 2) continue;
    const char kind = line[0];
    line.remove_prefix(2);
    if (kind == 'p') {
      nameMainAs(line);
    } else if (kind == 'm') {
      const std::string_view number = nextField(line);
      line.remove_prefix(std::min<std::size_t>(1, line.size()));
      for (const auto& [path, bias] : biases) {
        if (path == line)
          modules.emplace_back(std::strtol(std::string(number).c_str(), nullptr, 10), bias);
      }
    } else if (kind == 'h') {
      for (int i = 0; i < 4; ++i) {
        words.push_back(std::strtoull(std::string(nextField(line)).c_str(), nullptr, 10));
      }
    } else if (kind == 'a') {
      const long module = std::strtol(std::string(nextField(line)).c_str(), nullptr, 10);
      std::string_view offsetText = nextField(line);
      offsetText.remove_prefix(std::min<std::size_t>(2, offsetText.size()));  // "0x"
      std::uintptr_t address = parseHex(offsetText);
      bool found = module < 0;
      for (const auto& [number, bias] : modules) {
        if (number == module) {
          address += bias;
          found = true;
        }
      }
      words.push_back(found ? address : 0);
    }
  }
  return words;
}

}  // namespace

void writeAll(int descriptor, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool appendNamedInFreshProcess(const RawTraceView& raw, FixedText& report) noexcept {
  if (!findProgram()) return false;
  const std::string_view request = writeRequest(raw);
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return false;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return false;
  }
  buildEnvironment();
  const pid_t child = startNamer(toChild[0], fromChild[1]);
  close(toChild[0]);
  close(fromChild[1]);
  if (child < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return false;
  }
  const std::size_t before = report.size();
  const bool named = talkToNamer(child, toChild[1], fromChild[0], request, report);
  close(fromChild[0]);
  if (!named) report.truncate(before);
  return named;
}

void appendModuleOffsets(const RawTraceView& raw, FixedText& report) noexcept {
  readMappings();
  const std::size_t total = raw.total();
  const auto inner = raw.inner();
  const auto outer = raw.outer();
  static char offsetBuffer[2 + 2 * sizeof(std::uintptr_t)];
  appendCurrentTrace(report, total, [&](std::size_t i) -> TraceLine {
    const std::size_t inward = total - 1 - i;  // 0 is the innermost frame
    std::uintptr_t address = 0;
    if (inward < inner.size()) {
      address = inner[inward];
    } else if (inward >= total - outer.size()) {
      address = outer[inward - (total - outer.size())];
    } else {
      return {"?", 0, {}};
    }
    const Mapping* mapping = mappingOf(address);
    FixedText offset(offsetBuffer, sizeof offsetBuffer);
    appendHex(offset, mapping != nullptr ? address - mapping->bias : address);
    return {offset.view(), 0, mapping != nullptr ? mapping->path : std::string_view("?")};
  });
}

void runNamerIfAsked() noexcept {
  if (std::getenv(namerVariable) == nullptr) return;
  try {
    std::string request;
    char chunk[4096];
    for (ssize_t got = 0; (got = read(STDIN_FILENO, chunk, sizeof chunk)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) _exit(2);
      request.append(chunk, static_cast<std::size_t>(got));
    }
    const std::vector<std::uintptr_t> words = readRequest(request);
    const RawTraceView raw(words);
    if (!raw.valid()) _exit(3);
    const NamedTrace named = nameTrace(raw);
    std::string text;
    appendCurrentTrace(text, named.count(), [&](std::size_t i) { return named.lineAt(i); });
    writeAll(STDOUT_FILENO, text);
    _exit(0);
  } catch (...) {
    _exit(4);
  }
}

}  // namespace runtime::detail
