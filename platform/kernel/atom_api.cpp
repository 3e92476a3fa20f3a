// The API's atom entries: the session's global atoms and the calling task's local atoms.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "kernel/atom_table.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

using w16::AtomTable;

namespace {

// Null when no session is current; the helpers below then fail string atoms, while integer atoms
// still work.
AtomTable* global_atoms() {
    w16::Session* session = w16::Session::current();
    return session ? &session->component<AtomTable>() : nullptr;
}

// The local atoms are the calling task's; the automation's thread has none.
AtomTable* local_atoms() {
    w16::Task* task = w16::Task::current();
    return task ? &task->data<AtomTable>() : nullptr;
}

bool is_integer_pointer(LPCSTR name) {
    return IS_INTRESOURCE(name);
}

// The pointer is tested before it is read as text, because an integer atom arrives as a small
// number in place of an address. A null name counts as integer 0, so it returns 0 without being
// dereferenced.
ATOM add(AtomTable* table, LPCSTR name) {
    if (is_integer_pointer(name)) {
        WORD value = LOWORD(reinterpret_cast<uintptr_t>(name));
        return value < AtomTable::kFirstStringAtom ? value : 0;
    }
    return table ? table->add(name) : 0;
}

ATOM find(AtomTable* table, LPCSTR name) {
    if (is_integer_pointer(name)) {
        WORD value = LOWORD(reinterpret_cast<uintptr_t>(name));
        return value < AtomTable::kFirstStringAtom ? value : 0;
    }
    return table ? table->find(name) : 0;
}

// 0 on success, the atom itself when it names nothing; integer atoms need no delete.
ATOM remove(AtomTable* table, ATOM atom) {
    if (atom != 0 && atom < AtomTable::kFirstStringAtom)
        return 0;
    // A true result from the table means one reference was dropped, not that the string is gone;
    // other holders keep the atom valid.
    return table && table->remove(atom) ? 0 : atom;
}

// Returns the length copied, without the terminating zero. A longer name is cut to fit: with size
// 4, "Kestra" becomes "Kes" and the result is 3. An unknown atom empties the buffer, but a missing
// table or a size below 1 leaves it untouched.
UINT name_of(AtomTable* table, ATOM atom, LPSTR buffer, short size) {
    if (!buffer || size <= 0 || !table)
        return 0;
    auto name = table->name(atom);
    if (!name) {
        buffer[0] = '\0';
        return 0;
    }
    size_t length = std::min(name->size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name->data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

} // namespace

// The size is only checked for being positive; it sets no capacity here.
BOOL InitAtomTable(short size) {
    return size > 0 && local_atoms() ? TRUE : FALSE;
}

ATOM AddAtom(LPCSTR name) {
    return add(local_atoms(), name);
}

ATOM FindAtom(LPCSTR name) {
    return find(local_atoms(), name);
}

ATOM DeleteAtom(ATOM atom) {
    return remove(local_atoms(), atom);
}

UINT GetAtomName(ATOM atom, LPSTR buffer, short size) {
    return name_of(local_atoms(), atom, buffer, size);
}

ATOM GlobalAddAtom(LPCSTR name) {
    return add(global_atoms(), name);
}

ATOM GlobalFindAtom(LPCSTR name) {
    return find(global_atoms(), name);
}

ATOM GlobalDeleteAtom(ATOM atom) {
    return remove(global_atoms(), atom);
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, short size) {
    return name_of(global_atoms(), atom, buffer, size);
}
