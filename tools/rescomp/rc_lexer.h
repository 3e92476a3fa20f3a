// The tokens of an .rc file and the headers it includes, with the preprocessor's part done:
// #include "header" (relative to the including file), #define of object-like macros (expanded
// where their name is used), #undef, #ifdef / #ifndef / #if NUMBER / #else / #endif, and // and
// /* */ comments. Of an included C header (.h, .c) only the preprocessor's lines are read, so it
// may hold the program's declarations too. #include <...> names the platform's own headers,
// whose names rescomp knows already (symbols.h), so it is passed over. Texts are turned into
// code page 1252.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rescomp {

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // a name, a text's bytes, or the punctuation character
    uint32_t number = 0;
    std::string file;
    int line = 0;

    // Keywords are matched without regard to case, as the old compilers did.
    bool is(TokenKind k, std::string_view t) const {
        if (kind != k || text.size() != t.size())
            return false;
        for (size_t i = 0; i < t.size(); ++i) {
            char c = text[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != t[i])
                return false;
        }
        return true;
    }
    bool is_word(std::string_view t) const { return is(TokenKind::Name, t); }
    bool is_punct(char c) const {
        return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
    }
};

// Every token of `path` after preprocessing, ending with one End token. Refusals are RcError.
// The files it includes are added to `dependencies` when given.
std::vector<Token> tokenize_rc(const std::filesystem::path& path,
                               std::vector<std::string>* dependencies = nullptr);
// The same for a text in memory, reported under `name`; includes are looked up beside `base`.
std::vector<Token> tokenize_rc_text(const std::string& text, const std::string& name,
                                    const std::filesystem::path& base,
                                    std::vector<std::string>* dependencies = nullptr);

// UTF-8 sequences in `bytes` become their code page 1252 bytes; other bytes stay as they are.
// False when a character has no place in the code page.
bool utf8_to_cp1252(const std::string& bytes, std::string& out);

} // namespace rescomp
