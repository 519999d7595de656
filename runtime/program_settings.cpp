/*
 * Shortens a source file's name by the folder it lies in; the one-argument form supplies the
 * folders recorded in the program.
 */
#include "runtime/program_settings.hpp"

#include <cstring>

namespace runtime {

std::string relativeSourcePath(std::string_view file, std::string_view source,
                               std::string_view headers) {
  if (file.starts_with("./")) file.remove_prefix(2);
  // Clang's line tables give absolute names that the reader still joins to
  // the compilation's folder: "<folder>//<absolute name>".
  if (const auto joint = file.rfind("//"); joint != std::string_view::npos) {
    // Keeps the second slash, where the absolute name begins: "/build//usr/a.cpp" becomes
    // "/usr/a.cpp".
    file.remove_prefix(joint + 1);
  }
  const bool inSource = !source.empty() && file.starts_with(source);
  const bool inHeaders = !headers.empty() && file.starts_with(headers);
  // Headers may lie inside the source folder: with "/p/" and "/p/include/", "/p/include/a.hpp"
  // becomes "options/a.hpp". Folders of equal length count as source.
  if (inHeaders && (!inSource || headers.size() > source.size())) {
    return "options/" + std::string(file.substr(headers.size()));
  }
  if (inSource) return std::string(file.substr(source.size()));
  return std::string(file);
}

std::string relativeSourcePath(std::string_view file) {
  return relativeSourcePath(file, {options_source_root, std::strlen(options_source_root)},
                            {options_headers_root, std::strlen(options_headers_root)});
}

}  // namespace runtime
