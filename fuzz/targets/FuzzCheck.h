#pragma once
// The check fuzz targets use for the promises a parser makes beyond not crashing.

#include <cstdio>
#include <cstdlib>

// Stops the run with a message when a property the parser promises does not hold.
#define FUZZ_CHECK(cond)                                                                           \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)
