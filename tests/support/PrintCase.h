// Printing the cases of value-parameterized tests: a case reads as its name and its values (in a
// failure message and in ctest's list) rather than as the bytes of the struct. Each case type
// gets a PrintTo beside it that calls PrintCase with the name and the values worth showing.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

template <class... Values>
void PrintCase(std::ostream* os, const char* name, const Values&... values) {
  *os << name;
  if constexpr (sizeof...(values) > 0) {
    const char* separator = " {";
    ((*os << separator << ::testing::PrintToString(values), separator = ", "), ...);
    *os << "}";
  }
}
