/*
 * Keeps reference-counted strings under 16-bit atoms, matched without regard to case. Two maps
 * must stay in step: one from atom to entry, one from folded name to atom. Names like "#123"
 * bypass both maps, since their value is the atom itself.
 */
#include "kernel/atom_table.h"

#include "kernel/ansi_text.h"

namespace w16 {

// No value means ordinary text, as for "#12a", which callers then treat as a string. A value of 0
// means a number out of range, which callers return as failure.
std::optional<uint16_t> AtomTable::integer_atom(std::string_view name) {
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    uint32_t value = 0;
    for (char c : name.substr(1)) {
        if (!ansi::is_digit(static_cast<uint8_t>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Testing after each digit also stops a long number from overflowing.
        if (value >= kFirstStringAtom)
            return uint16_t{0};
    }
    return static_cast<uint16_t>(value);
}

std::string AtomTable::folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(ansi::to_lower(static_cast<uint8_t>(c)));
    return out;
}

uint16_t AtomTable::lookup(std::string_view name) const {
    auto it = m_by_name.find(folded(name));
    return it == m_by_name.end() ? 0 : it->second;
}

uint16_t AtomTable::add(std::string_view name) {
    if (auto value = integer_atom(name))
        return *value;
    if (name.empty() || name.size() > kMaxName)
        return 0;
    if (uint16_t atom = lookup(name)) {
        // The entry keeps the spelling of its first add.
        ++m_atoms[atom].references;
        return atom;
    }
    // A full table must be refused here, or the search for a free value below would never end.
    if (m_atoms.size() >= 0x10000u - kFirstStringAtom)
        return 0;
    // A rotating cursor keeps a deleted atom's value out of use for as long as it can, so that a
    // stale atom does not name a newer string.
    while (m_atoms.contains(m_cursor))
        m_cursor = m_cursor == 0xFFFF ? kFirstStringAtom : static_cast<uint16_t>(m_cursor + 1);
    uint16_t atom = m_cursor;
    m_cursor = m_cursor == 0xFFFF ? kFirstStringAtom : static_cast<uint16_t>(m_cursor + 1);
    m_atoms.emplace(atom, Entry{std::string(name), 1});
    m_by_name.emplace(folded(name), atom);
    return atom;
}

uint16_t AtomTable::find(std::string_view name) const {
    if (auto value = integer_atom(name))
        return *value;
    if (name.empty() || name.size() > kMaxName)
        return 0;
    return lookup(name);
}

bool AtomTable::remove(uint16_t atom) {
    auto it = m_atoms.find(atom);
    if (it == m_atoms.end())
        return false;
    if (--it->second.references == 0) {
        // The index entry goes first, because its key is computed from the name that the next
        // erase destroys.
        m_by_name.erase(folded(it->second.name));
        m_atoms.erase(it);
    }
    return true;
}

std::optional<std::string> AtomTable::name(uint16_t atom) const {
    if (atom == 0)
        return std::nullopt;
    // Integer atoms are never stored, so their text is rebuilt: 123 gives "#123".
    if (atom < kFirstStringAtom) {
        std::string number(1, '#');
        return number.append(std::to_string(atom));
    }
    auto it = m_atoms.find(atom);
    if (it == m_atoms.end())
        return std::nullopt;
    return it->second.name;
}

} // namespace w16
