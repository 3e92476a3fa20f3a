/*
 * Reads the text picture format into a PixelArt and refuses anything malformed with an RcError at
 * the line at fault. read_pixel_art splits the text into lines, takes header lines in any order up
 * to "pixels", checks what depends on several of them together, and then takes the rows; one line
 * index runs through all of it. load_pixel_art feeds it a file. The checks on symbols and rows are
 * what PixelArt::at and the encoders rely on when they look pixels up without checking again.
 */
#include "pixel_art.h"

#include <fstream>
#include <sstream>

#include "rc_error.h"

namespace rescomp {

namespace {

// Accepts plain digits, so a sign is refused and results are never negative. Six digits at most
// keep the value to 999999, which cannot overflow the int. On failure `value` may hold a partial
// number.
bool parse_int(const std::string& word, int& value) {
    if (word.empty() || word.size() > 6)
        return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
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

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

} // namespace

// Needs x and y inside the picture. The first entry with the symbol wins, and read_pixel_art
// refuses a second one.
const PixelColour& PixelArt::at(int x, int y) const {
    char symbol = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    for (const PixelColour& colour : legend)
        if (colour.symbol == symbol)
            return colour;
    return legend.front(); // not reached: read_pixel_art checks every character
}

PixelArt read_pixel_art(const std::string& text, const std::string& file) {
    PixelArt art;
    art.file = file;
    std::vector<std::string> lines;
    {
        std::string line;
        std::istringstream stream(text);
        while (std::getline(stream, line)) {
            // Files are read as raw bytes, so a CRLF ending leaves a '\r' here, which would count
            // as one more pixel in a row.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    // Does not return: the code after a call to it relies on the check having passed.
    auto fail = [&](int line, const std::string& message) -> void {
        throw RcError(file, line, message);
    };
    size_t index = 0;
    bool have_size = false;
    for (; index < lines.size(); ++index) {
        int number = static_cast<int>(index) + 1;
        const std::string& line = lines[index];
        std::vector<std::string> words = words_of(line);
        // Words are never empty, so the first character can be read once there is a word.
        if (words.empty() || words[0][0] == '#')
            continue;
        const std::string& key = words[0];
        if (key == "pixels") {
            if (words.size() != 1)
                fail(number, "\"pixels\" stands alone on its line");
            art.pixels_line = number;
            // Leaving the loop skips its own increment, so the index is moved to the first pixel
            // row here.
            ++index;
            break;
        }
        if (key == "size") {
            if (words.size() != 3 || !parse_int(words[1], art.width) ||
                !parse_int(words[2], art.height) || art.width < 1 || art.height < 1 ||
                art.width > 4096 || art.height > 4096)
                fail(number, "size takes a width and a height from 1 to 4096");
            have_size = true;
            art.size_line = number;
        } else if (key == "bits") {
            if (words.size() != 2 || !parse_int(words[1], art.bits) ||
                (art.bits != 1 && art.bits != 4 && art.bits != 8))
                fail(number, "bits is 1, 4 or 8");
            art.bits_line = number;
        } else if (key == "hotspot") {
            int x = 0, y = 0;
            if (words.size() != 3 || !parse_int(words[1], x) || !parse_int(words[2], y))
                fail(number, "hotspot takes two numbers");
            // Bounds are checked after the header, since the size line may come later.
            art.hotspot = std::pair{x, y};
            art.hotspot_line = number;
        } else if (key == "colour" || key == "color") {
            // The symbol is the first character after the key and one blank, so that '#'
            // and any other printable character can be one.
            size_t at = line.find(key) + key.size();
            // `at` is the place just after the key. In "colour # #FF0000" it is 6, the symbol is
            // at 7 and the colour is read from 8 on. A line that ends with the symbol is refused
            // here, before the reads below.
            if (at + 2 >= line.size() || (line[at] != ' ' && line[at] != '\t'))
                fail(number, "colour takes a character and a colour");
            PixelColour colour;
            colour.symbol = line[at + 1];
            colour.line = number;
            auto symbol_byte = static_cast<unsigned char>(colour.symbol);
            // A blank cannot be a symbol, so a second blank after the key is refused here. Each
            // symbol is one ASCII byte, which lets a row's length in bytes stand for its width in
            // pixels.
            if (symbol_byte <= ' ' || symbol_byte >= 0x7F)
                fail(number, "a colour's character is a printable ASCII character");
            std::vector<std::string> rest = words_of(line.substr(at + 2));
            if (rest.size() != 1)
                fail(number, "colour takes a character and a colour");
            if (rest[0] == "transparent") {
                colour.kind = PixelColour::Kind::Transparent;
            } else if (rest[0] == "invert") {
                colour.kind = PixelColour::Kind::Invert;
            } else {
                const std::string& rgb = rest[0];
                if (rgb.size() != 7 || rgb[0] != '#')
                    fail(number, "a colour is #RRGGBB, transparent or invert");
                int digits[6];
                // The test stops at the first bad digit. For #80C0FF the digits are 8 0 12 0 15
                // 15, giving 128, 192 and 255.
                for (int i = 0; i < 6; ++i)
                    if ((digits[i] = hex_digit(rgb[static_cast<size_t>(i) + 1])) < 0)
                        fail(number, "a colour is #RRGGBB, transparent or invert");
                colour.red = static_cast<uint8_t>(digits[0] * 16 + digits[1]);
                colour.green = static_cast<uint8_t>(digits[2] * 16 + digits[3]);
                colour.blue = static_cast<uint8_t>(digits[4] * 16 + digits[5]);
            }
            // Symbols must be unique: PixelArt::at takes the first match and encode_bitmap keeps
            // the last, and they agree because there is just one.
            for (const PixelColour& known : art.legend)
                if (known.symbol == colour.symbol)
                    fail(number,
                         std::string("the character '") + colour.symbol + "' has a colour already");
            art.legend.push_back(colour);
        } else {
            fail(number, "unknown header line \"" + key + "\"");
        }
    }
    if (!art.pixels_line)
        fail(static_cast<int>(lines.size()), "the header does not end with \"pixels\"");
    if (!have_size)
        fail(art.pixels_line, "the header has no size");
    // Zero stands for a missing line, as the accepted values are 1, 4 and 8.
    if (!art.bits)
        fail(art.pixels_line, "the header has no bits");
    if (art.legend.empty())
        fail(art.pixels_line, "the header has no colour");
    // Coordinates count from 0, so in a 32 x 32 picture 31 is the last one allowed. Negative ones
    // never get past parse_int.
    if (art.hotspot && (art.hotspot->first >= art.width || art.hotspot->second >= art.height))
        fail(art.hotspot_line, "the hot spot lies outside the picture");
    // Rows are taken as they stand: a blank line or one starting with '#' is pixels here, not
    // something to skip.
    for (int row = 0; row < art.height; ++row, ++index) {
        int number = static_cast<int>(index) + 1;
        // Comes before lines[index] is read. With 30 rows where 32 are due, the refusal names the
        // line after the last.
        if (index >= lines.size())
            fail(number, "the picture has " + std::to_string(row) + " rows, not " +
                             std::to_string(art.height));
        const std::string& line = lines[index];
        if (static_cast<int>(line.size()) != art.width)
            fail(number, "the row has " + std::to_string(line.size()) + " pixels, not " +
                             std::to_string(art.width));
        // Every character must be in the legend; otherwise PixelArt::at would fall back to the
        // first entry and encode_bitmap would leave index 0, both silently the wrong colour. The
        // reported column counts from 1.
        for (size_t x = 0; x < line.size(); ++x) {
            bool known = false;
            for (const PixelColour& colour : art.legend)
                known = known || colour.symbol == line[x];
            if (!known)
                fail(number, std::string("the character '") + line[x] + "' at column " +
                                 std::to_string(x + 1) + " has no colour");
        }
        art.rows.push_back(line);
    }
    // Blank lines may follow the picture, but a comment line may not.
    for (; index < lines.size(); ++index)
        if (!words_of(lines[index]).empty())
            fail(static_cast<int>(index) + 1, "more rows than the size says");
    return art;
}

PixelArt load_pixel_art(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw RcError(path, 0, "cannot open the picture");
    std::stringstream content;
    // An empty file inserts nothing and sets the fail bit on `content`, but str() still gives an
    // empty text, which read_pixel_art refuses for its missing "pixels".
    content << stream.rdbuf();
    return read_pixel_art(content.str(), path);
}

} // namespace rescomp
