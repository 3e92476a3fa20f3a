// The API's task and time entries.
#include <cstdio>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

namespace {

// The exit code of a task ended by FatalAppExit or FatalExit.
constexpr int kFatalExitCode = -1;
// MB_ICONSTOP | MB_SYSTEMMODAL: the box stops the whole system until it is answered.
constexpr uint16_t kFatalStyle = 0x1010;

w16::Scheduler* scheduler() {
    w16::Session* session = w16::Session::current();
    return session ? &session->scheduler() : nullptr;
}

// Ends the calling task; on the automation's thread, which is no task, the message is all.
void end_calling_task() {
    if (w16::Task::current())
        w16::Task::current()->session().scheduler().exit_current_task(kFatalExitCode);
}

} // namespace

DWORD GetTickCount(void) {
    w16::Scheduler* clock = scheduler();
    return clock ? clock->now() : 0;
}

DWORD GetCurrentTime(void) {
    return GetTickCount();
}

void Yield(void) {
    if (w16::Task* task = w16::Task::current())
        task->session().scheduler().yield();
}

HTASK GetCurrentTask(void) {
    w16::Task* task = w16::Task::current();
    return task ? task->handle() : 0;
}

BOOL IsTask(HTASK task) {
    w16::Session* session = w16::Session::current();
    return session && session->handles().find_as<w16::Task>(task) ? TRUE : FALSE;
}

UINT GetNumTasks(void) {
    w16::Scheduler* tasks = scheduler();
    return tasks ? static_cast<UINT>(tasks->tasks().size()) : 0;
}

void FatalAppExit(UINT, LPCSTR message) {
    w16::show_system_message("Fatal Application Exit", message ? message : "", kFatalStyle);
    end_calling_task();
}

void FatalExit(short code) {
    char text[64];
    std::snprintf(text, sizeof text, "FatalExit code = 0x%04X",
                  static_cast<unsigned>(code & 0xFFFF));
    w16::show_system_message("Fatal Exit", text, kFatalStyle);
    end_calling_task();
}
