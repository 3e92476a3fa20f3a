/*
 * Turns the text of a script into checked steps without running them. parse_script cuts the UTF-8
 * text into lines, a LineReader splits each line into arguments in code page 1252, and read_step
 * finds the verb, separates arguments from options and has check_step hold them against the verb's
 * form. check_param also stores the numbers it reads in the argument, so later users need not
 * parse them again. Problems travel as message strings, with empty meaning none, and the first one
 * ends the parse.
 */
#include "session/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>

#include "session/script_verbs.h"

namespace w16::session {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; 0 where the byte is unassigned.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x00 to 0x7F and 0xA0 to 0xFF equal their code points; the rest goes through the table,
// where U+0160 sits at index 10 and gives 0x8A. Code points U+0080 to U+009F have no form and give
// nullopt.
std::optional<char> cp1252_of(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return static_cast<char>(code_point);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == code_point)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 character at `pos`; nothing for a malformed sequence.
std::optional<uint32_t> next_code_point(std::string_view text, size_t& pos) {
    // pos must be inside the text, which the callers check, and moves only when a whole character
    // was read.
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    // The lead byte's top bits give the number of bytes that follow: 110 one, 1110 two, 11110
    // three. A continuation byte in this place matches none of them.
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
        return std::nullopt;
    // The mask keeps the lead's payload bits, 0x0F for two following bytes. E2 82 AC gives 2, then
    // 0x82, then 0x20AC, the euro sign.
    uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (c & 0x3F);
    }
    pos += static_cast<size_t>(extra) + 1;
    return value;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one line from left to right, with pos at the first unread byte. error stays empty unless
// reading failed, which is how a caller of next() tells a bad line from the end of one.
struct LineReader {
    std::string_view text;
    size_t pos = 0;
    std::string error;

    bool at_end() const { return pos >= text.size(); }
    void skip_blanks() {
        // A carriage return counts as a blank, so scripts with CRLF line ends read like those with
        // LF.
        while (!at_end() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r'))
            ++pos;
    }

    // Appends one source character (an escape inside quotes, or a UTF-8 character) as cp1252.
    // Outside quotes a backslash is itself, so DOS paths read as written.
    bool take_char(std::string& out, bool in_quotes) {
        if (in_quotes && text[pos] == '\\' && pos + 1 < text.size()) {
            char c = text[pos + 1];
            // The two digits name a code page 1252 byte directly: \x41 gives A, 4 * 16 + 1 = 65.
            // Without two hex digits the backslash stays as text.
            if (c == 'x' && pos + 3 < text.size() && hex_digit(text[pos + 2]) >= 0 &&
                hex_digit(text[pos + 3]) >= 0) {
                out += static_cast<char>(hex_digit(text[pos + 2]) * 16 + hex_digit(text[pos + 3]));
                pos += 4;
                return true;
            }
            // Pairs of the letter after the backslash and the character it stands for. In quotes a
            // path such as C:\temp needs its backslash doubled, because \t is a tab there.
            const char* escapes = "n\nt\t\"\"\\\\";
            for (const char* e = escapes; *e; e += 2)
                if (c == e[0]) {
                    out += e[1];
                    pos += 2;
                    return true;
                }
            // Any other backslash is itself, so DOS paths read as written in quotes too.
            out += '\\';
            ++pos;
            return true;
        }
        std::optional<uint32_t> code_point = next_code_point(text, pos);
        if (!code_point) {
            error = "the line is not valid UTF-8";
            return false;
        }
        std::optional<char> byte = cp1252_of(*code_point);
        if (!byte) {
            error = "a character has no code page 1252 form";
            return false;
        }
        out += *byte;
        return true;
    }

    // Expects pos at the opening quote and leaves it behind the closing one. An escaped quote does
    // not end the text, because take_char consumes both of its characters.
    bool quoted(std::string& out) {
        ++pos; // opening quote
        while (!at_end() && text[pos] != '"')
            if (!take_char(out, true))
                return false;
        if (at_end()) {
            error = "a quoted text is not closed";
            return false;
        }
        ++pos;
        return true;
    }

    // Reads the next argument; false at the end of the line or on an error (error set).
    bool next(ScriptArg& arg) {
        skip_blanks();
        // Only a # at the start of an argument begins a comment; within a word or quotes it is
        // text.
        if (at_end() || text[pos] == '#')
            return false;
        arg = {};
        if (text[pos] == '"') {
            arg.quoted = true;
            return quoted(arg.text);
        }
        std::string word;
        while (!at_end() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\r') {
            if (text[pos] == '"') {
                // A quote may open only straight after an equals sign: title="My text" gives the
                // key title and the text between the quotes.
                if (word.empty() || word.back() != '=') {
                    error = "a quote in the middle of a word";
                    return false;
                }
                arg.key = word.substr(0, word.size() - 1);
                arg.quoted = true;
                if (!quoted(arg.text))
                    return false;
                return true;
            }
            if (!take_char(word, false))
                return false;
        }
        // Splits at the first equals sign, so a=b=c gives key a and text b=c. A leading one makes
        // no key and the word stays whole.
        size_t eq = word.find('=');
        if (eq != std::string::npos && eq > 0) {
            arg.key = word.substr(0, eq);
            arg.text = word.substr(eq + 1);
        } else {
            arg.text = word;
        }
        return true;
    }
};

std::string quoted_word(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A whole number in decimal, with an optional minus sign, that fits 64 bits.
std::optional<int64_t> whole_number(std::string_view text) {
    int64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character that is no digit, so 12ab fails on stop != end; a
    // value beyond 64 bits sets ec.
    if (ec != std::errc() || stop != end || text.empty() || text[0] == '+')
        return std::nullopt;
    return value;
}

std::string number_problem(const StepParam& param, std::string_view text, int64_t& value) {
    std::optional<int64_t> number = whole_number(text);
    if (!number)
        return std::string(param.name) + " must be a number, got " + quoted_word(text);
    if (*number < param.low || *number > param.high)
        return std::string(param.name) + " must be from " + std::to_string(param.low) + " to " +
               std::to_string(param.high) + ", got " + quoted_word(text);
    value = *number;
    return "";
}

std::vector<std::string_view> choices_of(const StepParam& param) {
    // A parameter without a list of choices is its own list: its name is split at the bars, so
    // on|off gives on and off. The words are views into param and last no longer than its text.
    std::string_view all = param.choices.empty() ? param.name : param.choices;
    std::vector<std::string_view> words;
    for (size_t start = 0; start <= all.size();) {
        size_t bar = all.find('|', start);
        words.push_back(all.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return words;
}

std::string plural(size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The number of arguments a form takes, as its message says it: "2 arguments", "1 or 2",
// "at least 1".
std::string arity(size_t required, size_t most, bool unbounded) {
    // arity(1, 2, false) gives "1 to 2 arguments", arity(1, 1, false) "1 argument" and arity(1, 3,
    // true) "at least 1 argument".
    if (unbounded)
        return "at least " + plural(required, "argument");
    if (required == most)
        return required == 0 ? std::string("no arguments") : plural(required, "argument");
    return std::to_string(required) + " to " + plural(most, "argument");
}

// Checks the step's arguments and options against its form; the problem, or empty.
std::string check_step(ScriptStep& step) {
    const StepVerb& verb = *step.verb;
    for (ScriptArg& option : step.options) {
        auto known = std::find_if(verb.options.begin(), verb.options.end(),
                                  [&](const StepParam& p) { return p.key == option.key; });
        if (known == verb.options.end()) {
            if (verb.options.empty())
                return "takes no key=value options, got " + quoted_word(option.key + "=");
            return "has no option " + quoted_word(option.key);
        }
        if (std::string problem = check_param(*known, option); !problem.empty())
            return problem;
    }
    size_t required = 0;
    bool unbounded = false;
    for (const StepParam& param : verb.params) {
        required += param.optional ? 0 : 1;
        unbounded = unbounded || param.repeated;
    }
    size_t most = verb.params.size();
    size_t given = step.args.size();
    if (given < required || (!unbounded && given > most))
        return "takes " + arity(required, most, unbounded) + ", got " + std::to_string(given);
    for (size_t i = 0; i < given; ++i) {
        // Arguments are matched by position, and those past the last parameter are checked against
        // it: with two parameters, four arguments use 0, 1, 1, 1. A verb without parameters has no
        // arguments left at this point, so most - 1 is not reached.
        const StepParam& param = verb.params[std::min(i, most - 1)];
        if (std::string problem = check_param(param, step.args[i]); !problem.empty())
            return problem;
    }
    return "";
}

} // namespace

// The first option with the key wins when it is given twice. The pointer stays valid while options
// is unchanged.
const ScriptArg* ScriptStep::option_arg(std::string_view key) const {
    for (const ScriptArg& arg : options)
        if (arg.key == key)
            return &arg;
    return nullptr;
}

std::optional<std::string> ScriptStep::option(std::string_view key) const {
    const ScriptArg* arg = option_arg(key);
    return arg ? std::optional<std::string>(arg->text) : std::nullopt;
}

// A verb print with a required file, an optional repeated page and an option copies named n reads
// "print file [page...] [copies=n]".
std::string step_form(const StepVerb& verb) {
    std::string form(verb.name);
    for (const StepParam& param : verb.params) {
        std::string word(param.name);
        if (param.repeated)
            word += "...";
        form += " " + (param.optional ? "[" + word + "]" : word);
    }
    for (const StepParam& option : verb.options)
        form += " [" + std::string(option.key) + "=" + std::string(option.name) + "]";
    return form;
}

// Returns the problem or an empty string. Number and Size also fill arg.number; the other kinds
// are judged by their text and leave it alone.
std::string check_param(const StepParam& param, ScriptArg& arg) {
    const std::string& text = arg.text;
    switch (param.kind) {
    case ParamKind::Text:
        return "";
    case ParamKind::Number:
        return number_problem(param, text, arg.number);
    case ParamKind::Choice: {
        std::vector<std::string_view> words = choices_of(param);
        if (std::find(words.begin(), words.end(), text) != words.end())
            return "";
        std::string list;
        for (size_t i = 0; i < words.size(); ++i)
            list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
        return "expected " + list + ", got " + quoted_word(text);
    }
    case ParamKind::Chord:
        return parse_chord(text) ? "" : "no key is named " + quoted_word(text);
    case ParamKind::Size: {
        size_t x = text.find('x');
        // Without an x the whole text is taken as the width and height stays empty, so 640 alone
        // is refused.
        std::optional<int64_t> width = whole_number(std::string_view(text).substr(0, x));
        std::optional<int64_t> height = x == std::string::npos
                                            ? std::nullopt
                                            : whole_number(std::string_view(text).substr(x + 1));
        if (!width || !height || *width < param.low || *width > param.high || *height < param.low ||
            *height > param.high)
            return std::string(param.name) + " must be two numbers from " +
                   std::to_string(param.low) + " to " + std::to_string(param.high) +
                   " joined by x, got " + quoted_word(text);
        // Width goes into the upper 32 bits and height into the lower: 640x480 gives 640 * 2^32 +
        // 480. This holds only while param.low keeps heights from being negative.
        arg.number = *width << 32 | *height;
        return "";
    }
    case ParamKind::HostFile: {
        // The script names files of its own folder: no absolute path, no way up and out.
        bool inside = !text.empty() && text[0] != '/' && text.find('\\') == std::string::npos;
        // Looks at each part between slashes and refuses one that is exactly two dots, so a/../b
        // fails while a..b passes.
        for (size_t start = 0; inside && start <= text.size();) {
            size_t slash = text.find('/', start);
            if (text.substr(start, slash == std::string::npos ? slash : slash - start) == "..")
                inside = false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return inside ? ""
                      : std::string(param.name) + " must be a file beside the script, got " +
                            quoted_word(text);
    }
    case ParamKind::OutName: {
        // Lower case serves the comparison only; arg.text keeps its spelling. param.extension has
        // to be in lower case to match.
        std::string name = lower(text);
        bool plain = !name.empty() && name.find('/') == std::string::npos &&
                     name.find('\\') == std::string::npos && name != "." && name != "..";
        // The name must be longer than the extension, so .pdf alone does not pass where .pdf is
        // asked for.
        bool ends =
            param.extension.empty() || (name.size() > param.extension.size() &&
                                        name.compare(name.size() - param.extension.size(),
                                                     param.extension.size(), param.extension) == 0);
        if (plain && ends)
            return "";
        return std::string(param.name) + " must be a file name" +
               (param.extension.empty() ? std::string()
                                        : " ending in " + std::string(param.extension)) +
               ", not a path, got " + quoted_word(text);
    }
    }
    return "";
}

// All or nothing: one malformed or unmappable character gives nullopt. Backslashes are ordinary
// characters here, unlike in quoted script text.
std::optional<std::string> utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        std::optional<uint32_t> code_point = next_code_point(utf8, pos);
        if (!code_point)
            return std::nullopt;
        std::optional<char> byte = cp1252_of(*code_point);
        if (!byte)
            return std::nullopt;
        out += *byte;
    }
    return out;
}

// Gives the Windows virtual-key codes in the order written: Ctrl+Shift+S becomes 0x11, 0x10, 0x53.
std::optional<std::vector<uint8_t>> parse_chord(std::string_view chord) {
    static const std::map<std::string, uint8_t> names = {
        {"shift", 0x10},  {"ctrl", 0x11},      {"alt", 0x12},     {"enter", 0x0D},
        {"return", 0x0D}, {"esc", 0x1B},       {"escape", 0x1B},  {"tab", 0x09},
        {"space", 0x20},  {"backspace", 0x08}, {"bs", 0x08},      {"del", 0x2E},
        {"delete", 0x2E}, {"ins", 0x2D},       {"insert", 0x2D},  {"home", 0x24},
        {"end", 0x23},    {"pgup", 0x21},      {"pgdn", 0x22},    {"left", 0x25},
        {"up", 0x26},     {"right", 0x27},     {"down", 0x28},    {"prtsc", 0x2C},
        {"pause", 0x13},  {"capslock", 0x14},  {"numlock", 0x90}, {"scrolllock", 0x91},
        {"apps", 0x5D},
    };
    std::vector<uint8_t> keys;
    size_t start = 0;
    while (start <= chord.size()) {
        size_t plus = chord.find('+', start);
        // A lone "+" names the plus key itself ("ctrl++").
        if (plus == start && plus + 1 == chord.size()) {
            keys.push_back(0xBB);
            break;
        }
        std::string name(chord.substr(start, plus == std::string_view::npos ? std::string_view::npos
                                                                            : plus - start));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A plus that lacks a name beside it, as in +a, ctrl+ or ctrl++a, ends here, and so does
        // an empty chord.
        if (name.empty())
            return std::nullopt;
        if (auto it = names.find(name); it != names.end()) {
            keys.push_back(it->second);
        } else if (name.size() == 1 &&
                   ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
            // Letters and digits have their upper-case ASCII code as virtual-key code.
            keys.push_back(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0]))));
        } else if (std::optional<int64_t> n = name[0] == 'f' && name.size() <= 3
                                                  ? whole_number(std::string_view(name).substr(1))
                                                  : std::nullopt) {
            if (*n < 1 || *n > 16)
                return std::nullopt;
            // f1 gives 0x70 and f12 gives 0x7B. The single letter f was taken by the branch above.
            keys.push_back(static_cast<uint8_t>(0x70 + *n - 1));
        } else {
            return std::nullopt;
        }
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    if (keys.empty())
        return std::nullopt;
    return keys;
}

namespace {

// Reads the step's name (one word, or two for a family such as "expect window") and sorts its
// arguments from its options; the problem, or empty.
std::string read_step(LineReader& reader, ScriptStep& step) {
    ScriptArg first;
    if (!reader.next(first))
        return reader.error;
    if (first.quoted || !first.key.empty())
        return "a step begins with its name, got " + quoted_word(first.text);
    step.name = first.text;
    std::vector<ScriptArg> words;
    for (ScriptArg arg; reader.next(arg);)
        words.push_back(std::move(arg));
    // A reading error is kept back until the verb is known, so that its message can begin with the
    // step's form; an unknown step is reported first.
    std::string problem = reader.error;
    // A family takes its second word into the name, so "expect window" is looked up as one verb
    // and window is not counted as an argument.
    if (is_step_family(first.text)) {
        if (words.empty() || words[0].quoted || !words[0].key.empty()) {
            std::string kinds;
            for (const StepVerb& verb : step_verbs())
                if (verb.name.starts_with(first.text + " "))
                    kinds += (kinds.empty() ? "" : ", ") +
                             std::string(verb.name.substr(first.text.size() + 1));
            return first.text + " needs one of " + kinds;
        }
        step.name += " " + words[0].text;
        words.erase(words.begin());
    }
    step.verb = find_step_verb(step.name);
    if (!step.verb)
        return "unknown step " + quoted_word(step.name);
    if (!problem.empty())
        return step_form(*step.verb) + ": " + problem;
    for (ScriptArg& word : words)
        (word.key.empty() ? step.args : step.options).push_back(std::move(word));
    if (std::string wrong = check_step(step); !wrong.empty())
        return step_form(*step.verb) + ": " + wrong;
    return "";
}

} // namespace

ParsedScript parse_script(std::string_view utf8) {
    ParsedScript parsed;
    int line_number = 0;
    for (size_t start = 0; start <= utf8.size();) {
        size_t end = utf8.find('\n', start);
        std::string_view line = utf8.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Blank and comment lines count too, so the number matches the line in the script; the
        // first is 1.
        ++line_number;
        LineReader reader;
        reader.text = line;
        reader.skip_blanks();
        if (!reader.at_end() && line[reader.pos] != '#') {
            ScriptStep step;
            step.line = line_number;
            step.source = std::string(line);
            while (!step.source.empty() && step.source.back() == '\r')
                step.source.pop_back();
            // The steps read before the problem stay in parsed, so a caller has to look at error
            // first.
            if (std::string problem = read_step(reader, step); !problem.empty()) {
                parsed.error = ScriptParseError{line_number, problem};
                return parsed;
            }
            parsed.steps.push_back(std::move(step));
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parsed;
}

} // namespace w16::session
