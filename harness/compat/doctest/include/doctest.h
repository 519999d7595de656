// doctest's header under its short path.
#pragma once

#include "doctest/doctest.h"
