// The script's steps as one table: each verb with its form (the arguments and options it takes,
// which the parser checks and its messages show) and the action that carries it out. A new step
// is one row of the table in script_steps.cpp; docs/scripting.md describes every row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w16::session {

class StepContext;
struct ScriptArg;
struct ScriptStep;
struct StepOutcome;

enum class ParamKind : uint8_t {
    Text,     // any word or quoted text
    Number,   // a whole number from `low` to `high`
    Choice,   // one of the words of `choices` ("vga|svga|hicolor")
    Chord,    // keys joined by '+' ("ctrl+shift+s")
    Size,     // WIDTHxHEIGHT, each from `low` to `high`
    HostFile, // a file beside the script, never outside its folder
    OutName,  // a file name (never a path) for the outputs, ending in `extension`
};

struct StepParam {
    std::string_view name = {}; // as the form shows it: "X", "\"TITLE\"", "vga|svga|hicolor"
    ParamKind kind = ParamKind::Text;
    int64_t low = 0;
    int64_t high = 0;
    std::string_view choices = {};   // for Choice; the name when empty
    std::string_view extension = {}; // for OutName
    bool optional = false;           // may be left out; only the last parameters are
    bool repeated = false;           // the last parameter may come again and again
    std::string_view key = {};       // for a key=value option: its key
};

// Preparations may come before boot and do not boot the session; every other step boots it.
enum class StepPhase : uint8_t { Preparation, Session };

using StepAction = StepOutcome (*)(StepContext&, const ScriptStep&);

struct StepVerb {
    std::string_view name; // one word, or two for the families: "expect window", "clip bmp"
    std::vector<StepParam> params;
    std::vector<StepParam> options;
    StepPhase phase = StepPhase::Session;
    StepAction action = nullptr;
};

// Every step, in the order the documentation describes them.
const std::vector<StepVerb>& step_verbs();
const StepVerb* find_step_verb(std::string_view name);
// Whether some step's name is `word` followed by a second word ("expect", "clip").
bool is_step_family(std::string_view word);
// The step as its documentation writes it: `click X Y`, `expect job N "DOCUMENT" [pages=N]`.
std::string step_form(const StepVerb& verb);
// Checks one argument against its parameter and reads its number; the problem, or empty.
std::string check_param(const StepParam& param, ScriptArg& arg);

} // namespace w16::session
