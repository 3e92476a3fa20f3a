/*
 * Keeps open files in a fixed array of slots where a handle is the slot index plus kFirstHandle,
 * so the first slot answers to handle 5, and a hook run at task exit empties the slots that task
 * owns.
 */
#include "kernel/file_table.h"

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

FileTable::FileTable(Session& session) : m_slots(kLastHandle - kFirstHandle + 1) {
    session.scheduler().add_exit_hook([this](Task& task) { close_files_of(task); });
}

FileTable::~FileTable() = default;

// Takes the lowest free slot, so a closed handle's number is soon given out again. The running
// task becomes the owner.
uint16_t FileTable::add(std::unique_ptr<DosFile> file) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].file) {
            m_slots[i].file = std::move(file);
            m_slots[i].owner = Task::current();
            return static_cast<uint16_t>(kFirstHandle + i);
        }
    }
    return 0;
}

DosFile* FileTable::find(uint16_t handle) const {
    if (handle < kFirstHandle || handle > kLastHandle)
        return nullptr;
    return m_slots[handle - kFirstHandle].file.get();
}

bool FileTable::close(uint16_t handle) {
    if (!find(handle))
        return false;
    m_slots[handle - kFirstHandle] = Slot{};
    return true;
}

size_t FileTable::open_count() const {
    size_t count = 0;
    for (const Slot& slot : m_slots)
        count += slot.file ? 1 : 0;
    return count;
}

void FileTable::close_files_of(const Task& task) {
    for (Slot& slot : m_slots)
        if (slot.file && slot.owner == &task)
            slot = Slot{};
}

} // namespace w16
