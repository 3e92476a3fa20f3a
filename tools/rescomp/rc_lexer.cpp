/*
 * Turns a resource script into one flat vector of tokens and does the preprocessor's work in the
 * same pass. Preprocessor::process walks the characters of a text, sends directives to
 * directive_line and passes the other text it reads to lex_one and then to emit, which expands
 * macros into the output. A quoted #include makes directive_line call process again, so headers
 * are read in place, at the point of their #include. Bytes of texts go through utf8_to_cp1252 as
 * they are lexed. A Preprocessor serves one run, since run moves the tokens out, and an error ends
 * it by throwing RcError.
 */
#include "rc_lexer.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "rc_error.h"

namespace rescomp {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxIncludeDepth = 16;

// The body is kept as lexed, with the names in it not yet expanded. emit expands them at each use,
// so a macro may name another one that is defined later.
struct Macro {
    std::vector<Token> body;
    // Set for a name with '(' directly after it. Such a macro counts for #ifdef, but its body
    // stays empty and using it in text that is read is an error.
    bool function_like = false;
};

// The characters of code page 1252 at 0x80 to 0x9F (0 where the page has none).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Finds the code page byte of one code point. Below 0x80 and from 0xA0 to 0xFF the two are equal;
// the rest is searched for in kCp1252High, where index plus 0x80 is the byte: 0x2019 stands at
// index 18 and gives 0x92. On false, out is left untouched.
bool cp1252_byte(uint32_t code, char& out) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        out = static_cast<char>(code);
        return true;
    }
    // Code points 0x80 to 0x9F come here too and find no entry, so these control characters are
    // refused.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == code) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// Holds what outlives a single file. A nested process call has its own position and line, but
// shares the macros, conditions and output, so a header's definitions hold for the text after its
// #include.
class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string>* dependencies) : m_dependencies(dependencies) {}

    // process notes its file and line when it finishes, and the outermost call finishes last. The
    // End token therefore carries the main file and its last line, which is where a parser that
    // runs out of tokens reports the error.
    std::vector<Token> run(const std::string& text, const std::string& name, const fs::path& base) {
        process(text, name, base, 0);
        Token end;
        end.kind = TokenKind::End;
        end.file = m_last_file.empty() ? name : m_last_file;
        end.line = m_last_line;
        m_tokens.push_back(end);
        return std::move(m_tokens);
    }

private:
    // One entry for each open #if, #ifdef or #ifndef. It is pushed even where lines are not read,
    // so that an #endif there pops its own entry and not an outer one.
    struct Condition {
        bool active; // this branch's lines are read
        bool taken;  // some branch of this #if was active
        // Whether the lines around the #if are read. #else needs it, since active alone does not
        // tell why a branch is off.
        bool outer_active;
    };

    [[noreturn]] void fail(const std::string& file, int line, const std::string& message) {
        throw RcError(file, line, message);
    }

    // Looking at the innermost entry is enough, as its active was computed with the state outside
    // already included.
    bool active() const { return m_conditions.empty() || m_conditions.back().active; }

    // Each turn of the loop deals with one thing at pos: a blank, a comment, a directive, a
    // stretch that is not read, or a token. Blanks and comments leave line_start alone, so a
    // directive may follow them on its line.
    void process(const std::string& text, const std::string& file, const fs::path& base,
                 int depth) {
        // The stack is shared with the including file, so the end of the text is checked against
        // this count and not against zero.
        size_t conditions_at_start = m_conditions.size();
        // Of a C header only the preprocessor's lines count, as the old compilers read them: its
        // declarations are for the program's code.
        std::string extension = fs::path(file).extension().string();
        // The main text is read in full whatever its extension; only included files are judged by
        // theirs.
        bool declarations_only = depth > 0 && (extension == ".h" || extension == ".H" ||
                                               extension == ".c" || extension == ".C");
        size_t pos = 0;
        int line = 1;
        bool line_start = true;
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
                line_start = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
                continue;
            }
            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                // The newline is left for the next turn, which counts it.
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
                continue;
            }
            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                size_t close = text.find("*/", pos + 2);
                if (close == std::string::npos)
                    fail(file, line, "the comment is not closed");
                // pos jumps over the whole comment, so its newlines have to be counted here.
                for (size_t i = pos; i < close; ++i)
                    if (text[i] == '\n')
                        ++line;
                pos = close + 2;
                continue;
            }
            // Directives are handled even where lines are not read, since #else and #endif must be
            // seen for a skipped branch to end.
            if (c == '#' && line_start) {
                size_t end = pos;
                std::string directive;
                // A directive runs to the end of its line; a backslash at the end continues it.
                while (end < text.size() && text[end] != '\n') {
                    // The pair becomes one blank, so the words on both sides stay apart. line
                    // moves on as well, so errors in a continued directive name its last line.
                    if (text[end] == '\\' && end + 1 < text.size() && text[end + 1] == '\n') {
                        directive.push_back(' ');
                        end += 2;
                        ++line;
                        continue;
                    }
                    directive.push_back(text[end]);
                    ++end;
                }
                // The '#' is dropped here. pos then stops at the newline, which the main loop
                // counts.
                directive_line(directive.substr(1), file, line, base, depth);
                pos = end;
                continue;
            }
            line_start = false;
            if (!active() || declarations_only) {
                // Lines that are not read (a branch not taken, or the C code of a header) are
                // passed over to their end without being taken apart.
                while (pos < text.size() && text[pos] != '\n' &&
                       !(text[pos] == '/' && pos + 1 < text.size() &&
                         (text[pos + 1] == '*' || text[pos + 1] == '/')))
                    ++pos;
                continue;
            }
            Token token = lex_one(text, pos, file, line);
            emit(token, 0);
        }
        if (m_conditions.size() != conditions_at_start)
            fail(file, line, "#if without #endif");
        m_last_file = file;
        m_last_line = line;
    }

    // Lexes the token that starts at pos and leaves pos just behind it. The caller has skipped
    // blanks and comments, and pos must be inside the text. process and lex_line both use it, so
    // macro bodies and directive arguments follow the same rules as the script's text.
    Token lex_one(const std::string& text, size_t& pos, const std::string& file, int& line) {
        Token token;
        token.file = file;
        token.line = line;
        char c = text[pos];
        if (c == '"') {
            token.kind = TokenKind::String;
            std::string raw;
            ++pos;
            // A quote mark is written doubled or after a backslash, so "a""b" gives a"b. The text
            // has to end on the line it began on.
            for (;;) {
                if (pos >= text.size() || text[pos] == '\n')
                    fail(file, line, "the text is not closed");
                char d = text[pos++];
                if (d == '"') {
                    if (pos < text.size() && text[pos] == '"') {
                        raw.push_back('"');
                        ++pos;
                        continue;
                    }
                    break;
                }
                if (d != '\\') {
                    raw.push_back(d);
                    continue;
                }
                if (pos >= text.size())
                    fail(file, line, "the text is not closed");
                char e = text[pos++];
                switch (e) {
                case 'n':
                    raw.push_back('\n');
                    break;
                case 't':
                    raw.push_back('\t');
                    break;
                case 'r':
                    raw.push_back('\r');
                    break;
                case 'a':
                    raw.push_back('\a');
                    break;
                case 'b':
                    raw.push_back('\b');
                    break;
                case 'f':
                    raw.push_back('\f');
                    break;
                case 'v':
                    raw.push_back('\v');
                    break;
                case '\\':
                    raw.push_back('\\');
                    break;
                case '"':
                    raw.push_back('"');
                    break;
                case '\'':
                    raw.push_back('\'');
                    break;
                case 'x':
                // At most two digits are taken, so \x414 is the byte 0x41 followed by the
                // character 4.
                case 'X': {
                    int value = 0, digits = 0;
                    while (pos < text.size() && digits < 2 &&
                           std::isxdigit(static_cast<unsigned char>(text[pos]))) {
                        char h = text[pos++];
                        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                                  ? h - '0'
                                                  : (std::tolower(h) - 'a' + 10));
                        ++digits;
                    }
                    if (digits == 0)
                        fail(file, line, "\\x needs hex digits");
                    raw.push_back(static_cast<char>(value));
                    break;
                }
                default:
                    // One to three octal digits: \0 is a NUL byte, \101 is 65, and \400 would be
                    // 256 and is refused.
                    if (e >= '0' && e <= '7') {
                        int value = e - '0', digits = 1;
                        while (pos < text.size() && digits < 3 && text[pos] >= '0' &&
                               text[pos] <= '7') {
                            value = value * 8 + (text[pos++] - '0');
                            ++digits;
                        }
                        if (value > 0xFF)
                            fail(file, line, "the octal escape is above 255");
                        raw.push_back(static_cast<char>(value));
                        break;
                    }
                    fail(file, line, std::string("unknown escape \\") + e);
                }
            }
            // The conversion runs after the escapes, so their bytes pass through it too. An \xE9
            // before plain letters is no UTF-8 sequence and stays 0xE9.
            if (!utf8_to_cp1252(raw, token.text))
                fail(file, line, "the text holds a character that code page 1252 does not have");
            return token;
        }
        // A sign is no part of the number; it comes as a Punct token for the parser to apply. A
        // leading 0 does not mean octal: 010 is ten.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            token.kind = TokenKind::Number;
            uint64_t value = 0;
            bool hex =
                c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
            size_t start = pos;
            if (hex) {
                pos += 2;
                size_t digits = 0;
                while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
                    char h = text[pos++];
                    value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                              ? h - '0'
                                              : (std::tolower(h) - 'a' + 10));
                    ++digits;
                    // Checked after each digit, so value has at most 32 bits before the next step
                    // and the 64-bit arithmetic cannot wrap.
                    if (value > 0xFFFFFFFFull)
                        fail(file, line, "the number is larger than 32 bits");
                }
                if (digits == 0)
                    fail(file, line, "0x needs hex digits");
            } else {
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    value = value * 10 + static_cast<uint64_t>(text[pos++] - '0');
                    if (value > 0xFFFFFFFFull)
                        fail(file, line, "the number is larger than 32 bits");
                }
            }
            // Suffixes do not change the value but stay in the token's text: 0x10L has the number
            // 16 and the text 0x10L.
            while (pos < text.size() &&
                   (text[pos] == 'L' || text[pos] == 'l' || text[pos] == 'U' || text[pos] == 'u'))
                ++pos;
            // A letter stuck to the digits is an error, not the start of a name: 12ab is reported
            // as '12a'.
            if (pos < text.size() &&
                (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
                fail(file, line, "bad number '" + text.substr(start, pos - start + 1) + "'");
            token.number = static_cast<uint32_t>(value);
            token.text = text.substr(start, pos - start);
            return token;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = TokenKind::Name;
            size_t start = pos;
            while (pos < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
                ++pos;
            token.text = text.substr(start, pos - start);
            return token;
        }
        // Each of these is a token of one character, as is_punct expects. Other characters, such
        // as '.' or ';', are refused below.
        static const std::string kPunctuation = ",|{}()-+~";
        if (kPunctuation.find(c) != std::string::npos) {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            ++pos;
            return token;
        }
        fail(file, line, std::string("unexpected character '") + c + "'");
    }

    // Appends a token to the output or, for a macro's name, sends the tokens of its body through
    // emit again, so that macros within it expand too. An empty body, as an include guard has,
    // makes the name vanish.
    void emit(const Token& token, int depth) {
        if (token.kind == TokenKind::Name) {
            auto macro = m_macros.find(token.text);
            // A name is not expanded again inside its own expansion. With #define A B and #define
            // B A, the name A becomes B, then A, and stays so.
            if (macro != m_macros.end() && !m_expanding.count(token.text)) {
                if (macro->second.function_like)
                    fail(token.file, token.line,
                         "the macro " + token.text +
                             " takes arguments, which rescomp does not expand");
                // Bounds the recursion for long chains of different macros, which m_expanding does
                // not stop. Names at depths 0 to 32 are expanded.
                if (depth > 32)
                    fail(token.file, token.line, "the macro " + token.text + " expands too deep");
                m_expanding.insert(token.text);
                // The copies take on the place of use, so errors point there. The parser looks for
                // pictures beside the file named in the token, so a picture name from a header's
                // macro is resolved against the file that uses the macro.
                for (Token part : macro->second.body) {
                    part.file = token.file;
                    part.line = token.line;
                    emit(part, depth + 1);
                }
                m_expanding.erase(token.text);
                return;
            }
        }
        m_tokens.push_back(token);
    }

    // Lexes the rest of a directive into a vector of its own, without emit. Names are therefore
    // not expanded: #if needs a literal number and #include a literal text, not a macro for one. A
    // comment opened here must close within the directive.
    std::vector<Token> lex_line(const std::string& text, const std::string& file, int line) {
        std::vector<Token> tokens;
        size_t pos = 0;
        int lines = line;
        while (pos < text.size()) {
            char c = text[pos];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++pos;
                continue;
            }
            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/')
                break;
            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                size_t close = text.find("*/", pos + 2);
                if (close == std::string::npos)
                    fail(file, line, "the comment is not closed");
                pos = close + 2;
                continue;
            }
            tokens.push_back(lex_one(text, pos, file, lines));
        }
        return tokens;
    }

    // Acts on one directive, given without its '#' and with continued lines joined. The
    // conditionals come before the check of active() and the rest after it; this order keeps
    // nested conditionals matched inside a branch that is not read.
    void directive_line(const std::string& directive, const std::string& file, int line,
                        const fs::path& base, int depth) {
        size_t pos = 0;
        while (pos < directive.size() && (directive[pos] == ' ' || directive[pos] == '\t'))
            ++pos;
        size_t word_end = pos;
        while (word_end < directive.size() &&
               std::isalpha(static_cast<unsigned char>(directive[word_end])))
            ++word_end;
        std::string word = directive.substr(pos, word_end - pos);
        std::string rest = directive.substr(word_end);

        if (word == "ifdef" || word == "ifndef") {
            std::vector<Token> tokens = lex_line(rest, file, line);
            if (tokens.size() != 1 || tokens[0].kind != TokenKind::Name)
                fail(file, line, "#" + word + " needs one name");
            bool defined = m_macros.count(tokens[0].text) > 0;
            bool value = word == "ifdef" ? defined : !defined;
            // Both calls of active() are made before the push, so they tell the state outside this
            // condition. Where that is off, active stays false whatever value is.
            m_conditions.push_back({active() && value, value, active()});
            return;
        }
        if (word == "if") {
            std::vector<Token> tokens = lex_line(rest, file, line);
            if (tokens.size() != 1 || tokens[0].kind != TokenKind::Number)
                fail(file, line, "#if takes one number here");
            // #if 0 passes over its lines and any other number reads them.
            bool value = tokens[0].number != 0;
            m_conditions.push_back({active() && value, value, active()});
            return;
        }
        if (word == "else") {
            if (m_conditions.empty())
                fail(file, line, "#else without #if");
            Condition& condition = m_conditions.back();
            // After #if 1 taken is true and the #else lines are passed over; after #if 0 they are
            // read, provided the lines outside are. Setting taken then keeps a second #else from
            // being read.
            condition.active = condition.outer_active && !condition.taken;
            condition.taken = true;
            return;
        }
        if (word == "endif") {
            if (m_conditions.empty())
                fail(file, line, "#endif without #if");
            m_conditions.pop_back();
            return;
        }
        // From here on a directive in lines that are not read is dropped unchecked, so an #error
        // or #include in a branch not taken has no effect.
        if (!active())
            return;
        if (word == "define") {
            size_t name_start = 0;
            while (name_start < rest.size() &&
                   (rest[name_start] == ' ' || rest[name_start] == '\t'))
                ++name_start;
            size_t name_end = name_start;
            while (
                name_end < rest.size() &&
                (std::isalnum(static_cast<unsigned char>(rest[name_end])) || rest[name_end] == '_'))
                ++name_end;
            std::string name = rest.substr(name_start, name_end - name_start);
            if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
                fail(file, line, "#define needs a name");
            Macro macro;
            // The '(' must touch the name: #define F(x) takes arguments, while #define F (1) is a
            // plain macro with three tokens in its body.
            macro.function_like = name_end < rest.size() && rest[name_end] == '(';
            // A plain body is lexed at its definition, so a character that lex_one does not know
            // is refused even if the macro is never used.
            if (!macro.function_like)
                macro.body = lex_line(rest.substr(name_end), file, line);
            // A later definition replaces an earlier one without an error.
            m_macros[name] = std::move(macro);
            return;
        }
        if (word == "undef") {
            std::vector<Token> tokens = lex_line(rest, file, line);
            if (tokens.size() != 1 || tokens[0].kind != TokenKind::Name)
                fail(file, line, "#undef needs one name");
            m_macros.erase(tokens[0].text);
            return;
        }
        if (word == "include") {
            // Looked at before lexing, since lex_one does not know '<'.
            size_t open = rest.find_first_not_of(" \t");
            if (open != std::string::npos && rest[open] == '<')
                return;
            std::vector<Token> tokens = lex_line(rest, file, line);
            if (tokens.size() != 1 || tokens[0].kind != TokenKind::String)
                fail(file, line, "#include needs a file name in quotes");
            if (depth + 1 > kMaxIncludeDepth)
                fail(file, line, "#include nests too deep");
            fs::path included = base / tokens[0].text;
            std::ifstream stream(included, std::ios::binary);
            if (!stream)
                fail(file, line, "cannot open " + tokens[0].text);
            // Added once the file could be opened, and again at each #include of it, so a header
            // read twice is listed twice.
            if (m_dependencies)
                m_dependencies->push_back(included.string());
            std::stringstream content;
            content << stream.rdbuf();
            // The header's own folder becomes the base for its includes. No record is kept of
            // files already read, so only a header's guards keep a second #include from processing
            // its lines again.
            process(content.str(), included.string(), included.parent_path(), depth + 1);
            return;
        }
        if (word == "pragma")
            return;
        if (word == "error")
            fail(file, line, "#error" + rest);
        fail(file, line, "unknown directive #" + word);
    }

    // Owned by the caller; null when no list is wanted.
    std::vector<std::string>* m_dependencies;
    std::vector<Token> m_tokens;
    std::map<std::string, Macro> m_macros;
    // The macros whose bodies emit is inside at the moment; empty again after each token of the
    // text.
    std::set<std::string> m_expanding;
    std::vector<Condition> m_conditions;
    std::string m_last_file;
    int m_last_line = 1;
};

} // namespace

// Decodes each sequence and writes its code page byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC,
// which becomes 0x80. out is cleared first, so it must not be the same string as bytes. On false
// it holds only the part before the refused character.
bool utf8_to_cp1252(const std::string& bytes, std::string& out) {
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        int length = byte >= 0xF0 && byte < 0xF8   ? 4
                     : byte >= 0xE0                ? 3
                     : byte >= 0xC2 && byte < 0xE0 ? 2
                                                   : 1;
        // ASCII bytes, bytes that cannot start a sequence and sequences cut off by the end of the
        // string are copied as they are.
        if (byte < 0x80 || length == 1 || i + static_cast<size_t>(length) > bytes.size()) {
            out.push_back(bytes[i++]);
            continue;
        }
        // Keeps the value bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for a length of 2,
        // 3 or 4.
        uint32_t code = byte & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Not UTF-8: the byte is taken as code page 1252 already.
            out.push_back(bytes[i++]);
            continue;
        }
        char mapped;
        if (!cp1252_byte(code, mapped))
            return false;
        out.push_back(mapped);
        i += static_cast<size_t>(length);
    }
    return true;
}

std::vector<Token> tokenize_rc_text(const std::string& text, const std::string& name,
                                    const std::filesystem::path& base,
                                    std::vector<std::string>* dependencies) {
    // A new object for each text, so the macros of one script do not reach the next.
    Preprocessor preprocessor(dependencies);
    // An editor's UTF-8 mark at the start is no part of the text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        return preprocessor.run(text.substr(3), name, base);
    return preprocessor.run(text, name, base);
}

std::vector<Token> tokenize_rc(const std::filesystem::path& path,
                               std::vector<std::string>* dependencies) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw RcError(path.string(), 0, "cannot open the file");
    std::stringstream content;
    content << stream.rdbuf();
    // path serves twice: as the name in errors and, through its folder, as the place where
    // includes are looked up.
    return tokenize_rc_text(content.str(), path.string(), path.parent_path(), dependencies);
}

} // namespace rescomp
