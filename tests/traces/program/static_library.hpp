// A routine of a static library that the program links.
#pragma once

namespace staticlib {

void outer(int depth);

}  // namespace staticlib
