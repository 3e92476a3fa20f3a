/*
 * Keeps each directory search as a list of entries under a number, in order of starting, so the
 * first match for an owner is its oldest. Numbers skip 0, which the DOS calls use for "no stored
 * search".
 */
#include "kernel/dir_search.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

DirectorySearches::DirectorySearches(Session& session) {
    // The hook captures `this`, so this object must still exist when the scheduler runs it.
    session.scheduler().add_exit_hook([this](Task& task) { drop_owner(task); });
}

uint32_t DirectorySearches::start(std::vector<DirectoryEntry> entries) {
    const Task* owner = Task::current();
    size_t owned = static_cast<size_t>(
        std::count_if(m_searches.begin(), m_searches.end(),
                      [&](const Search& search) { return search.owner == owner; }));
    if (owned >= kMaxPerOwner) {
        auto oldest = std::find_if(m_searches.begin(), m_searches.end(),
                                   [&](const Search& search) { return search.owner == owner; });
        // With 64 searches live for this task, a 65th drops the task's first; other tasks'
        // searches are not counted.
        m_searches.erase(oldest);
    }
    uint32_t number = m_next++;
    if (m_next == 0)
        m_next = 1;
    m_searches.push_back(Search{number, owner, std::move(entries)});
    return number;
}

std::optional<DirectoryEntry> DirectorySearches::entry(uint32_t search, uint32_t index) {
    auto it = std::find_if(m_searches.begin(), m_searches.end(),
                           [&](const Search& s) { return s.number == search; });
    if (it == m_searches.end())
        return std::nullopt;
    if (index >= it->entries.size()) {
        m_searches.erase(it);
        return std::nullopt;
    }
    DirectoryEntry out = it->entries[index];
    // The entry has been copied out by now, because erasing the search destroys its list.
    if (index + 1 == it->entries.size())
        m_searches.erase(it);
    return out;
}

void DirectorySearches::drop_owner(const Task& task) {
    std::erase_if(m_searches, [&](const Search& search) { return search.owner == &task; });
}

} // namespace w16
