// Profiles from outside bytes: any file parses, every key it lists reads back, a write changes
// only its own key, and what is written parses to the same values again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/ansi_text.h"
#include "kernel/profile.h"

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    w16::ProfileFile file = w16::ProfileFile::parse(bytes);

    struct Known {
        std::string section, key, value;
    };
    std::vector<Known> known;
    std::vector<std::string> sections = file.sections();
    for (const std::string& section : sections) {
        auto keys = file.keys(section);
        check(keys.has_value());
        for (const std::string& key : *keys) {
            auto value = file.value(section, key);
            check(value.has_value());
            known.push_back({section, key, *value});
        }
    }

    // A write changes its own key alone, and what it writes parses to the same values.
    std::string target = sections.empty() ? "fuzz" : sections[size % sections.size()];
    w16::ProfileFile changed = file;
    if (changed.set_value(target, "W16FUZZ", "probe")) {
        check(changed.value(target, "w16fuzz") == "probe");
        w16::ProfileFile again = w16::ProfileFile::parse(changed.serialize());
        check(again.value(target, "W16FUZZ") == "probe");
        for (const Known& k : known)
            if (!w16::ansi::equal_ignoring_case(k.key, "W16FUZZ"))
                check(again.value(k.section, k.key) == k.value);
        check(again.remove_key(target, "w16fuzz"));
    }

    // Removing a section leaves the other sections' values alone.
    if (!sections.empty()) {
        w16::ProfileFile removed = file;
        check(removed.remove_section(target));
        for (const Known& k : known)
            if (!w16::ansi::equal_ignoring_case(k.section, target))
                check(removed.value(k.section, k.key) == k.value);
    }
    return 0;
}
