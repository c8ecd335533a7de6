// Byte strings written as lists of numbers, for the command tables of the ESC/POS drivers.
#pragma once

#include <initializer_list>
#include <string>

inline std::string EscBytes(std::initializer_list<int> bytes) {
  std::string s;
  s.reserve(bytes.size());
  for (int b : bytes) s.push_back(static_cast<char>(b & 0xFF));
  return s;
}

inline bool EscBit(unsigned char b, int bit) { return ((b >> bit) & 1) != 0; }
