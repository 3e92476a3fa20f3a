// The script parser over arbitrary bytes: a script either parses into steps that each fit their
// step's form, or is refused with a line inside the text and a message; nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/verify.h"
#include "session/script.h"
#include "session/script_verbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    w16::session::ParsedScript parsed = w16::session::parse_script(text);
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (parsed.error) {
        VERIFY(parsed.error->line >= 1 && parsed.error->line <= lines);
        VERIFY(!parsed.error->message.empty());
        return 0;
    }
    int last = 0;
    for (const w16::session::ScriptStep& step : parsed.steps) {
        VERIFY(step.verb != nullptr && step.verb->action != nullptr);
        VERIFY(step.line > last && step.line <= lines);
        last = step.line;
        size_t required = 0;
        bool unbounded = false;
        for (const w16::session::StepParam& param : step.verb->params) {
            required += param.optional ? 0 : 1;
            unbounded = unbounded || param.repeated;
        }
        VERIFY(step.args.size() >= required);
        VERIFY(unbounded || step.args.size() <= step.verb->params.size());
        for (size_t i = 0; i < step.args.size(); ++i) {
            const auto& param = step.verb->params[std::min(i, step.verb->params.size() - 1)];
            if (param.kind == w16::session::ParamKind::Number)
                VERIFY(step.number(i) >= param.low && step.number(i) <= param.high);
        }
    }
    return 0;
}
