// The state the session keeps for every window of one control class, found by the window's
// handle. A control makes its state when it is created and drops it at WM_NCDESTROY.
#pragma once

#include <unordered_map>

#include "kernel/session.h"
#include "w16/api_types.h"

namespace w16::user {

template <typename State> class ControlStates final : public Component {
public:
    explicit ControlStates(Session&) {}

    // The states of the current session's controls of this class.
    static ControlStates& current() { return Session::current()->component<ControlStates>(); }

    State* find(HWND window) {
        auto it = m_states.find(window);
        return it == m_states.end() ? nullptr : &it->second;
    }
    // The window's state, made empty when it has none yet.
    State& of(HWND window) { return m_states[window]; }
    void forget(HWND window) { m_states.erase(window); }
    std::unordered_map<HWND, State>& all() { return m_states; }

private:
    std::unordered_map<HWND, State> m_states;
};

} // namespace w16::user
