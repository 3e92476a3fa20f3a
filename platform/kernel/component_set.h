// Per-owner state of the subsystems. The session and every task carry a set of components, one
// per subsystem type, made on first use with the owner as the constructor's argument and
// destroyed newest first, so a component made later may rely on one made before it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace w16 {

class Component {
public:
    virtual ~Component() = default;
};

size_t next_component_slot();

template <class T> size_t component_slot() {
    static const size_t slot = next_component_slot();
    return slot;
}

template <class Owner> class ComponentSet {
public:
    ComponentSet() = default;
    ComponentSet(const ComponentSet&) = delete;
    ComponentSet& operator=(const ComponentSet&) = delete;
    ~ComponentSet() { clear(); }

    template <class T> T& get(Owner& owner) {
        size_t slot = component_slot<T>();
        if (m_slots.size() <= slot)
            m_slots.resize(slot + 1);
        if (!m_slots[slot]) {
            auto made = std::make_unique<T>(owner);
            T& ref = *made;
            m_slots[slot] = std::move(made);
            m_order.push_back(slot);
            return ref;
        }
        return static_cast<T&>(*m_slots[slot]);
    }

    template <class T> T* find() const {
        size_t slot = component_slot<T>();
        if (slot >= m_slots.size())
            return nullptr;
        return static_cast<T*>(m_slots[slot].get());
    }

    void clear() {
        while (!m_order.empty()) {
            size_t slot = m_order.back();
            m_order.pop_back();
            m_slots[slot].reset();
        }
    }

private:
    std::vector<std::unique_ptr<Component>> m_slots;
    std::vector<size_t> m_order;
};

} // namespace w16
