// The papers of the printer API (DMPAPER_ values, with their names and sizes) beside the media
// a host printer names (IPP media keywords): which DMPAPER_ value a medium is, what a paper
// without one is called, and which medium a driver's settings ask for.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace w16::spooler {

struct CupsCapabilities;
struct CupsMedia;

struct StandardPaper {
    short id; // DMPAPER_
    const char* name;
    short width; // tenths of a millimetre, as the paper is named (Ledger is 17 x 11 in)
    short length;
};

std::span<const StandardPaper> standard_papers();
const StandardPaper* standard_paper(short id);
// The first standard paper of that size (within a millimetre and a half), as named; null when
// none is.
const StandardPaper* standard_paper_of_size(int width, int length);

// A name for a medium that has no DMPAPER_ value, from its keyword: "na_index-4x6_4x6in" is
// "Index 4x6 4 x 6 in"; a keyword that does not describe itself gets its size in millimetres.
// At most 63 characters.
std::string media_paper_name(const CupsMedia& media);

// The medium a sheet of `width` by `length` tenths of a millimetre is on a printer: the keyword
// of its medium of that size (either way round) when the printer has one, else the standard
// keyword for the size.
std::string media_for_sheet(int width, int length, const CupsCapabilities* printer);

} // namespace w16::spooler
