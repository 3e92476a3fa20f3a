// The session's open files behind their handles. File handles are small numbers, as DOS gave
// them (the first is 5, after the five that DOS kept for its own devices), each checked to be
// open before use. A file belongs to the task that opened it and is closed when that task ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/dos_file.h"

namespace w16 {

class Session;
class Task;

class FileTable : public Component {
public:
    static constexpr uint16_t kFirstHandle = 5;
    static constexpr uint16_t kLastHandle = 254;

    explicit FileTable(Session& session);
    ~FileTable() override;

    // The new handle, or 0 when every handle is in use (the file is then closed).
    uint16_t add(std::unique_ptr<DosFile> file);
    DosFile* find(uint16_t handle) const;
    bool close(uint16_t handle);
    size_t open_count() const;

private:
    struct Slot {
        std::unique_ptr<DosFile> file;
        const Task* owner = nullptr;
    };
    void close_files_of(const Task& task);

    std::vector<Slot> m_slots;
};

} // namespace w16
