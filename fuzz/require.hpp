#pragma once
// A property a harness checks: when it does not hold, the input is a finding.

#include <cstdio>
#include <cstdlib>

#define QLN_REQUIRE(condition)                                                              \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)
