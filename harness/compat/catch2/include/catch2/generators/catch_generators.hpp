// Catch2 v3's header of this name: the whole of the compatibility layer.
#pragma once

#include "catch2/catch.hpp"
