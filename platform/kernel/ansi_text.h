// Characters of code page 1252, the platform's 8-bit ANSI text: their case, their classes and
// the orderings lstrcmp and lstrcmpi answer. Atoms, profiles, file and module names, window
// classes, ports, session settings and the string entries all match and fold text through
// these, so case is folded the same way everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace w16::ansi {

uint8_t to_upper(uint8_t c);
uint8_t to_lower(uint8_t c);
bool is_alpha(uint8_t c);
bool is_upper(uint8_t c);
bool is_lower(uint8_t c);
bool is_digit(uint8_t c);

char upper(char c);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Byte order of the code page: <0, 0 or >0.
int compare(std::string_view a, std::string_view b);
// Order of the lower-case forms, so that letters differing only in case compare equal.
int compare_ignoring_case(std::string_view a, std::string_view b);
bool equal_ignoring_case(std::string_view a, std::string_view b);

} // namespace w16::ansi
