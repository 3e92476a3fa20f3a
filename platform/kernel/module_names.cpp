/*
 * Compares and upper-cases names byte by byte, folding just the letters a to z; any other byte, an
 * accented letter included, stays as it is and must match exactly.
 */
#include "kernel/module_names.h"

namespace w16 {

namespace {
char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool names_match(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = fold(c);
    return out;
}

} // namespace w16
