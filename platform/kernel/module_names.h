// How the loader compares the names of modules, exports and resources: without regard to case,
// as Windows 3.1 stored them in upper case.
#pragma once

#include <string>
#include <string_view>

namespace w16 {

bool names_match(std::string_view a, std::string_view b);
std::string upper_case(std::string_view text);

} // namespace w16
