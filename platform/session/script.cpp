#include "session/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace w16::session {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; 0 where the byte is unassigned.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0))
        return std::nullopt;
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

struct LineReader {
    std::string_view text;
    size_t pos = 0;
    std::string error;

    bool at_end() const { return pos >= text.size(); }
    void skip_blanks() {
        while (!at_end() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r'))
            ++pos;
    }

    // Appends one source character (an escape inside quotes, or a UTF-8 character) as cp1252.
    // Outside quotes a backslash is itself, so DOS paths read as written.
    bool take_char(std::string& out, bool in_quotes) {
        if (in_quotes && text[pos] == '\\' && pos + 1 < text.size()) {
            char c = text[pos + 1];
            if (c == 'x' && pos + 3 < text.size() && hex_digit(text[pos + 2]) >= 0 &&
                hex_digit(text[pos + 3]) >= 0) {
                out += static_cast<char>(hex_digit(text[pos + 2]) * 16 + hex_digit(text[pos + 3]));
                pos += 4;
                return true;
            }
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

bool is_int(const std::string& text) {
    if (text.empty())
        return false;
    int value = 0;
    const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

bool is_out_name(const std::string& text, const char* extension) {
    if (text.empty() || text.find('/') != std::string::npos ||
        text.find('\\') != std::string::npos || text == "." || text == "..")
        return false;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string ext = extension;
    return lower.size() > ext.size() &&
           lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
}

using Args = std::vector<const ScriptArg*>;

// Each verb's rule: a message when the step's arguments do not fit, empty when they do.
std::string check_step(const ScriptStep& step) {
    Args a = step.positional();
    auto count = [&](size_t lo, size_t hi) { return a.size() >= lo && a.size() <= hi; };
    auto ints = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (i >= a.size() || !is_int(a[i]->text))
                return false;
        return true;
    };
    auto one_of = [](const std::string& text, std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (text == w)
                return true;
        return false;
    };
    auto no_options = [&] { return a.size() == step.args.size(); };
    const std::string& v = step.verb;

    if (v == "display") {
        if (!count(1, 2) || !one_of(a[0]->text, {"vga", "svga", "hicolor"}))
            return "display vga|svga|hicolor [WxH]";
        if (a.size() == 2) {
            const std::string& size = a[1]->text;
            size_t x = size.find('x');
            if (x == std::string::npos || !is_int(size.substr(0, x)) || !is_int(size.substr(x + 1)))
                return "display: the size is WIDTHxHEIGHT";
        }
        return "";
    }
    if (v == "profile")
        return count(4, 4) && no_options() ? "" : "profile DOSFILE SECTION KEY \"VALUE\"";
    if (v == "put") {
        if (!count(2, 2))
            return "put HOSTFILE DOSPATH";
        const std::string& host = a[0]->text;
        if (host.empty() || host[0] == '/' || host.find("..") != std::string::npos)
            return "put: the host file must lie beside the script";
        return "";
    }
    if (v == "delete")
        return count(1, 1) ? "" : "delete DOSPATH";
    if (v == "port")
        return count(2, 2) && ints(1, 1) ? "" : "port PORT MS";
    if (v == "boot" || v == "idle")
        return count(0, 0) ? "" : v + " takes nothing";
    if (v == "start")
        return count(1, 1) ? "" : "start \"COMMAND LINE\"";
    if (v == "key") {
        if (a.empty())
            return "key CHORD...";
        for (const ScriptArg* chord : a)
            if (!parse_chord(chord->text))
                return "key: unknown key in " + chord->text;
        return "";
    }
    if (v == "type")
        return count(1, 1) ? "" : "type \"TEXT\"";
    if (v == "move" || v == "click" || v == "dblclick" || v == "rclick")
        return count(2, 2) && ints(0, 2) ? "" : v + " X Y";
    if (v == "drag") {
        if (!count(4, 5) || !ints(0, 4) ||
            (a.size() == 5 && !one_of(a[4]->text, {"left", "right"})))
            return "drag X1 Y1 X2 Y2 [left|right]";
        return "";
    }
    if (v == "down" || v == "up")
        return count(3, 3) && one_of(a[0]->text, {"left", "right"}) && ints(1, 2)
                   ? ""
                   : v + " left|right X Y";
    if (v == "icon")
        return count(2, 2) && one_of(a[1]->text, {"click", "dblclick"})
                   ? ""
                   : "icon \"TITLE\" click|dblclick";
    if (v == "menu")
        return count(1, 1) ? "" : "menu \"ITEM\"";
    if (v == "button")
        return count(1, 1) ? "" : "button \"TEXT\"";
    if (v == "field" || v == "select")
        return count(2, 2) && ints(0, 1) ? "" : v + " ID \"TEXT\"";
    if (v == "clip") {
        if (a.empty())
            return "clip text \"TEXT\" | clip bmp HOSTFILE | clip clear";
        const std::string& what = a[0]->text;
        if ((what == "text" || what == "bmp") && a.size() == 2)
            return "";
        if (what == "clear" && a.size() == 1)
            return "";
        return "clip text \"TEXT\" | clip bmp HOSTFILE | clip clear";
    }
    if (v == "wait")
        return count(1, 1) && ints(0, 1) ? "" : "wait MS";
    if (v == "screenshot")
        return count(1, 1) && is_out_name(a[0]->text, ".png")
                   ? ""
                   : "screenshot FILE.png (a name, not a path)";
    if (v == "page")
        return count(3, 3) && ints(0, 2) && is_out_name(a[2]->text, ".png")
                   ? ""
                   : "page JOB PAGE FILE.png (a name, not a path)";
    if (v == "expect") {
        if (a.empty())
            return "expect WHAT ...";
        const std::string& o = a[0]->text;
        size_t n = a.size() - 1;
        if (o == "window")
            return (n == 1 || (n == 2 && one_of(a[2]->text, {"minimized", "hidden", "normal"})))
                       ? ""
                       : "expect window \"TITLE\" [minimized|hidden|normal]";
        if (o == "no-window")
            return n == 1 ? "" : "expect no-window \"TITLE\"";
        if (o == "icon")
            return n == 3 ? "" : "expect icon \"TITLE\" MODULE NAME";
        if (o == "dialog")
            return n == 2 ? "" : "expect dialog \"CAPTION\" \"TEXT\"";
        if (o == "no-dialog")
            return n == 0 ? "" : "expect no-dialog";
        if (o == "menu")
            return "";
        if (o == "hint")
            return n == 2 ? "" : "expect hint \"ITEM\" \"HINT\"";
        if (o == "jobs")
            return n == 1 && ints(1, 1) ? "" : "expect jobs N";
        if (o == "job") {
            if (n != 2 || !ints(1, 1))
                return "expect job N \"DOCUMENT\" [printer=NAME] [port=PORT] [pages=N] [state=...]";
            for (const ScriptArg& arg : step.args) {
                if (arg.key.empty())
                    continue;
                if (!one_of(arg.key, {"printer", "port", "pages", "state"}))
                    return "expect job: unknown option " + arg.key;
                if (arg.key == "pages" && !is_int(arg.text))
                    return "expect job: pages=N";
                if (arg.key == "state" &&
                    !one_of(arg.text, {"printed", "cancelled", "failed", "running"}))
                    return "expect job: state=printed|cancelled|failed|running";
            }
            return "";
        }
        if (o == "clipboard") {
            for (size_t i = 1; i < a.size(); ++i)
                if (!one_of(a[i]->text,
                            {"CF_TEXT", "CF_BITMAP", "CF_METAFILEPICT", "CF_DIB", "CF_PALETTE"}))
                    return "expect clipboard: unknown format " + a[i]->text;
            return "";
        }
        if (o == "profile")
            return n == 4 ? "" : "expect profile DOSFILE SECTION KEY \"VALUE\"";
        if (o == "file") {
            if (n != 1)
                return "expect file DOSPATH [size=N]";
            for (const ScriptArg& arg : step.args)
                if (!arg.key.empty() && (arg.key != "size" || !is_int(arg.text)))
                    return "expect file DOSPATH [size=N]";
            return "";
        }
        if (o == "no-file")
            return n == 1 ? "" : "expect no-file DOSPATH";
        if (o == "cursor")
            return n == 1 ? "" : "expect cursor NAME";
        return "unknown expectation " + o;
    }
    return "unknown step " + v;
}

} // namespace

std::optional<std::string> ScriptStep::option(std::string_view key) const {
    for (const ScriptArg& arg : args)
        if (arg.key == key)
            return arg.text;
    return std::nullopt;
}

std::vector<const ScriptArg*> ScriptStep::positional() const {
    std::vector<const ScriptArg*> out;
    for (const ScriptArg& arg : args)
        if (arg.key.empty())
            out.push_back(&arg);
    return out;
}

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
        if (name.empty())
            return std::nullopt;
        if (auto it = names.find(name); it != names.end()) {
            keys.push_back(it->second);
        } else if (name.size() == 1 &&
                   ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
            keys.push_back(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0]))));
        } else if (name[0] == 'f' && name.size() <= 3 && is_int(name.substr(1))) {
            int n = std::stoi(name.substr(1));
            if (n < 1 || n > 16)
                return std::nullopt;
            keys.push_back(static_cast<uint8_t>(0x70 + n - 1));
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

ParsedScript parse_script(std::string_view utf8) {
    ParsedScript parsed;
    int line_number = 0;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        std::string_view line = utf8.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++line_number;
        LineReader reader;
        reader.text = line;
        ScriptStep step;
        step.line = line_number;
        step.source = std::string(line);
        while (!step.source.empty() && (step.source.back() == '\r'))
            step.source.pop_back();
        ScriptArg verb;
        if (reader.next(verb)) {
            step.verb = verb.text;
            ScriptArg arg;
            while (reader.next(arg))
                step.args.push_back(arg);
            if (reader.error.empty() && (verb.quoted || !verb.key.empty()))
                reader.error = "a step begins with its name";
            if (reader.error.empty()) {
                if (step.verb == "expect" || step.verb == "clip") {
                    std::vector<const ScriptArg*> positional = step.positional();
                    if (!positional.empty())
                        step.object = positional[0]->text;
                }
                std::string problem = check_step(step);
                if (!problem.empty())
                    reader.error = problem;
            }
            if (!reader.error.empty()) {
                parsed.error = ScriptParseError{line_number, reader.error};
                return parsed;
            }
            parsed.steps.push_back(std::move(step));
        } else if (!reader.error.empty()) {
            parsed.error = ScriptParseError{line_number, reader.error};
            return parsed;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parsed;
}

} // namespace w16::session
