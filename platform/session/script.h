// The scripts that `w16 run` carries out: one step a line, words separated by blanks, `#` to the
// end of the line a comment, texts in double quotes with \n \t \" \\ and \xNN escapes, options
// as key=value. Scripts are UTF-8; every text is turned into code page 1252 here, so the steps
// carry exactly the bytes the programs will see. Each line is checked against its step's form
// (script_verbs.h) as it is read, so a script that parses runs without surprises of syntax.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w16::session {

struct StepVerb;

struct ScriptArg {
    std::string text; // cp1252
    bool quoted = false;
    std::string key;    // for key=value options, else empty
    int64_t number = 0; // the value of an argument the step's form reads as a number
};

struct ScriptStep {
    int line = 0;
    const StepVerb* verb = nullptr;
    std::string name;            // the step's words: "click", "expect window", "clip bmp"
    std::vector<ScriptArg> args; // what follows the name, in order
    std::vector<ScriptArg> options;
    std::string source; // the line as written, for messages

    const std::string& text(size_t i) const { return args.at(i).text; }
    int64_t number(size_t i) const { return args.at(i).number; }
    std::optional<std::string> option(std::string_view key) const;
    const ScriptArg* option_arg(std::string_view key) const;
};

struct ScriptParseError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::optional<ScriptParseError> error;
};

ParsedScript parse_script(std::string_view utf8);

// UTF-8 to code page 1252; a character that 1252 cannot show gives nothing.
std::optional<std::string> utf8_to_cp1252(std::string_view utf8);

// A chord such as "ctrl+shift+s", "alt+f4", "enter", "prtsc": its virtual-key codes in the order
// written, or nothing when a key name is unknown.
std::optional<std::vector<uint8_t>> parse_chord(std::string_view chord);

} // namespace w16::session
