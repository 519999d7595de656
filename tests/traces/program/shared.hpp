// Routines of a shared library that the program links.
#pragma once

namespace shared {

void raise(int depth);
void fault(int depth);

}  // namespace shared
