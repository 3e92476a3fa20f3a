// The session's local heaps, one per data segment value (a program instance's handle or a
// library's instance), and the data segment that the local memory calls act on.
//
// Every task has an instance segment, set by the loader when it starts the instance, and a
// current data segment: the instance's, unless platform code is running on behalf of another
// segment (a library's entry, or a control allocating in its creating instance's heap), which it
// says with a DataSegmentScope. The automation's thread has a current segment of its own. When a
// task ends, the heap of its instance segment goes with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/local_heap.h"
#include "kernel/result.h"

namespace w16 {

class Session;
class Task;

class LocalHeaps final : public Component {
public:
    explicit LocalHeaps(Session& session);
    ~LocalHeaps() override;

    // LocalInit: the heap of `segment` starts at offset `start` with end - start bytes (all of
    // the rest of the segment when end is not above start). A segment has one heap at most.
    Result<void> create(uint16_t segment, uint32_t start, uint32_t end);
    // Frees the heap and all its blocks; false when the segment has none.
    bool destroy(uint16_t segment);
    LocalHeap* find(uint16_t segment) const;
    // The heap of the current data segment, or null.
    LocalHeap* current() const;

    uint16_t automation_segment() const { return m_automation_segment; }
    void set_automation_segment(uint16_t segment) { m_automation_segment = segment; }

    // What tests and the automation read.
    size_t live_blocks(uint16_t segment) const;

private:
    Session& m_session;
    std::map<uint16_t, std::unique_ptr<LocalHeap>> m_heaps;
    uint16_t m_automation_segment = 0;
};

// The data segment state of one task.
struct TaskDataSegment final : Component {
    explicit TaskDataSegment(Task&) {}
    uint16_t instance = 0;
    uint16_t current = 0;
};

// Frees the heap of `segment` in the calling thread's session, with its segment; false when it
// has none.
bool destroy_local_heap(uint16_t segment);

// Makes `segment` the task's instance segment and its current data segment.
void set_task_data_segment(Task& task, uint16_t segment);
// The calling thread's current data segment (0 when it has none).
uint16_t current_data_segment();

// Makes another data segment current for a scope of platform code, on a task or on the
// automation's thread.
class DataSegmentScope {
public:
    explicit DataSegmentScope(uint16_t segment);
    ~DataSegmentScope();
    DataSegmentScope(const DataSegmentScope&) = delete;
    DataSegmentScope& operator=(const DataSegmentScope&) = delete;

private:
    uint16_t m_previous;
};

} // namespace w16
