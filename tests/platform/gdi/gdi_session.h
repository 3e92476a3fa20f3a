// A session for GDI tests: a display of the test's choice, made current on the test's thread,
// and a check at the end that the test left no object, device context or global block behind.
#pragma once

#include <gtest/gtest.h>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"

namespace w16::gdi::testing {

class GdiSession {
public:
    explicit GdiSession(DisplayKind kind = DisplayKind::Svga, int width = 640, int height = 480)
        : m_session("/nonexistent"), m_scope(m_session) {
        EXPECT_TRUE(m_session.component<Display>().configure(kind, width, height).ok());
    }
    ~GdiSession() {
        for (HandleKind kind : {HandleKind::Pen, HandleKind::Brush, HandleKind::Font,
                                HandleKind::Bitmap, HandleKind::Palette, HandleKind::Region})
            EXPECT_EQ(count_live_objects(m_session, kind), 0u) << "leaked " << to_string(kind);
        EXPECT_EQ(m_session.handles().count(HandleKind::DeviceContext), 0u) << "leaked a DC";
        EXPECT_EQ(m_session.component<GlobalHeap>().live_count(), 0u) << "leaked a global block";
    }

    Session& session() { return m_session; }
    Display& display() { return m_session.component<Display>(); }

private:
    Session m_session;
    SessionScope m_scope;
};

} // namespace w16::gdi::testing
