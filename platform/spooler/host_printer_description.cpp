/*
 * Turns the capabilities a CUPS destination reported into the fixed-size HOSTPRINTER record. The
 * record is cleared except for its connection, then filled from the capabilities when there are
 * any. If that yields no paper, it is cleared again and filled as a plain printer, so a caller
 * gets at least one paper and one resolution either way. Papers and resolutions are appended
 * through the record's own counters, and the default indexes refer to those arrays.
 */
#include "spooler/host_printer_description.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "spooler/cups_client.h"
#include "spooler/host_papers.h"
#include "w16/api_print.h"

namespace w16::spooler {

namespace {

// Pages are drawn whole at the resolution chosen, so nothing above this is offered, and a new
// device starts at no more than kDefaultDpi unless the printer has nothing lower.
constexpr int kMaxDpi = 600;
constexpr int kDefaultDpi = 300;
// The lower bound for either axis of a resolution that is offered.
constexpr int kMinDpi = 36;
// The longest side, in tenths of a millimetre, that a page at kMaxDpi can have in 16 bits.
constexpr int kMaxSheet = 32767 * 254 / kMaxDpi;

void copy_text(char* out, size_t size, const std::string& text) {
    size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Hundredths of a millimetre to tenths, rounded and kept within a short: 21590 becomes 2159, and a
// negative size becomes 0.
short tenths(int hundredths) {
    return static_cast<short>(std::clamp((hundredths + 5) / 10, 0, 32767));
}

// Appends at wPapers and moves the counter on. There is no bounds check here, so the caller must
// see that a place is free.
void add_paper(HOSTPRINTER& out, short id, const char* name, short width, short length,
               short margin) {
    HOSTPAPER& paper = out.papers[out.wPapers++];
    paper.nPaper = id;
    paper.nWidth = width;
    paper.nLength = length;
    paper.nLeft = paper.nTop = paper.nRight = paper.nBottom = margin;
    copy_text(paper.szName, sizeof paper.szName, name);
}

// A printer that could not be asked: the common papers, one resolution, monochrome, one side.
void describe_plain(HOSTPRINTER& out) {
    // These three numbers must stay in the standard table, as the lookup's result is used without
    // a null check. The margin of 64 is 6.4 mm on each side.
    for (short id : {DMPAPER_LETTER, DMPAPER_A4, DMPAPER_LEGAL}) {
        const StandardPaper* paper = standard_paper(id);
        add_paper(out, id, paper->name, paper->width, paper->length, 64);
    }
    out.wResolutions = 1;
    out.resolutions[0] = {DMRES_HIGH, kDefaultDpi, kDefaultDpi};
    out.nMaxCopies = 99;
    out.nCopiesDefault = 1;
    out.nDuplexDefault = DMDUP_SIMPLEX;
    out.nOrientationDefault = DMORIENT_PORTRAIT;
    out.bAccepting = TRUE;
    out.wState = HPS_IDLE;
}

void describe_known(const CupsCapabilities& caps, HOSTPRINTER& out) {
    copy_text(out.szModel, sizeof out.szModel, caps.make_and_model);
    out.bKnown = TRUE;
    out.wState = static_cast<WORD>(caps.state);
    out.bAccepting = caps.accepting;

    // Numbers for media without a standard size count up from here, in the order the printer lists
    // them.
    short next_own = DMPAPER_USER;
    for (const CupsMedia& media : caps.media) {
        if (out.wPapers >= HP_MAXPAPERS)
            break;
        short width = tenths(media.width), length = tenths(media.length);
        // tenths() turns a negative size into 0, so media without a real size are dropped here
        // along with oversized ones.
        if (width <= 0 || length <= 0 || std::max(width, length) > kMaxSheet)
            continue;
        const StandardPaper* standard = standard_paper_of_size(width, length);
        short id = standard ? standard->id : next_own;
        // Two media of one standard size, such as variants with different margins, share a number;
        // the first in the printer's list is kept. A medium with its own number gets past this,
        // because next_own moves on after each use.
        bool listed = std::any_of(out.papers, out.papers + out.wPapers,
                                  [&](const HOSTPAPER& p) { return p.nPaper == id; });
        if (listed)
            continue;
        if (!standard)
            ++next_own;
        // Must run before the paper is added, while wPapers is still the index the new paper will
        // get.
        if (media.keyword == caps.media_default)
            out.wDefaultPaper = out.wPapers;
        // The temporary name lives until the call returns, and add_paper copies it.
        add_paper(out, id, standard ? standard->name : media_paper_name(media).c_str(), width,
                  length, 0);
        HOSTPAPER& paper = out.papers[out.wPapers - 1];
        paper.nLeft = tenths(media.left);
        paper.nTop = tenths(media.top);
        paper.nRight = tenths(media.right);
        paper.nBottom = tenths(media.bottom);
        // Margins that leave nothing to print on are no margins the printer can mean.
        if (paper.nLeft + paper.nRight >= width || paper.nTop + paper.nBottom >= length)
            paper.nLeft = paper.nTop = paper.nRight = paper.nBottom = 0;
    }

    auto offered = [](const CupsResolution& r) {
        return r.x <= kMaxDpi && r.y <= kMaxDpi && r.x >= kMinDpi && r.y >= kMinDpi;
    };
    std::vector<CupsResolution> resolutions;
    for (const CupsResolution& r : caps.resolutions)
        if (offered(r))
            resolutions.push_back(r);
    // Ordered by dots per square inch, so 600 x 300 (180000) comes before 300 x 300 (90000). The
    // cut below then drops the coarsest, and the quality names depend on this order.
    std::sort(resolutions.begin(), resolutions.end(),
              [](const auto& a, const auto& b) { return a.x * a.y > b.x * b.y; });
    if (resolutions.size() > HP_MAXRESOLUTIONS)
        resolutions.resize(HP_MAXRESOLUTIONS);
    // Keeps the list from being empty, which the default index below relies on when it subtracts
    // 1.
    if (resolutions.empty())
        resolutions.push_back(caps.resolution_default && offered(*caps.resolution_default)
                                  ? *caps.resolution_default
                                  : CupsResolution{kDefaultDpi, kDefaultDpi});
    // The best resolutions are named by quality, highest first, as the drivers name theirs; the
    // rest by their dots per inch.
    static const short kQualities[] = {DMRES_HIGH, DMRES_MEDIUM, DMRES_LOW, DMRES_DRAFT};
    // With 600, 300, 200, 150 and 75 dpi the first four get the quality names and the fifth gets
    // 75 as its nQuality.
    for (size_t i = 0; i < resolutions.size(); ++i) {
        HOSTRESOLUTION& r = out.resolutions[out.wResolutions++];
        r.nQuality =
            i < std::size(kQualities) ? kQualities[i] : static_cast<short>(resolutions[i].x);
        r.xDpi = static_cast<short>(resolutions[i].x);
        r.yDpi = static_cast<short>(resolutions[i].y);
    }
    // The printer's default when it is low enough, else the best that is, else the lowest.
    auto low_enough = [](const HOSTRESOLUTION& r) {
        return r.xDpi <= kDefaultDpi && r.yDpi <= kDefaultDpi;
    };
    // Three steps, each overriding the one before. With 600, 300 and 150 dpi the index starts at
    // 2, and the backward loop ends on 1, the finest that is low enough. A printer default of 150
    // then moves it to 2, while a default of 600 is too high and leaves it at 1.
    out.wDefaultResolution = out.wResolutions - 1;
    for (WORD i = out.wResolutions; i-- > 0;)
        if (low_enough(out.resolutions[i]))
            out.wDefaultResolution = i;
    for (WORD i = 0; i < out.wResolutions; ++i)
        if (caps.resolution_default && low_enough(out.resolutions[i]) &&
            caps.resolution_default->x == out.resolutions[i].xDpi &&
            caps.resolution_default->y == out.resolutions[i].yDpi)
            out.wDefaultResolution = i;

    out.bColor = caps.color;
    // A default mode other than these two counts as colour, an unreported one included.
    out.bColorDefault = caps.color && caps.color_mode_default != "monochrome" &&
                        caps.color_mode_default != "bi-level";
    auto has_side = [&](const char* side) {
        return std::find(caps.sides.begin(), caps.sides.end(), side) != caps.sides.end();
    };
    out.bDuplex = has_side("two-sided-long-edge") || has_side("two-sided-short-edge");
    out.nDuplexDefault = caps.sides_default == "two-sided-long-edge"    ? DMDUP_VERTICAL
                         : caps.sides_default == "two-sided-short-edge" ? DMDUP_HORIZONTAL
                                                                        : DMDUP_SIMPLEX;
    // A two-sided default means nothing when neither two-sided mode is listed.
    if (!out.bDuplex)
        out.nDuplexDefault = DMDUP_SIMPLEX;
    out.nMaxCopies = static_cast<short>(std::clamp(caps.copies_max, 1, 9999));
    // Bounded by nMaxCopies, so that must be set first. A reported 0 becomes 1.
    out.nCopiesDefault =
        static_cast<short>(std::clamp<int>(caps.copies_default, 1, out.nMaxCopies));
    // 4 is IPP's landscape; other values, the reversed orientations among them, become portrait.
    out.nOrientationDefault =
        caps.orientation_default == 4 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

} // namespace

void describe_host_printer(const CupsCapabilities* caps, HOSTPRINTER& out) {
    // Saved because the record is overwritten whole, once or twice.
    char connection[sizeof out.szConnection];
    std::memcpy(connection, out.szConnection, sizeof connection);
    out = HOSTPRINTER{};
    std::memcpy(out.szConnection, connection, sizeof connection);
    if (caps)
        describe_known(*caps, out);
    // Also reached when the printer answered but none of its media could be used. The second reset
    // clears what was filled in by then, bKnown included.
    if (out.wPapers == 0) {
        out = HOSTPRINTER{};
        std::memcpy(out.szConnection, connection, sizeof connection);
        describe_plain(out);
    }
}

} // namespace w16::spooler
