/*
 * Keeps a map from segment value to local heap and works out which segment the calling code means.
 * The answer comes from the running task's state or, with no task running, from a value held in
 * the session's LocalHeaps. DataSegmentScope swaps that current value and puts the old one back,
 * so lookups through current() follow it. A hook on task exit erases the heap of the task's
 * instance segment.
 */
#include "kernel/local_heaps.h"

#include "kernel/global_heap.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

LocalHeaps::LocalHeaps(Session& session) : m_session(session) {
    // The local heaps give their freed memory to the global heap's quarantine, so it must outlive
    // them: made first, it is destroyed last.
    (void)m_session.component<GlobalHeap>();
    m_session.scheduler().add_exit_hook([this](Task& task) {
        // The lookup does not create state for a task that never had a data segment, and instance
        // 0 means there is no heap to erase.
        if (TaskDataSegment* data = task.find_data<TaskDataSegment>(); data && data->instance)
            destroy(data->instance);
    });
}

LocalHeaps::~LocalHeaps() = default;

Result<void> LocalHeaps::create(uint16_t segment, uint32_t start, uint32_t end) {
    if (segment == 0)
        return Error{ErrorCode::InvalidArgument, "no data segment"};
    if (m_heaps.contains(segment))
        return Error{ErrorCode::AlreadyExists, "the segment has a local heap"};
    // The start offset plus the heap's own overhead must stay below the segment size, which also
    // keeps the subtraction below from wrapping.
    if (start + LocalHeap::kHeapOverhead >= LocalHeap::kSegmentSize)
        return Error{ErrorCode::OutOfMemory, "no room for a heap in the segment"};
    // With start 0x100 and end 0x500 the heap gets 0x400 bytes; with end 0 it gets everything from
    // 0x100 to the segment's end.
    uint32_t initial = end > start ? end - start : LocalHeap::kSegmentSize - start;
    m_heaps.emplace(segment,
                    std::make_unique<LocalHeap>(m_session.component<GlobalHeap>(), start, initial));
    return {};
}

bool LocalHeaps::destroy(uint16_t segment) {
    return m_heaps.erase(segment) != 0;
}

LocalHeap* LocalHeaps::find(uint16_t segment) const {
    auto it = m_heaps.find(segment);
    return it == m_heaps.end() ? nullptr : it->second.get();
}

LocalHeap* LocalHeaps::current() const {
    return find(current_data_segment());
}

size_t LocalHeaps::live_blocks(uint16_t segment) const {
    LocalHeap* heap = find(segment);
    return heap ? heap->live_count() : 0;
}

bool destroy_local_heap(uint16_t segment) {
    Session* session = Session::current();
    LocalHeaps* heaps = session ? session->find_component<LocalHeaps>() : nullptr;
    return heaps && heaps->destroy(segment);
}

void set_task_data_segment(Task& task, uint16_t segment) {
    TaskDataSegment& data = task.data<TaskDataSegment>();
    data.instance = segment;
    data.current = segment;
}

uint16_t current_data_segment() {
    if (Task* task = Task::current()) {
        TaskDataSegment* data = task->find_data<TaskDataSegment>();
        // A task without data segment state answers 0 and does not fall back to the automation's
        // segment.
        return data ? data->current : 0;
    }
    Session* session = Session::current();
    if (!session)
        return 0;
    LocalHeaps* heaps = session->find_component<LocalHeaps>();
    return heaps ? heaps->automation_segment() : 0;
}

namespace {
void make_current(uint16_t segment) {
    if (Task* task = Task::current()) {
        task->data<TaskDataSegment>().current = segment;
        return;
    }
    if (Session* session = Session::current())
        session->component<LocalHeaps>().set_automation_segment(segment);
}
} // namespace

// The initialiser reads the old segment before the body replaces it. Scopes must end in reverse
// order and on the task they began on, because the destructor writes to whatever task is current
// then.
DataSegmentScope::DataSegmentScope(uint16_t segment) : m_previous(current_data_segment()) {
    make_current(segment);
}

DataSegmentScope::~DataSegmentScope() {
    make_current(m_previous);
}

} // namespace w16
