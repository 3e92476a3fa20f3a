/*
 * Starts programs as tasks. A command line is split into a program and its arguments, the program
 * is located and loaded, and a task is created whose body calls the module's WinMain. The instance
 * and arguments are put in the task's own state after it is created, so the body must not run
 * before start_program has filled them in. Inline tasks take the same steps with a given function
 * in place of a loaded module. The 16-bit result of start_program is either the instance or a
 * ModuleError.
 */
#include "kernel/program_start.h"

#include "kernel/ansi_text.h"
#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/local_heaps.h"
#include "kernel/module.h"
#include "kernel/module_paths.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

namespace {

// What a program's task holds of the loader: its instance, given back when the task's state
// goes, after every exit hook has freed the windows and hooks that could still call its code.
struct ProgramTaskState final : Component {
    explicit ProgramTaskState(Task& task) : m_session(task.session()) {}
    ~ProgramTaskState() override {
        if (instance)
            Loader::of(m_session).release_instance(instance);
    }

    // Zero means that no instance is held, and then the destructor releases nothing.
    uint16_t instance = 0;
    // WinMain gets a pointer into this string, so it has to live as long as the task does.
    std::string command_line;

private:
    Session& m_session;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The full DOS path of the program a command line's first word names, or empty.
std::string locate_program(Session& session, std::string_view word) {
    std::string name(word);
    std::string_view file = dos_file_name_of(name);
    // Only the last component is looked at, so a dot in a directory name does not count:
    // "C:\APPS.V1\EDIT" still becomes "C:\APPS.V1\EDIT.EXE". The append may move the string, which
    // ends the use of the view into it.
    if (file.find('.') == std::string_view::npos)
        name += ".EXE";
    Loader& loader = Loader::of(session);
    // A word with a drive or directory names one place, and no search follows when the file is not
    // there.
    if (name.find_first_of("\\/:") != std::string::npos) {
        std::string full = full_dos_path(session, name);
        return !full.empty() && dos_file_exists(session, full) ? full : std::string();
    }
    // Stays empty when the caller has no module of its own, as outside any task.
    std::string starter_directory;
    if (Module* starter = loader.module_of(current_instance()))
        starter_directory = dos_directory_of(starter->dos_path());
    return loader.search_file(name, starter_directory, false);
}

// Holds the starter until the new task first waits or has ended. The task is looked up by its
// sequence number each time, since the object may be gone when the condition is tested; one that
// is no longer in the list counts as done.
void wait_for_first_wait(Session& session, Task& started) {
    Scheduler& scheduler = session.scheduler();
    uint32_t sequence = started.sequence();
    scheduler.block(
        [&scheduler, sequence] {
            for (Task* task : scheduler.tasks())
                if (task->sequence() == sequence)
                    return task->state() != TaskState::Ready && task->state() != TaskState::Running;
            return true;
        },
        std::nullopt, &started);
}

} // namespace

uint16_t current_instance() {
    Task* task = Task::current();
    return task ? instance_of_task(*task) : 0;
}

// Zero for a task that was not started through this code and so has no program state.
uint16_t instance_of_task(const Task& task) {
    ProgramTaskState* state = task.find_data<ProgramTaskState>();
    return state ? state->instance : 0;
}

// The command line "  WRITE  A.WRI" gives the word "WRITE" and the arguments "A.WRI". Blanks after
// the last argument are kept, and quotes have no special meaning.
uint16_t start_program(Session& session, std::string_view command_line, uint16_t show) {
    size_t start = 0;
    while (start < command_line.size() && is_blank(command_line[start]))
        ++start;
    size_t end = start;
    while (end < command_line.size() && !is_blank(command_line[end]))
        ++end;
    if (end == start)
        return static_cast<uint16_t>(ModuleError::FileNotFound);
    std::string_view word = command_line.substr(start, end - start);
    while (end < command_line.size() && is_blank(command_line[end]))
        ++end;
    // The arguments are copied because the task needs them after the caller's text may be gone.
    std::string arguments(command_line.substr(end));

    std::string path = locate_program(session, word);
    if (path.empty())
        return static_cast<uint16_t>(ModuleError::FileNotFound);
    Loader& loader = Loader::of(session);
    uint16_t previous = 0;
    auto loaded = loader.load_program(path, previous);
    if (!loaded)
        return static_cast<uint16_t>(loaded.error());
    uint16_t instance = loaded.value();
    Module* module = loader.module_of(instance);
    W16WINMAINPTR win_main = loader.instance_of(instance)->definition()->win_main;

    // The body captures plain values and no locals by reference, because it can run on after this
    // function has returned.
    Task& task = session.scheduler().create_task(
        module->name(), [instance, previous, show, win_main]() -> int {
            ProgramTaskState& state = Task::current()->data<ProgramTaskState>();
            return win_main(instance, previous, state.command_line.data(),
                            static_cast<short>(show));
        });
    // All of this must be in place before the wait below, which lets the new task run.
    ProgramTaskState& state = task.data<ProgramTaskState>();
    state.instance = instance;
    state.command_line = std::move(arguments);
    inherit_current_directories(session, task);
    set_task_data_segment(task, instance);

    // Outside a task there is no caller to hold back, so the instance is returned without waiting
    // for the program's first wait.
    if (Task::current())
        wait_for_first_wait(session, task);
    return instance;
}

// The body receives its instance as its argument. There is no command line and no wait for the new
// task, and the instance is released with the task's state, as for a loaded program.
Task& start_inline_task(Session& session, std::string name, std::function<int(uint16_t)> body,
                        uint16_t heap_size) {
    uint16_t instance = Loader::of(session).make_inline_instance(name, heap_size);
    VERIFY(instance != 0);
    Task& task = session.scheduler().create_task(
        ansi::upper(name), [instance, body = std::move(body)]() -> int { return body(instance); });
    task.data<ProgramTaskState>().instance = instance;
    inherit_current_directories(session, task);
    set_task_data_segment(task, instance);
    return task;
}

} // namespace w16
