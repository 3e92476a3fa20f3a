/*
 * Parses the lexer's tokens into compiled resources by recursive descent. Parser::run calls
 * statement until the End token; statement reads a name and a type and hands over to picture,
 * dialog or version_info, which encode a CompiledResource and store it with add. String tables
 * differ: their strings gather in m_string_blocks over the whole script, and run makes resources
 * of them at the end. The methods share one position, m_pos, which only moves forward, so nothing
 * is read twice. An error ends the whole parse by throwing RcError with the place of a token.
 */
#include "rc_parser.h"

#include <algorithm>
#include <map>

#include "picture_encoder.h"
#include "user/dialog_template_encoding.h"
#include "pixel_art.h"
#include "rc_error.h"
#include "symbols.h"
#include "version_encoder.h"

namespace rescomp {

namespace {

namespace fs = std::filesystem;

// Window style bits with the values Windows gives them. kWsCaption contains the bit of kWsBorder,
// so a window with a caption has a border too.
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kWsVScroll = 0x00200000;

// Changes a to z only, the same range that Token::is folds; accented letters of the code page stay
// as they are.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The parser accepts these words and drops them; no resource keeps them. The list must be in
// capitals, since is_word folds only the token's side of the comparison.
bool is_memory_option(const Token& token) {
    static const char* const kOptions[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                           "MOVEABLE", "DISCARDABLE", "PURE",
                                           "IMPURE",   "SHARED",      "NONSHARED"};
    for (const char* option : kOptions)
        if (token.is_word(option))
            return true;
    return false;
}

// The result of a style expression: bits to add to a default and, from NOT, bits to take away.
// clear is applied last and so wins over set: on a base of 0x50000000, a clear of kWsVisible
// leaves 0x40000000.
struct Style {
    uint32_t set = 0;
    uint32_t clear = 0;
    uint32_t apply(uint32_t base) const { return (base | set) & ~clear; }
};

// How a dialog item is written, and what it gets when nothing else is said.
struct ControlForm {
    // In capitals, as is_word needs it.
    const char* keyword;
    // False for the statements that begin with the id and have no text.
    bool has_text;
    const char* class_name;
    // control() joins this with child and visible, so DEFPUSHBUTTON starts from 0x50010001 before
    // the script's own style is applied.
    uint32_t default_style;
};

constexpr ControlForm kControlForms[] = {
    {"LTEXT", true, "STATIC", 0x00 | kWsGroup},
    {"CTEXT", true, "STATIC", 0x01 | kWsGroup},
    {"RTEXT", true, "STATIC", 0x02 | kWsGroup},
    {"PUSHBUTTON", true, "BUTTON", 0x00 | kWsTabStop},
    {"DEFPUSHBUTTON", true, "BUTTON", 0x01 | kWsTabStop},
    {"CHECKBOX", true, "BUTTON", 0x02 | kWsTabStop},
    {"RADIOBUTTON", true, "BUTTON", 0x04 | kWsTabStop},
    {"GROUPBOX", true, "BUTTON", 0x07},
    {"EDITTEXT", false, "EDIT", 0x00 | kWsBorder | kWsTabStop},
    {"LISTBOX", false, "LISTBOX", 0x01 | kWsBorder | kWsVScroll},
    {"COMBOBOX", false, "COMBOBOX", 0x01 | kWsTabStop},
};

// Counts one level of a recursive descent for as long as it lasts.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    // Runs on a return as well as on a thrown error, so the count matches the levels that are
    // open.
    ~DepthGuard() { --m_depth; }
    // A copy would lower the count a second time when it is destroyed.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// Expressions and version blocks count on the same m_depth. A plain number takes one level itself,
// so outside a version block 255 parentheses around it are accepted and 256 are refused.
constexpr int kMaxNesting = 256;

class Parser {
public:
    // The tokens are kept by reference and must outlive the parser. The last one must be End,
    // since peek and next rely on it to stop.
    Parser(const std::vector<Token>& tokens, std::vector<std::string>* dependencies)
        : m_tokens(tokens), m_dependencies(dependencies) {}

    std::vector<CompiledResource> run() {
        while (peek().kind != TokenKind::End)
            statement();
        // The map yields the blocks in rising order, after the other resources. Each of the 16
        // slots is written as a length byte and the text, an unused one as a length of 0. A block
        // with nothing but OK in slot 1 is 00 02 4F 4B and fourteen more 00.
        for (auto& [block, strings] : m_string_blocks) {
            CompiledResource resource;
            resource.type.id = kTypeString;
            resource.name.id = block;
            for (const std::string& text : strings) {
                put_byte(resource.bytes, static_cast<uint32_t>(text.size()));
                resource.bytes.insert(resource.bytes.end(), text.begin(), text.end());
            }
            // No need for add here: statement makes no kTypeString resource, and the map holds
            // each block once.
            m_resources.push_back(std::move(resource));
        }
        return std::move(m_resources);
    }

private:
    [[noreturn]] void fail(const Token& at, const std::string& message) {
        throw RcError(at.file, at.line, message);
    }

    // Past the end this keeps giving the last token. The reference points into m_tokens, so
    // callers can hold it for an error message while the position moves on.
    const Token& peek(size_t ahead = 0) const {
        size_t index = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[index];
    }
    // Does not move past End, so a loop that meets an early end of the file gets End and fails on
    // it instead of running on.
    const Token& next() {
        const Token& token = peek();
        if (token.kind != TokenKind::End)
            ++m_pos;
        return token;
    }
    bool accept_punct(char c) {
        if (peek().is_punct(c)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect_punct(char c, const char* what) {
        if (!accept_punct(c))
            fail(peek(), std::string("expected '") + c + "' " + what + describe_found());
    }
    std::string describe_found() const {
        const Token& token = peek();
        switch (token.kind) {
        case TokenKind::End:
            return ", found the end of the file";
        case TokenKind::String:
            return ", found \"" + token.text + "\"";
        default:
            return ", found '" + token.text + "'";
        }
    }
    // BEGIN and '{' mean the same, and so do END and '}'. Which one opened a block is not kept, so
    // either may close it.
    bool at_begin() const { return peek().is(TokenKind::Name, "BEGIN") || peek().is_punct('{'); }
    bool at_end() const { return peek().is(TokenKind::Name, "END") || peek().is_punct('}'); }
    void expect_begin(const char* what) {
        if (!at_begin())
            fail(peek(), std::string("expected BEGIN ") + what + describe_found());
        ++m_pos;
    }
    void skip_memory_options() {
        while (is_memory_option(peek()))
            ++m_pos;
    }
    std::string expect_string(const char* what) {
        if (peek().kind != TokenKind::String)
            fail(peek(), std::string("expected ") + what + " in quotes" + describe_found());
        return next().text;
    }

    // Expressions nest through parentheses and signs; a text that nests past any real header's
    // needs is refused before it exhausts the stack.
    uint32_t primary() {
        // Taken before anything is consumed, so that errors point at the start of the operand.
        const Token& token = peek();
        DepthGuard guard(m_depth);
        if (m_depth > kMaxNesting)
            fail(token, "the expression nests too deeply");
        if (accept_punct('(')) {
            uint32_t value = expression();
            expect_punct(')', "to close the parenthesis");
            return value;
        }
        // A sign applies to the next operand only, and the arithmetic wraps at 32 bits: -1 is
        // 0xFFFFFFFF, which coordinate turns back into -1.
        if (accept_punct('-'))
            return 0u - primary();
        if (accept_punct('~'))
            return ~primary();
        if (token.kind == TokenKind::Number) {
            ++m_pos;
            return token.number;
        }
        if (token.kind == TokenKind::Name) {
            // The lexer has expanded the script's own macros by now, so a name that is left must
            // be a predefined one.
            auto value = predefined_symbol(token.text);
            if (!value)
                fail(token, "unknown name " + token.text);
            ++m_pos;
            return *value;
        }
        fail(token, "expected a number" + describe_found());
    }
    // Works from left to right with the same rank for its three operators: 1 | 1 + 1 is (1 | 1) +
    // 1, which is 2. It stops at the first token that does not continue it, such as a comma, and
    // leaves that to the caller.
    uint32_t expression() {
        uint32_t value = primary();
        for (;;) {
            if (accept_punct('|'))
                value |= primary();
            else if (accept_punct('+'))
                value += primary();
            else if (accept_punct('-'))
                value -= primary();
            else
                return value;
        }
    }
    // The range admits both the signed and the unsigned way to write 16 bits. -5 arrives as
    // 0xFFFFFFFB and becomes -5 again; 65535 passes too and is stored as -1.
    int16_t coordinate() {
        const Token& at = peek();
        auto value = static_cast<int32_t>(expression());
        if (value < -32768 || value > 65535)
            fail(at, "the value does not fit in 16 bits");
        return static_cast<int16_t>(value);
    }
    // Reads the '|' itself and takes its operands from primary, not from expression, so that NOT
    // may stand before any term. Within primary the word NOT would be looked up as a symbol.
    Style style_expression() {
        Style style;
        do {
            if (peek().is(TokenKind::Name, "NOT")) {
                ++m_pos;
                style.clear |= primary();
            } else {
                style.set |= primary();
            }
        } while (accept_punct('|'));
        return style;
    }

    // A number becomes an id; a name or a quoted text goes to capitals. Names that differ only in
    // case or in being quoted are therefore the same resource to add.
    ResourceId resource_name(const Token& token) {
        ResourceId id;
        if (token.kind == TokenKind::Number) {
            if (token.number == 0 || token.number > 0xFFFF)
                fail(token, "a resource id is from 1 to 65535");
            id.id = static_cast<uint16_t>(token.number);
        } else if (token.kind == TokenKind::Name || token.kind == TokenKind::String) {
            if (token.text.empty())
                fail(token, "a resource name is not empty");
            id.text = upper(token.text);
        } else {
            fail(token, "expected a resource name" + describe_found());
        }
        return id;
    }

    // Keeps type and name unique among the stored resources by a search through them. at is the
    // statement's first token, where a duplicate is reported.
    void add(const Token& at, CompiledResource resource) {
        for (const CompiledResource& known : m_resources)
            if (known.type == resource.type && known.name == resource.name)
                fail(at, "a resource of this type and name exists already");
        m_resources.push_back(std::move(resource));
    }

    void statement() {
        const Token& first = peek();
        // Checked before a resource name is read, as a string table has none. The bare word
        // STRINGTABLE can therefore not name a resource.
        if (first.is(TokenKind::Name, "STRINGTABLE")) {
            ++m_pos;
            string_table();
            return;
        }
        ResourceId name = resource_name(next());
        const Token& type = next();
        if (type.kind != TokenKind::Name)
            fail(type, "expected a resource type after the name");
        if (type.is_word("ICON") || type.is_word("CURSOR") || type.is_word("BITMAP"))
            picture(first, name, type);
        else if (type.is_word("DIALOG"))
            dialog(first, name);
        else if (type.is_word("VERSIONINFO"))
            version_info(first, name);
        else
            fail(type, "unknown resource type " + type.text);
    }

    // Reads the options and the file name, loads the picture and encodes it for its type.
    // statement lets only ICON, CURSOR and BITMAP through to here, so the last branch below stands
    // for BITMAP.
    void picture(const Token& at, const ResourceId& name, const Token& type) {
        BitmapCompression compression = BitmapCompression::None;
        for (;;) {
            if (is_memory_option(peek())) {
                ++m_pos;
            } else if (peek().is(TokenKind::Name, "RLE8")) {
                if (!type.is_word("BITMAP"))
                    fail(peek(), "only a bitmap can be RLE8");
                compression = BitmapCompression::Rle8;
                ++m_pos;
            } else {
                break;
            }
        }
        const Token& file_token = peek();
        std::string file = expect_string("the picture's file name");
        // Relative to the file that the name's token carries, so an included script finds its
        // pictures beside itself and not beside the main one.
        fs::path path = fs::path(file_token.file).parent_path() / file;
        // Listed before loading, so a picture that fails to load is in the list as well.
        if (m_dependencies)
            m_dependencies->push_back(path.string());
        PixelArt art;
        try {
            art = load_pixel_art(path.string());
        } catch (const RcError& error) {
            if (error.line() == 0)
                fail(file_token, "cannot open the picture " + file);
            throw;
        }
        CompiledResource resource;
        resource.name = name;
        if (type.is_word("ICON")) {
            resource.type.id = kTypeIcon;
            resource.bytes = encode_icon(art);
        } else if (type.is_word("CURSOR")) {
            resource.type.id = kTypeCursor;
            resource.bytes = encode_cursor(art);
        } else {
            resource.type.id = kTypeBitmap;
            resource.bytes = encode_bitmap(art, compression);
        }
        add(at, std::move(resource));
    }

    // A bare name goes to capitals, while a quoted text stays as written, since it may be a
    // control's visible text.
    static w16::user::TemplateName name_or_ordinal(const Token& token) {
        w16::user::TemplateName name;
        if (token.kind == TokenKind::Number)
            name.id = static_cast<uint16_t>(token.number);
        else
            name.text = token.kind == TokenKind::Name ? upper(token.text) : token.text;
        return name;
    }

    // Position and size come first in a fixed order. The statements up to BEGIN may come in any
    // order, a repeated one replacing the earlier, and the controls follow up to END.
    void dialog(const Token& at, const ResourceId& name) {
        skip_memory_options();
        w16::user::DialogTemplate dialog;
        dialog.x = coordinate();
        expect_punct(',', "after the dialog's x");
        dialog.y = coordinate();
        expect_punct(',', "after the dialog's y");
        dialog.cx = coordinate();
        expect_punct(',', "after the dialog's width");
        dialog.cy = coordinate();

        // The style of a dialog without a STYLE statement, 0x80880000.
        uint32_t style = kWsPopup | kWsBorder | kWsSysMenu;
        bool has_caption = false;
        bool has_font = false;
        while (!at_begin()) {
            const Token& word = next();
            if (word.is(TokenKind::Name, "STYLE")) {
                // Replaces the default instead of adding to it: apply starts from 0, so NOT only
                // takes away bits that the same expression sets.
                style = style_expression().apply(0);
            } else if (word.is(TokenKind::Name, "CAPTION")) {
                dialog.caption = expect_string("the caption");
                has_caption = true;
            } else if (word.is(TokenKind::Name, "FONT")) {
                const Token& size_at = peek();
                uint32_t size = expression();
                if (size == 0 || size > 0xFFFF)
                    fail(size_at, "a point size is from 1 to 65535");
                dialog.point_size = static_cast<uint16_t>(size);
                expect_punct(',', "after the point size");
                dialog.face = expect_string("the font's face name");
                has_font = true;
            } else if (word.is(TokenKind::Name, "MENU")) {
                const Token& menu_name = next();
                if (menu_name.kind == TokenKind::Punct || menu_name.kind == TokenKind::End)
                    fail(menu_name, "expected the menu's name");
                dialog.menu = name_or_ordinal(menu_name);
            } else if (word.is(TokenKind::Name, "CLASS")) {
                dialog.class_name = expect_string("the dialog's class");
            } else {
                fail(word, "expected STYLE, CAPTION, FONT, MENU, CLASS or BEGIN in the dialog");
            }
        }
        ++m_pos;
        // Added after the loop, so that a STYLE written after CAPTION or FONT does not lose these
        // bits. The default style with a caption comes to 0x80C80000.
        if (has_caption)
            style |= kWsCaption;
        if (has_font)
            style |= w16::user::kDsSetFont;
        dialog.style = style;

        while (!at_end()) {
            // Gives a missing END its own message; control would refuse the End token too, but as
            // a bad statement.
            if (peek().kind == TokenKind::End)
                fail(peek(), "the dialog has no END");
            dialog.items.push_back(control());
            // Checked after the control is added, so the 256th is the first to be refused.
            if (dialog.items.size() > 255)
                fail(peek(), "a dialog holds at most 255 controls");
        }
        ++m_pos;

        CompiledResource resource;
        resource.type.id = kTypeDialog;
        resource.name = name;
        resource.bytes = w16::user::encode_dialog_template(dialog);
        add(at, std::move(resource));
    }

    // Reads one statement in one of three shapes: CONTROL, with class and style before the
    // position; ICON, whose size may be left out; or a keyword of kControlForms. There is no
    // separator between statements: one ends where the next token does not continue it.
    w16::user::DialogItemTemplate control() {
        const Token& keyword = next();
        if (keyword.kind != TokenKind::Name)
            fail(keyword, "expected a control statement" + describe_found());
        w16::user::DialogItemTemplate item;
        // The id, and the comma after it, as every control statement writes them.
        auto item_id = [&] {
            const Token& at = peek();
            // Takes the same range as coordinate, so an id of -1 is stored as 65535.
            auto value = static_cast<int32_t>(expression());
            if (value < -32768 || value > 65535)
                fail(at, "a control id fits in 16 bits");
            expect_punct(',', "after the control's id");
            item.id = static_cast<uint16_t>(value);
        };
        auto origin = [&] {
            item.x = coordinate();
            expect_punct(',', "after the control's x");
            item.y = coordinate();
        };
        auto size = [&] {
            item.cx = coordinate();
            expect_punct(',', "after the control's width");
            item.cy = coordinate();
        };

        if (keyword.is_word("CONTROL")) {
            // A number is kept as an ordinal. A bare name is refused here, though ICON below
            // accepts one.
            if (peek().kind != TokenKind::String && peek().kind != TokenKind::Number)
                fail(peek(), "expected the control's text" + describe_found());
            item.text = name_or_ordinal(next());
            expect_punct(',', "after the control's text");
            item_id();
            const Token& class_token = next();
            if (class_token.kind != TokenKind::String && class_token.kind != TokenKind::Name)
                fail(class_token, "expected the control's class");
            // A predefined class is written as its byte, whatever the case it is given in.
            std::string class_upper = upper(class_token.text);
            // A class that class_code does not know must be in quotes and keeps its case; an
            // unknown bare word is refused.
            if (w16::user::template_bytes::class_code(class_upper)) {
                item.class_name = class_upper;
            } else {
                if (class_token.kind == TokenKind::Name)
                    fail(class_token, "unknown control class " + class_token.text);
                if (class_token.text.empty())
                    fail(class_token, "a control class is not empty");
                item.class_name = class_token.text;
            }
            expect_punct(',', "after the control's class");
            // The control is a visible child window even if the script names only other bits; a
            // NOT in the expression can take either bit off again.
            item.style = style_expression().apply(kWsChild | kWsVisible);
            expect_punct(',', "after the control's style");
            origin();
            expect_punct(',', "after the control's y");
            size();
        } else if (keyword.is_word("ICON")) {
            const Token& icon = next();
            if (icon.kind != TokenKind::String && icon.kind != TokenKind::Number &&
                icon.kind != TokenKind::Name)
                fail(icon, "expected the icon's name");
            item.text = name_or_ordinal(icon);
            expect_punct(',', "after the icon's name");
            item_id();
            origin();
            Style given;
            // Size and style are optional, but a style can only follow a size. Without a size, cx
            // and cy keep the values the item was created with.
            if (accept_punct(',')) {
                size();
                if (accept_punct(','))
                    given = style_expression();
            }
            item.class_name = "STATIC";
            // With no style written, given is empty and apply returns the base, 0x50000003.
            item.style = given.apply(kWsChild | kWsVisible | 0x03);
        } else {
            // CONTROL and ICON were dealt with above and have no entry in the table. form stays
            // null for a word that the table does not have.
            const ControlForm* form = nullptr;
            for (const ControlForm& candidate : kControlForms)
                if (keyword.is_word(candidate.keyword))
                    form = &candidate;
            if (!form)
                fail(keyword, "unknown control statement " + keyword.text);
            // Without a text, as for EDITTEXT, the id is the first thing after the keyword.
            if (form->has_text) {
                item.text.text = expect_string("the control's text");
                expect_punct(',', "after the control's text");
            }
            item_id();
            origin();
            expect_punct(',', "after the control's y");
            size();
            Style given;
            if (accept_punct(','))
                given = style_expression();
            item.class_name = form->class_name;
            item.style = given.apply(kWsChild | kWsVisible | form->default_style);
        }
        return item;
    }

    // The tables of a script fill the same blocks, so an id may appear only once over all of them.
    void string_table() {
        skip_memory_options();
        expect_begin("after STRINGTABLE");
        while (!at_end()) {
            const Token& at = peek();
            if (at.kind == TokenKind::End)
                fail(at, "the string table has no END");
            uint32_t id = expression();
            if (id > 0xFFFF)
                fail(at, "a string id is from 0 to 65535");
            // The comma between id and text may be left out.
            accept_punct(',');
            const Token& text_at = peek();
            std::string text = expect_string("the string");
            // A text is in code page bytes, one to a character, and 255 is the most that the
            // length byte written by run can tell.
            if (text.size() > 255)
                fail(text_at, "a string of a string table holds at most 255 characters");
            // Ids are grouped by 16 and blocks are numbered from 1: id 100 is slot 4 of block 7.
            // The highest id, 65535, falls in block 4096, so the cast loses nothing.
            auto& block = m_string_blocks[static_cast<uint16_t>((id >> 4) + 1)];
            // A new block gets its 16 slots at once, so run writes an entry for the unused ones
            // too.
            if (block.empty())
                block.resize(16);
            std::string& slot = block[id & 15];
            if (!slot.empty() || m_string_ids.count(id))
                fail(at, "the string " + std::to_string(id) + " is defined already");
            // An empty slot stands for an id without a string, so an empty text could not be told
            // from a missing one.
            if (text.empty())
                fail(text_at, "a string of a string table is not empty");
            m_string_ids[id] = true;
            slot = text;
        }
        ++m_pos;
    }

    // Takes one to four parts and leaves the others 0: 3, 10 gives ms 0x0003000A and ls 0. Two
    // parts share a 32-bit number, the first in the high half, which is why a part is limited to
    // 16 bits.
    void version_numbers(uint32_t& ms, uint32_t& ls) {
        uint32_t parts[4] = {};
        for (int i = 0; i < 4; ++i) {
            const Token& at = peek();
            parts[i] = expression();
            if (parts[i] > 0xFFFF)
                fail(at, "a version number's part is from 0 to 65535");
            if (i < 3 && !accept_punct(','))
                break;
        }
        ms = (parts[0] << 16) | parts[1];
        ls = (parts[2] << 16) | parts[3];
    }

    // Starts at the block's name, as the caller has consumed the word BLOCK, and leaves the
    // position behind END. Values and inner blocks become children in the order they are written;
    // an inner block is read by a nested call.
    VersionNode version_block() {
        DepthGuard guard(m_depth);
        if (m_depth > kMaxNesting)
            fail(peek(), "the version blocks nest too deeply");
        VersionNode node;
        node.key = expect_string("the block's name");
        expect_begin("after the block's name");
        while (!at_end()) {
            const Token& word = next();
            if (word.is(TokenKind::Name, "BLOCK")) {
                node.children.push_back(version_block());
            } else if (word.is(TokenKind::Name, "VALUE")) {
                VersionNode value;
                value.key = expect_string("the value's name");
                bool strings = false, numbers = false;
                std::string text;
                // Each item needs a comma before it, and a VALUE without items keeps an empty
                // value. Texts are joined, so "1.", "0" gives 1.0, while each number adds a 16-bit
                // word.
                while (accept_punct(',')) {
                    const Token& at = peek();
                    if (at.kind == TokenKind::String) {
                        strings = true;
                        text += next().text;
                    } else {
                        numbers = true;
                        uint32_t number = expression();
                        if (number > 0xFFFF)
                            fail(at, "a version value's number fits in 16 bits");
                        put_word(value.value, number);
                    }
                }
                if (strings && numbers)
                    fail(word, "a version value is texts or numbers, not both");
                if (strings) {
                    // NULs that the script writes at the end of a text, as in "1.0\0", are
                    // dropped; those further inside stay.
                    while (!text.empty() && text.back() == '\0')
                        text.pop_back();
                    put_string(value.value, text);
                }
                node.children.push_back(std::move(value));
            } else {
                // An early end of the file arrives here as well, since next then returns End.
                fail(word, "expected BLOCK, VALUE or END in the version block");
            }
        }
        ++m_pos;
        return node;
    }

    // The fixed numbers stand before BEGIN in any order and the blocks after it. A statement that
    // is left out keeps the initial value of VersionFixed, and a repeated one replaces the
    // earlier.
    void version_info(const Token& at, const ResourceId& name) {
        VersionFixed fixed;
        while (!at_begin()) {
            const Token& word = next();
            if (word.kind != TokenKind::Name)
                fail(word, "expected a VERSIONINFO statement or BEGIN");
            if (word.is_word("FILEVERSION"))
                version_numbers(fixed.file_ms, fixed.file_ls);
            else if (word.is_word("PRODUCTVERSION"))
                version_numbers(fixed.product_ms, fixed.product_ls);
            else if (word.is_word("FILEFLAGSMASK"))
                fixed.flags_mask = expression();
            else if (word.is_word("FILEFLAGS"))
                fixed.flags = expression();
            else if (word.is_word("FILEOS"))
                fixed.os = expression();
            else if (word.is_word("FILETYPE"))
                fixed.type = expression();
            else if (word.is_word("FILESUBTYPE"))
                fixed.subtype = expression();
            else
                fail(word, "unknown VERSIONINFO statement " + word.text);
        }
        ++m_pos;
        std::vector<VersionNode> blocks;
        while (!at_end()) {
            const Token& word = next();
            // Only blocks may stand at this level; a VALUE has to be inside one.
            if (!word.is(TokenKind::Name, "BLOCK"))
                fail(word, "expected BLOCK or END in VERSIONINFO");
            blocks.push_back(version_block());
        }
        ++m_pos;
        CompiledResource resource;
        resource.type.id = kTypeVersion;
        resource.name = name;
        resource.bytes = encode_version(fixed, blocks);
        // The size is known only after encoding. 65535 bytes is the most that passes.
        if (resource.bytes.size() > 0xFFFF)
            fail(at, "the version block is larger than 64 KB");
        add(at, std::move(resource));
    }

    const std::vector<Token>& m_tokens;
    // Owned by the caller and may be null; picture adds its paths here.
    std::vector<std::string>* m_dependencies;
    size_t m_pos = 0;
    // The levels of primary and version_block that are open, counted by DepthGuard.
    int m_depth = 0;
    std::vector<CompiledResource> m_resources;
    // By block number; the place in the vector is the id's low four bits.
    std::map<uint16_t, std::vector<std::string>> m_string_blocks;
    // Only the keys matter: they are the ids already given.
    std::map<uint32_t, bool> m_string_ids;
};

} // namespace

std::vector<CompiledResource> parse_rc(const std::vector<Token>& tokens,
                                       std::vector<std::string>* dependencies) {
    Parser parser(tokens, dependencies);
    return parser.run();
}

std::vector<CompiledResource> compile_rc_file(const std::filesystem::path& path,
                                              std::vector<std::string>* dependencies) {
    // The lexer has listed the includes before the parser adds the pictures. The token vector is a
    // temporary that lives until parse_rc returns, as the parser's reference to it requires.
    return parse_rc(tokenize_rc(path, dependencies), dependencies);
}

// Passes no dependency list, so the caller does not learn which headers and pictures were read.
std::vector<CompiledResource> compile_rc_text(const std::string& text, const std::string& name,
                                              const std::filesystem::path& base) {
    // Pictures are looked up beside the file named in the tokens, so the text is placed in base.
    return parse_rc(tokenize_rc_text(text, (base / name).string(), base));
}

} // namespace rescomp
