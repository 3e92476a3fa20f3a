#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rc_error.h"
#include "rc_parser.h"
#include "table_writer.h"

namespace rescomp {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The fuzz target's inputs, read as it reads them: beside the fixtures' folder, which holds the
// pictures and headers they name.
const fs::path kBase = fs::path(W16_SOURCE_DIR) / "tests" / "fixtures";

// Each malformed .rc text (one kind of bad input, or a fault fuzzing once found) is refused with
// the compiler's own error and a line, never anything else.
TEST(RcMalformed, EveryFileIsRefusedWithALine) {
    int files = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(W16_SOURCE_DIR) / "tests" / "tools" / "malformed")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        try {
            (void)compile_rc_text(read_bytes(entry.path()), entry.path().filename().string(),
                                  kBase);
            ADD_FAILURE() << "compiled";
        } catch (const RcError& error) {
            EXPECT_GE(error.line(), 1) << error.describe();
            EXPECT_NE(std::string(error.what()), "") << error.describe();
        }
    }
    EXPECT_GT(files, 10);
}

// The seeds compile, so that fuzzing starts from texts that reach every statement.
TEST(RcMalformed, TheFuzzSeedsCompile) {
    for (const auto& entry :
         fs::directory_iterator(fs::path(W16_SOURCE_DIR) / "fuzz" / "seeds" / "rc")) {
        SCOPED_TRACE(entry.path().filename().string());
        try {
            std::vector<CompiledResource> resources =
                compile_rc_text(read_bytes(entry.path()), entry.path().filename().string(), kBase);
            EXPECT_FALSE(resources.empty());
            EXPECT_FALSE(write_resource_table(resources, "seed.rc").empty());
        } catch (const RcError& error) {
            ADD_FAILURE() << error.describe();
        }
    }
}

} // namespace
} // namespace rescomp
