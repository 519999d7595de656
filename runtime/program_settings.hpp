// What the build of a test program tells the runtime: where its sources
// are, so that traces name its files relative to them, and the call depth
// limit of its debug build. The harness's usage requirements define the
// macros below on the program's target; the file that starts the runtime
// includes this header (through runtime/runtime.hpp, which
// harness/program.hpp includes), which records them as constant data
// in the program itself, where the runtime finds them from the first call
// on, also in the process that names a fatal signal's trace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The runtime's archive holds the defaults (program_defaults.cpp), linked
// only where a program records nothing of its own; the records are weak, so
// that a program whose several files include this header keeps one.
extern "C" {
extern const char options_source_root[];
extern const char options_headers_root[];
extern const std::size_t options_call_depth_limit;
}

#if defined(OPTIONS_TRACE_SOURCE_ROOT)
extern "C" [[gnu::weak]] const char options_source_root[] = OPTIONS_TRACE_SOURCE_ROOT;
#endif
#if defined(OPTIONS_TRACE_HEADERS_ROOT)
extern "C" [[gnu::weak]] const char options_headers_root[] = OPTIONS_TRACE_HEADERS_ROOT;
#endif
#if defined(OPTIONS_CALL_DEPTH_LIMIT)
extern "C" [[gnu::weak]] const std::size_t options_call_depth_limit = OPTIONS_CALL_DEPTH_LIMIT;
#endif

namespace runtime {

/// `file` relative to the folder `source` (""), or to the folder `headers`
/// of the libraries' headers ("options/"), whichever is the longer match;
/// else as it is. Each folder ends in "/"; an empty one matches nothing. A
/// leading "./", or a folder joined to an absolute name, is dropped.
[[nodiscard]] std::string relativeSourcePath(std::string_view file, std::string_view source,
                                             std::string_view headers);

/// The same with the program's own folders.
[[nodiscard]] std::string relativeSourcePath(std::string_view file);

}  // namespace runtime
