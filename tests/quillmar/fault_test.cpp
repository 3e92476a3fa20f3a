/*
 * A table holds one small call per export, and a single test drives every row through the same
 * loop. Each row first runs unhindered, then eight more times with a different allocation set to
 * fail. After each faulted run the heap's live and locked blocks and the session's handle count
 * must match what the unhindered run left. The rows share one DIB, one bitmap and one saved file,
 * all made before the loop starts.
 */
#include <vector>

#include "quillmar_fixture.h"

namespace w16::testing {
namespace {

// Every export that allocates, with each of its global allocations failing in turn: the result
// is 0 (or a failure status) or a whole result, and nothing is left allocated, locked or made.
class AllocationFaults : public QuillmarTest {};

struct Export {
    const char* name;
    // Calls the export; frees what it made and answers whether it failed.
    std::function<bool(const Quillmar&, HANDLE dib, HBITMAP bitmap)> call;
    // Rows that leave this out are expected to fail at least once; _DIBTOBITMAP and _PRINTDIB set
    // it to false.
    bool allocates = true; // false: it takes no global memory, so no fault may reach it
};

TEST_F(AllocationFaults, NothingIsLeftBehindOnAnyPath) {
    const std::vector<Export> exports = {
        {"_CREATEDIB",
         [](const Quillmar& q, HANDLE, HBITMAP) {
             HANDLE h = q._CREATEDIB(30, 20, 8);
             // Runs on the failure path too, with a handle of 0; the comparison below needs only
             // the handle's value.
             q._DESTROYDIB(h);
             return h == 0;
         }},
        {"_BITMAPTODIB",
         [](const Quillmar& q, HANDLE, HBITMAP bitmap) {
             HANDLE h = q._BITMAPTODIB(bitmap, 0);
             q._DESTROYDIB(h);
             return h == 0;
         }},
        {"_DIBTOBITMAP",
         [](const Quillmar& q, HANDLE dib, HBITMAP) {
             HBITMAP b = q._DIBTOBITMAP(dib, 0);
             DeleteObject(b);
             return b == 0;
         },
         false},
        {"_CREATEDIBPALETTE",
         [](const Quillmar& q, HANDLE dib, HBITMAP) {
             HPALETTE p = q._CREATEDIBPALETTE(dib);
             DeleteObject(p);
             return p == 0;
         }},
        {"_GETSYSTEMPALETTE",
         [](const Quillmar& q, HANDLE, HBITMAP) {
             HPALETTE p = q._GETSYSTEMPALETTE();
             DeleteObject(p);
             return p == 0;
         }},
        {"_CHANGEBITMAPFORMAT",
         [](const Quillmar& q, HANDLE, HBITMAP bitmap) {
             HANDLE h = q._CHANGEBITMAPFORMAT(bitmap, 4, BI_RLE4, 0);
             q._DESTROYDIB(h);
             return h == 0;
         }},
        {"_COPYSCREENTODIB",
         [](const Quillmar& q, HANDLE, HBITMAP) {
             RECT r{10, 10, 70, 50};
             HANDLE h = q._COPYSCREENTODIB(&r);
             q._DESTROYDIB(h);
             return h == 0;
         }},
        {"_LOADDIB",
         [](const Quillmar& q, HANDLE, HBITMAP) {
             // Reads the file that the test body saves before the loop, so that save must come
             // first.
             HANDLE h = q._LOADDIB(const_cast<LPSTR>("C:\\PIC.BMP"));
             q._DESTROYDIB(h);
             return h == 0;
         }},
        {"_PRINTDIB",
         [](const Quillmar& q, HANDLE dib, HBITMAP) {
             // Here 0 means success, the reverse of the exports that return a handle.
             return q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Faults")) != 0;
         },
         false},
        {"_PRINTSCREEN",
         [](const Quillmar& q, HANDLE, HBITMAP) {
             RECT r{0, 0, 64, 48};
             return q._PRINTSCREEN(&r, 1, 1, 1, const_cast<LPSTR>("Faults")) != 0;
         }},
    };
    in_task([&](const Quillmar& q) {
        HANDLE dib = q._CREATEDIB(30, 20, 8);
        HANDLE saved = q._CREATEDIB(12, 12, 4);
        ASSERT_EQ(q._SAVEDIB(saved, const_cast<LPSTR>("C:\\PIC.BMP")), 0);
        q._DESTROYDIB(saved);
        HDC screen = GetDC(0);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 30, 20);
        ReleaseDC(0, screen);
        for (const Export& e : exports) {
            SCOPED_TRACE(e.name);
            EXPECT_FALSE(e.call(q, dib, bitmap)); // works unhindered, and warms what it uses
            // Taken after the unhindered call, so anything the library keeps from first use is
            // part of the baseline and not counted as a leak.
            size_t blocks = heap().live_count();
            size_t objects = automation.session().handles().count();
            int failed = 0;
            // n picks which allocation fails. An export that makes three, for example, fails at
            // most for n = 1 to 3; for 4 to 8 the fault is never reached and the call must still
            // clean up after itself.
            for (uint32_t n = 1; n <= 8; ++n) {
                heap().fail_nth_allocation(n);
                failed += e.call(q, dib, bitmap);
                // Disarms a fault that was not reached, so it cannot hit a later allocation
                // outside the call.
                heap().fail_nth_allocation(0);
                EXPECT_EQ(heap().live_count(), blocks) << "fault " << n;
                EXPECT_EQ(heap().locked_count(), 0u) << "fault " << n;
                EXPECT_EQ(automation.session().handles().count(), objects) << "fault " << n;
            }
            if (e.allocates) {
                // One failure is enough, since larger values of n may lie beyond the export's last
                // allocation.
                EXPECT_GE(failed, 1);
            } else {
                EXPECT_EQ(failed, 0);
            }
        }
        DeleteObject(bitmap);
        q._DESTROYDIB(dib);
    });
    // With the task over, even the blocks counted in the baselines must be gone.
    EXPECT_EQ(heap().live_count(), 0u);
}

} // namespace
} // namespace w16::testing
