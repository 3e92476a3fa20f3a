/*
 * Matches sheet sizes to the printer API's paper numbers and to IPP media keywords, using one
 * fixed table and one tolerance. Lookups by number or size walk the table in order and hand back
 * pointers into it, which stay valid for the whole run. A medium without a number gets a readable
 * name built from its keyword. In the other direction, a sheet size is looked for among the
 * printer's own media first and then through the CUPS library, if that could be loaded.
 */
#include "spooler/host_papers.h"

#include "spooler/cups_library.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "spooler/cups_client.h"

namespace w16::spooler {

namespace {

// Every DMPAPER_ value with the name the drivers give it and its size. "\xBE" is the code page's
// three quarters.
const StandardPaper kPapers[] = {
    {1, "Letter 8 1/2 x 11 in", 2159, 2794},
    {2, "Letter Small 8 1/2 x 11 in", 2159, 2794},
    {3, "Tabloid 11 x 17 in", 2794, 4318},
    {4, "Ledger 17 x 11 in", 4318, 2794},
    {5, "Legal 8 1/2 x 14 in", 2159, 3556},
    {6, "Statement 5 1/2 x 8 1/2 in", 1397, 2159},
    {7, "Executive 7 1/4 x 10 1/2 in", 1842, 2667},
    {8, "A3 297 x 420 mm", 2970, 4200},
    {9, "A4 210 x 297 mm", 2100, 2970},
    {10, "A4 Small 210 x 297 mm", 2100, 2970},
    {11, "A5 148 x 210 mm", 1480, 2100},
    {12, "B4 250 x 354", 2500, 3540},
    {13, "B5 182 x 257 mm", 1820, 2570},
    {14, "Folio 8 1/2 x 13 in", 2159, 3302},
    {15, "Quarto 215 x 275 mm", 2150, 2750},
    {16, "10x14 in", 2540, 3556},
    {17, "11x17 in", 2794, 4318},
    {18, "Note 8 1/2 x 11 in", 2159, 2794},
    {19, "Envelope #9 3 7/8 x 8 7/8", 984, 2254},
    {20, "Envelope #10 4 1/8 x 9 1/2", 1048, 2413},
    {21, "Envelope #11 4 1/2 x 10 3/8", 1143, 2635},
    {22, "Envelope #12 4 \xBE x 11", 1207, 2794},
    {23, "Envelope #14 5 x 11 1/2", 1270, 2921},
    {24, "C size sheet", 4318, 5588},
    {25, "D size sheet", 5588, 8636},
    {26, "E size sheet", 8636, 11176},
    {27, "Envelope DL 110 x 220mm", 1100, 2200},
    {28, "Envelope C5 162 x 229 mm", 1620, 2290},
    {29, "Envelope C3  324 x 458 mm", 3240, 4580},
    {30, "Envelope C4  229 x 324 mm", 2290, 3240},
    {31, "Envelope C6  114 x 162 mm", 1140, 1620},
    {32, "Envelope C65 114 x 229 mm", 1140, 2290},
    {33, "Envelope B4  250 x 353 mm", 2500, 3530},
    {34, "Envelope B5  176 x 250 mm", 1760, 2500},
    {35, "Envelope B6  176 x 125 mm", 1760, 1250},
    {36, "Envelope 110 x 230 mm", 1100, 2300},
    {37, "Envelope Monarch 3.875 x 7.5 in", 984, 1905},
    {38, "6 3/4 Envelope 3 5/8 x 6 1/2 in", 921, 1651},
    {39, "US Std Fanfold 14 7/8 x 11 in", 3778, 2794},
    {40, "German Std Fanfold 8 1/2 x 12 in", 2159, 3048},
    {41, "German Legal Fanfold 8 1/2 x 13 in", 2159, 3302},
};

// Wide enough for rounding between inches and millimetres, yet Letter (2159 wide) and A4 (2100)
// stay 59 apart.
constexpr int kTolerance = 15; // tenths of a millimetre

bool near(int a, int b, int tolerance) {
    return std::abs(a - b) <= tolerance;
}

// "4x6in" as "4 x 6 in"; "100x150mm" as "100 x 150 mm".
std::string size_words(const std::string& dimensions) {
    // For "4x6in" x is 1 and unit is 3, which gives "4", "6" and "in". The search for the unit
    // starts after the 'x', or the 'x' itself would be taken for it.
    size_t x = dimensions.find('x');
    size_t unit = dimensions.find_first_not_of("0123456789.", x == std::string::npos ? 0 : x + 1);
    // A missing width, length or unit gives an empty string, which the caller takes as a keyword
    // that does not describe itself.
    if (x == std::string::npos || x == 0 || unit == std::string::npos || unit == x + 1)
        return {};
    return dimensions.substr(0, x) + " x " + dimensions.substr(x + 1, unit - x - 1) + " " +
           dimensions.substr(unit);
}

} // namespace

std::span<const StandardPaper> standard_papers() {
    return kPapers;
}

const StandardPaper* standard_paper(short id) {
    for (const StandardPaper& paper : kPapers)
        if (paper.id == id)
            return &paper;
    return nullptr;
}

// Table order settles ties: 2500 by 3530 is exactly Envelope B4 (33), but B4 (12) is within
// tolerance and comes first, so 12 is the answer. Width and length are not exchanged, which keeps
// Ledger apart from Tabloid.
const StandardPaper* standard_paper_of_size(int width, int length) {
    for (const StandardPaper& paper : kPapers)
        if (near(paper.width, width, kTolerance) && near(paper.length, length, kTolerance))
            return &paper;
    return nullptr;
}

std::string media_paper_name(const CupsMedia& media) {
    // A self-describing keyword is class_name_dimensions; the name part may hold '-'.
    const std::string& keyword = media.keyword;
    size_t first = keyword.find('_');
    size_t last = keyword.rfind('_');
    std::string name, size;
    // With a single underscore both searches find the same place and there is no middle part. In
    // "na_index-4x6_4x6in" they find 2 and 12, and the name is "index-4x6".
    if (first != std::string::npos && last != first) {
        name = keyword.substr(first + 1, last - first - 1);
        size = size_words(keyword.substr(last + 1));
    }
    // Media sizes are in hundredths of a millimetre, rounded here to whole ones: 10160 by 15240
    // becomes "102 x 152 mm".
    if (name.empty() || size.empty()) {
        name = keyword;
        size = std::to_string((media.width + 50) / 100) + " x " +
               std::to_string((media.length + 50) / 100) + " mm";
    }
    std::string text;
    bool word_start = true;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '-' || c == '_' || c == '.') {
            if (!text.empty() && text.back() != ' ')
                text += ' ';
            word_start = true;
            continue;
        }
        // A dropped character leaves word_start alone, so the next one kept is still capitalised.
        if (u < 0x20 || u > 0x7E)
            continue;
        text += word_start ? static_cast<char>(std::toupper(u)) : c;
        word_start = false;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    text += " " + size;
    if (text.size() > 63)
        text.resize(63);
    return text;
}

std::string media_for_sheet(int width, int length, const CupsCapabilities* printer) {
    // Puts the shorter side first, so a sheet set up as landscape is looked up by its portrait
    // size.
    if (width > length)
        std::swap(width, length);
    if (printer)
        for (const CupsMedia& media : printer->media)
            if (near((media.width + 5) / 10, width, kTolerance) &&
                near((media.length + 5) / 10, length, kTolerance))
                return media.keyword;
    const CupsLibrary* cups = cups_library();
    if (!cups)
        return {}; // without the library the printer's default is asked for
    // The library takes hundredths of a millimetre, hence the factor of ten.
    if (pwg_media_t* media = cups->pwgMediaForSize(width * 10, length * 10))
        return media->pwg;
    return {};
}

} // namespace w16::spooler
