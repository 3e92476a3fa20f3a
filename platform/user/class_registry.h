// The session's window classes: what RegisterClass adds and CreateWindow and GetClassInfo find.
// Class names match without regard to case, folded as code page 1252 folds them, the same way
// atoms and lstrcmpi fold them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/result.h"
#include "user/window_class.h"

namespace w16 {
class Session;
class Task;
} // namespace w16

namespace w16::user {

class ClassRegistry {
public:
    explicit ClassRegistry(Session& session) : m_session(session) {}

    Result<ATOM> register_class(const WNDCLASS& wc, Task* task, bool system);
    // Refused while windows of the class exist, as UnregisterClass is.
    bool unregister_class(const std::string& name, HINSTANCE instance);
    // A task's own class of that name and instance first, then any class of the name registered
    // by a task of the same instance, then the system's.
    WindowClass* find_class(const std::string& name, HINSTANCE instance);
    WindowClass* find_class_by_atom(ATOM atom);
    std::vector<WindowClass*> classes() const;

    // A task that ends takes its classes along, except those that still have windows, which
    // belong to no task from then on.
    void task_ended(Task& task);

private:
    Session& m_session;
    std::vector<std::unique_ptr<WindowClass>> m_classes;
    ATOM m_next_atom = 0xC000;
};

} // namespace w16::user
