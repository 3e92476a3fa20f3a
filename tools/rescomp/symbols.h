// The names an .rc file may use without defining them: window, dialog and control styles and the
// version constants, with their Win16 values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rescomp {

std::optional<uint32_t> predefined_symbol(std::string_view name);

} // namespace rescomp
