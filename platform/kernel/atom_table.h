// An atom table: strings named by 16-bit atoms. String atoms take the values from 0xC000 up and
// are reference counted: every add of a name already present counts once more, and the atom goes
// with its last delete. Names match without regard to case and keep the case of their first add.
// Integer atoms ("#123", or a MAKEINTATOM value) are the values 1 to 0xBFFF themselves: they are
// never stored and need no delete.
//
// The session has one table, the global atoms; every task has one of its own, the local atoms.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/component_set.h"

namespace w16 {

class Session;
class Task;

class AtomTable final : public Component {
public:
    static constexpr uint16_t kFirstStringAtom = 0xC000;
    static constexpr size_t kMaxName = 255;

    explicit AtomTable(Session&) {}
    explicit AtomTable(Task&) {}

    // The name's atom, added or counted once more; 0 when the name is empty, too long, an integer
    // out of range, or the table is full.
    uint16_t add(std::string_view name);
    uint16_t find(std::string_view name) const;
    // Counts the atom down once; false for an atom that is not in the table.
    bool remove(uint16_t atom);
    // The name ("#123" for an integer atom), or nothing for an unknown atom.
    std::optional<std::string> name(uint16_t atom) const;

    // What tests and the automation read.
    size_t count() const { return m_atoms.size(); }

private:
    struct Entry {
        std::string name;
        uint32_t references = 0;
    };

    // The value of "#ddd" (0 when out of range), or nothing when the name is no integer atom.
    static std::optional<uint16_t> integer_atom(std::string_view name);
    static std::string folded(std::string_view name);
    uint16_t lookup(std::string_view name) const;

    std::map<uint16_t, Entry> m_atoms;
    std::map<std::string, uint16_t> m_by_name; // keyed by the lower-case form
    uint16_t m_cursor = kFirstStringAtom;
};

} // namespace w16
