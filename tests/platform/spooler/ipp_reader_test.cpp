// A print server's Get-Printer-Attributes answer read as bytes and described as a printer: a
// real queue's answer gives its papers, resolutions and defaults; cut or damaged answers give a
// printer whose tables hold, or the plain printer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "spooler/cups_client.h"
#include "spooler/host_printer_description.h"
#include "w16/api_print.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so a caller that
// depends on the contents has to check the size.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes are parsed first, and the result, or null when the parser gives none, goes to
// describe_host_printer, which fills the zeroed record. Input that does not parse thus still
// yields a printer to check.
HOSTPRINTER describe(const std::string& bytes) {
    auto caps = spooler::cups_capabilities_from_message(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    HOSTPRINTER printer{};
    spooler::describe_host_printer(caps ? &*caps : nullptr, printer);
    return printer;
}

// The counts are asserted before the loops because they bound the indexing of papers and
// resolutions. A failed assertion returns from this helper alone, so a caller goes on with its
// next input.
void expect_sound(const HOSTPRINTER& printer) {
    ASSERT_GE(printer.wPapers, 1);
    ASSERT_LE(printer.wPapers, HP_MAXPAPERS);
    EXPECT_LT(printer.wDefaultPaper, printer.wPapers);
    std::set<short> ids;
    for (WORD i = 0; i < printer.wPapers; ++i) {
        const HOSTPAPER& paper = printer.papers[i];
        // The search stops at the array's end, so a name that fills szName without a terminator
        // fails here instead of being read past.
        EXPECT_TRUE(std::memchr(paper.szName, 0, sizeof paper.szName));
        EXPECT_GT(paper.nWidth - paper.nLeft - paper.nRight, 0);
        EXPECT_GT(paper.nLength - paper.nTop - paper.nBottom, 0);
        // insert reports false for an id already seen, so two papers may not share one nPaper.
        EXPECT_TRUE(ids.insert(paper.nPaper).second) << paper.nPaper;
    }
    ASSERT_GE(printer.wResolutions, 1);
    EXPECT_LT(printer.wDefaultResolution, printer.wResolutions);
    for (WORD i = 0; i < printer.wResolutions; ++i) {
        EXPECT_GE(printer.resolutions[i].xDpi, 36);
        EXPECT_LE(printer.resolutions[i].yDpi, 600);
    }
    EXPECT_GE(printer.nCopiesDefault, 1);
    EXPECT_LE(printer.nCopiesDefault, printer.nMaxCopies);
}

const fs::path kSeeds = fs::path(W16_SOURCE_DIR) / "fuzz" / "seeds" / "ipp";
const fs::path kMalformed = fs::path(W16_SOURCE_DIR) / "tests/platform/spooler/ipp_malformed";

TEST(IppReader, AQueuesAnswerDescribesItsPrinter) {
    HOSTPRINTER printer = describe(bytes_of(kSeeds / "office-queue.ipp"));
    expect_sound(printer);
    EXPECT_TRUE(printer.bKnown);
    ASSERT_EQ(printer.wPapers, 3);
    EXPECT_EQ(printer.papers[0].nPaper, DMPAPER_A4);
    EXPECT_EQ(printer.papers[0].nLeft, 64);
    EXPECT_EQ(printer.papers[0].nTop, 127);
    EXPECT_EQ(printer.papers[1].nPaper, DMPAPER_LETTER);
    EXPECT_EQ(printer.papers[2].nPaper, DMPAPER_USER);
    EXPECT_STREQ(printer.papers[2].szName, "Index 4x6 4 x 6 in");
    EXPECT_EQ(printer.wDefaultPaper, 0);
    // 600 dpi is its default, but a new device starts at the best resolution up to 300.
    ASSERT_EQ(printer.wResolutions, 2);
    EXPECT_EQ(printer.resolutions[0].xDpi, 600);
    EXPECT_EQ(printer.resolutions[0].nQuality, DMRES_HIGH);
    EXPECT_EQ(printer.resolutions[1].xDpi, 300);
    EXPECT_EQ(printer.resolutions[1].nQuality, DMRES_MEDIUM);
    // This is an index into resolutions, so 1 picks the 300 dpi entry.
    EXPECT_EQ(printer.wDefaultResolution, 1);
    EXPECT_TRUE(printer.bColor && printer.bColorDefault && printer.bDuplex);
    EXPECT_EQ(printer.nDuplexDefault, DMDUP_SIMPLEX);
}

TEST(IppReader, AQueueWithoutMediaIsThePlainPrinter) {
    HOSTPRINTER printer = describe(bytes_of(kSeeds / "raw-queue.ipp"));
    expect_sound(printer);
    EXPECT_FALSE(printer.bKnown);
    EXPECT_EQ(printer.papers[0].nPaper, DMPAPER_LETTER);
}

TEST(IppReader, CutAndDamagedAnswersKeepTheTablesSound) {
    std::string whole = bytes_of(kSeeds / "office-queue.ipp");
    // A seed that could not be read would be empty; the loop below would then run zero times and
    // check nothing.
    ASSERT_GT(whole.size(), 1000u);
    // Cuts fall at 0, 37, 74 and so on, starting with an empty answer. More than 1000 bytes give
    // at least 28 cuts, and the whole answer is not among them.
    for (size_t length = 0; length < whole.size(); length += 37) {
        SCOPED_TRACE(length);
        expect_sound(describe(whole.substr(0, length)));
    }
    for (const auto& entry : fs::directory_iterator(kMalformed)) {
        SCOPED_TRACE(entry.path().filename().string());
        expect_sound(describe(bytes_of(entry.path())));
    }
}

} // namespace
} // namespace w16::testing
