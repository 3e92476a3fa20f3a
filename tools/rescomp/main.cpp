// rescomp INPUT.rc OUTPUT.cpp: compiles a module's resources into the C++ table the module is
// built with. A refusal is printed as "file:line: error: ..." and the output is left untouched.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "rc_error.h"
#include "rc_parser.h"
#include "table_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rescomp INPUT.rc OUTPUT.cpp\n");
        return 2;
    }
    std::filesystem::path input = argv[1];
    std::filesystem::path output = argv[2];
    std::string source;
    try {
        source = rescomp::write_resource_table(rescomp::compile_rc_file(input),
                                               input.filename().string());
    } catch (const rescomp::RcError& error) {
        std::fprintf(stderr, "%s:%d: error: %s\n", error.file().c_str(), error.line(),
                     error.what());
        return 1;
    }
    // Written aside and renamed, so a failed write never leaves half a table for the build.
    std::filesystem::path partial = output;
    partial += ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream << source;
        if (!stream.flush()) {
            std::fprintf(stderr, "%s: error: cannot write\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::fprintf(stderr, "%s: error: %s\n", output.c_str(), error.message().c_str());
        std::filesystem::remove(partial, error);
        return 1;
    }
    return 0;
}
