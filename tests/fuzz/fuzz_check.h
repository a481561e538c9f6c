#pragma once
// A property a fuzz target asserts: when it does not hold, the input is a
// finding, so the process stops at once (the fuzzing engine keeps the input;
// the corpus replay fails).

#include <cstdio>
#include <cstdlib>

#define NTB_FUZZ_CHECK(condition)                                                            \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
