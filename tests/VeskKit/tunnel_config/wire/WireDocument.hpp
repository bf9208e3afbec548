#pragma once

// Moved to tests/support, where the wire types of every subsystem share it.
#include "tests/support/WireDocument.hpp"
