// The runtime's defaults for programs that record no settings of their own
// (runtime/program_settings.hpp). In a file apart from their readers, which
// could otherwise take these values for the final ones.
#include <cstddef>

#ifndef OPTIONS_DEFAULT_CALL_DEPTH_LIMIT
#define OPTIONS_DEFAULT_CALL_DEPTH_LIMIT 2000
#endif

extern "C" {
[[gnu::weak]] extern const char options_source_root[] = "";
[[gnu::weak]] extern const char options_headers_root[] = "";
[[gnu::weak]] extern const std::size_t options_call_depth_limit = OPTIONS_DEFAULT_CALL_DEPTH_LIMIT;
}
