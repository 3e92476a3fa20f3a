#include "user/keyboard_hooks.h"

#include <dlfcn.h>

#include <algorithm>

#include "kernel/session.h"
#include "user/window_manager.h"

namespace w16::user {

HookChains::HookChains(Session& session) : m_session(session) {}

HookChains& HookChains::of(Session& session) {
    WindowManager::of(session);
    return session.component<HookChains>();
}

HHOOK HookChains::install(short type, HOOKPROCPTR proc, Task* task, bool library) {
    DWORD previous = 0;
    for (auto it = m_hooks.rbegin(); it != m_hooks.rend(); ++it)
        if (it->live && it->type == type) {
            previous = it->token;
            break;
        }
    Dl_info info{};
    const void* base = dladdr(reinterpret_cast<void*>(proc), &info) ? info.dli_fbase : nullptr;
    m_hooks.push_back({m_next_token++, type, proc, task, library, true, base});
    return previous;
}

bool HookChains::remove(short type, HOOKPROCPTR proc) {
    for (auto it = m_hooks.rbegin(); it != m_hooks.rend(); ++it)
        if (it->live && it->type == type && it->proc == proc) {
            it->live = false;
            // Entries stay as long as a newer hook may still hold their token; the oldest dead
            // ones can go, since no token points past the start of the chain.
            while (!m_hooks.empty() && !m_hooks.front().live)
                m_hooks.erase(m_hooks.begin());
            return true;
        }
    return false;
}

bool HookChains::installed(short type) const {
    return std::any_of(m_hooks.begin(), m_hooks.end(),
                       [&](const Hook& h) { return h.live && h.type == type; });
}

const HookChains::Hook* HookChains::live_from(size_t index, short type) const {
    for (size_t i = index + 1; i-- > 0;) {
        const Hook& hook = m_hooks[i];
        if (hook.live && hook.type == type)
            return &hook;
    }
    return nullptr;
}

bool HookChains::mapped(Hook& hook) {
    // A library's hook stays only while its code is mapped: once the library is gone, so is
    // the hook, rather than a call into nothing.
    // The same object must still be mapped where it was: its place may hold another one now.
    Dl_info info{};
    if (hook.library &&
        (!dladdr(reinterpret_cast<void*>(hook.proc), &info) || info.dli_fbase != hook.object_base))
        hook.live = false;
    return hook.live;
}

LRESULT HookChains::run_from(size_t index, short type, short code, WPARAM wparam, LPARAM lparam) {
    for (;;) {
        const Hook* found = live_from(index, type);
        if (!found)
            return 0;
        size_t at = static_cast<size_t>(found - m_hooks.data());
        if (mapped(m_hooks[at])) {
            HOOKPROCPTR proc = found->proc;
            return proc(code, wparam, lparam);
        }
        if (at == 0)
            return 0;
        index = at - 1;
    }
}

LRESULT HookChains::call(short type, short code, WPARAM wparam, LPARAM lparam) {
    if (m_hooks.empty())
        return 0;
    return run_from(m_hooks.size() - 1, type, code, wparam, lparam);
}

LRESULT HookChains::call_next(short code, WPARAM wparam, LPARAM lparam, HHOOK token) {
    if (token == 0)
        return 0;
    for (size_t i = m_hooks.size(); i-- > 0;)
        if (m_hooks[i].token == token)
            return run_from(i, m_hooks[i].type, code, wparam, lparam);
    // A token older than every entry kept: its hook and all before it are gone.
    return 0;
}

void HookChains::task_ended(Task& task) {
    for (Hook& hook : m_hooks)
        if (hook.live && hook.task == &task && !hook.library)
            hook.live = false;
    for (Hook& hook : m_hooks)
        if (hook.task == &task)
            hook.task = nullptr;
    while (!m_hooks.empty() && !m_hooks.front().live)
        m_hooks.erase(m_hooks.begin());
}

size_t HookChains::count() const {
    return static_cast<size_t>(
        std::count_if(m_hooks.begin(), m_hooks.end(), [](const Hook& h) { return h.live; }));
}

} // namespace w16::user
