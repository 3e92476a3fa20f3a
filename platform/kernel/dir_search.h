// The directory searches of _dos_findfirst and _dos_findnext. A search takes its matches when it
// starts, so a caller may delete each entry as it goes (as an uninstaller does) and still see
// every one; the caller's find_t carries the search's number and its position, as the DOS
// transfer area carried the search state. A search is dropped when it has returned its last
// entry or its task ends, and a task keeps at most kMaxPerOwner of them (the oldest goes first),
// since DOS had no call that ends a search.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/file_system.h"

namespace w16 {

class Session;
class Task;

class DirectorySearches : public Component {
public:
    static constexpr size_t kMaxPerOwner = 64;

    explicit DirectorySearches(Session& session);

    // Keeps `entries` (at least one) for the calling task; returns the search's number.
    uint32_t start(std::vector<DirectoryEntry> entries);
    // The entry at `index` of the search, or nothing when the search is over or unknown. The
    // search is dropped once its last entry has been asked for.
    std::optional<DirectoryEntry> entry(uint32_t search, uint32_t index);
    size_t live_count() const { return m_searches.size(); }

private:
    struct Search {
        uint32_t number;
        const Task* owner;
        std::vector<DirectoryEntry> entries;
    };
    void drop_owner(const Task& task);

    std::deque<Search> m_searches;
    uint32_t m_next = 1;
};

} // namespace w16
