// Typing into Notepad as a person does: one key event after another, the session running until
// idle after each, so that the edit control takes the character, moves its caret and repaints.
// The same number of characters goes into one long line and into lines of 60 characters; the
// time per character (items_per_second) should not fall as the count grows, in either. The
// session's tasks run on threads of their own, so the wall-clock time is the one to read.
#include <benchmark/benchmark.h>

#include <optional>

#include "session/automation.h"
#include "user/input_queue.h"
#include "w16/api_user.h"

namespace {

constexpr int kShortLine = 60;

void type_into_notepad(benchmark::State& state, int line_length) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<w16::Automation> automation;
        automation.emplace();
        automation->start("NOTEPAD.EXE");
        automation->run_until_idle();
        HWND edit = GetWindow(FindWindow("Notepad", nullptr), GW_CHILD);
        auto& input = w16::user::InputQueue::of(automation->session());
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            bool end_of_line = line_length && i % line_length == line_length - 1;
            auto key = static_cast<uint8_t>(end_of_line ? VK_RETURN : 'A' + i % 26);
            input.push_key(key, true);
            input.push_key(key, false);
            if (!automation->run_until_idle().idle)
                state.SkipWithError("Notepad did not go idle");
        }
        state.PauseTiming();
        // A line break is two characters of the text.
        int expected = count + (line_length ? count / line_length : 0);
        if (GetWindowTextLength(edit) != expected)
            state.SkipWithError("the text is not what was typed");
        automation.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void counts(benchmark::internal::Benchmark* bench) {
    for (int count : {1000, 2000, 4000, 8000})
        bench->Arg(count);
    bench->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(type_into_notepad, OneLongLine, 0)->Apply(counts);
BENCHMARK_CAPTURE(type_into_notepad, ShortLines, kShortLine)->Apply(counts);

} // namespace
