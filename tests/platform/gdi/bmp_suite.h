// The BMP suite's files that a Windows 3.1 reader handles, with their reference renderings: the
// DIB functions and the library's reader are both held to them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace w16::test {

inline const std::filesystem::path kBmpSuite =
    std::filesystem::path(W16_CORPORA_DIR) / "bmp" / "bmpsuite-2.8";

// Each handled file, by its path in the suite, with the rendering it must match.
inline const std::map<std::string, std::string> kHandledBmps = {
    {"g/pal1.bmp", "pal1.png"},
    {"g/pal1wb.bmp", "pal1.png"},
    {"g/pal1bg.bmp", "pal1bg.png"},
    {"g/pal4.bmp", "pal4.png"},
    {"g/pal4rle.bmp", "pal4.png"},
    {"g/pal4gs.bmp", "pal4gs.png"},
    {"g/pal8.bmp", "pal8.png"},
    {"g/pal8-0.bmp", "pal8.png"},
    {"g/pal8rle.bmp", "pal8.png"},
    {"g/pal8os2.bmp", "pal8.png"},
    {"g/pal8gs.bmp", "pal8gs.png"},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png"},
    {"g/pal8w124.bmp", "pal8w124.png"},
    {"g/pal8w125.bmp", "pal8w125.png"},
    {"g/pal8w126.bmp", "pal8w126.png"},
    {"g/rgb24.bmp", "rgb24.png"},
    {"g/rgb24pal.bmp", "rgb24.png"},
    {"q/pal4rletrns.bmp", "pal4rletrns-0.png"},
    {"q/pal8rletrns.bmp", "pal8rletrns-0.png"},
    {"q/pal4rlecut.bmp", "pal4rlecut-0.png"},
    {"q/pal8rlecut.bmp", "pal8rlecut-0.png"},
};

// The handled file with a core header, which only the DIB functions read.
inline const std::string kCoreHeaderBmp = "g/pal8os2.bmp";

} // namespace w16::test
