// Starting programs as tasks: WinExec and what the automation and the tests use.
//
// A program starts as a new task on its own instance: a private mapping of its module, its own
// data segment and local heap (of the module's heap size), WinMain's previous instance (the
// newest running instance of the same module, or 0), the command line (the text after the
// program's name) and the show state. The task ends when WinMain returns, and its instance, its
// usage of the module and its mapping go with it.
//
// The new task's current drive and directories are its starter's, as a DOS program's are its
// parent's: neither the program's directory nor the Windows directory is made current.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace w16 {

class Session;
class Task;

// WinExec: the program is the first word of the command line, found by its name on the search
// path (the current directory, the Windows and System directories, the starter's program
// directory, PATH) with ".EXE" added when it has no extension. Answers the new instance (above
// 31) or an error code (2 file not found, 3 path not found, 11 not a program, 20 a library it
// imports is missing or refused to load).
//
// Called by a task, it returns once the new task has run up to its first wait or its end; called
// by the automation, the new task runs at the automation's next run.
uint16_t start_program(Session& session, std::string_view command_line, uint16_t show = 1);

// A task whose body is C++ code, with an instance and a local heap as a program's, named `name`
// (also its module's name). The body receives its instance handle.
Task& start_inline_task(Session& session, std::string name, std::function<int(uint16_t)> body,
                        uint16_t heap_size = 0x2000);

// The instance of the calling task, or 0 on a thread that is no program's task.
uint16_t current_instance();
uint16_t instance_of_task(const Task& task);

} // namespace w16
