// The hook chains. SetWindowsHook puts a procedure at the head of its type's chain and hands
// back the token of the hook that was the head before (0 for none); each hook passes an event on
// with DefHookProc and that token. Tokens of hooks removed since are followed to the next hook
// still installed, so a chain stays whole whatever order its hooks leave in.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"

namespace w16::user {

class HookChains final : public Component {
public:
    explicit HookChains(Session& session);

    static HookChains& of(Session& session);

    HHOOK install(short type, HOOKPROCPTR proc, Task* task, bool library);
    bool remove(short type, HOOKPROCPTR proc);
    bool installed(short type) const;
    // Calls the head of the chain; 0 when the chain is empty.
    LRESULT call(short type, short code, WPARAM wparam, LPARAM lparam);
    LRESULT call_next(short code, WPARAM wparam, LPARAM lparam, HHOOK token);

    // A task's hooks go with it, except those whose procedure lies in a library.
    void task_ended(Task& task);
    size_t count() const;

private:
    struct Hook {
        DWORD token;
        short type;
        HOOKPROCPTR proc;
        Task* task;
        bool library;
        bool live;
        const void* object_base; // where the procedure's code object was mapped at install
    };
    const Hook* live_from(size_t index, short type) const;
    bool mapped(Hook& hook);
    LRESULT run_from(size_t index, short type, short code, WPARAM wparam, LPARAM lparam);

    Session& m_session;
    std::vector<Hook> m_hooks; // oldest first
    DWORD m_next_token = 0x00480001;
};

} // namespace w16::user
