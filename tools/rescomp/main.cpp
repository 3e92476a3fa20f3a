// rescomp INPUT.rc OUTPUT.cpp [DEPFILE]: compiles a module's resources into the C++ table the
// module is built with, and names in DEPFILE every header and picture it read, so the build
// compiles again when one changes. A refusal is printed as "file:line: error: ..." and the
// output is left untouched.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "rc_error.h"
#include "rc_parser.h"
#include "table_writer.h"

namespace {

// Written aside and renamed, so a failed write never leaves half a file for the build.
bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream << text;
        if (!stream.flush()) {
            std::fprintf(stderr, "%s: error: cannot write\n", partial.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "%s: error: %s\n", path.c_str(), error.message().c_str());
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

std::string make_path(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: rescomp INPUT.rc OUTPUT.cpp [DEPFILE]\n");
        return 2;
    }
    std::filesystem::path input = argv[1];
    std::filesystem::path output = argv[2];
    std::vector<std::string> dependencies;
    std::string source;
    try {
        source = rescomp::write_resource_table(rescomp::compile_rc_file(input, &dependencies),
                                               input.filename().string());
    } catch (const rescomp::RcError& error) {
        std::fprintf(stderr, "%s:%d: error: %s\n", error.file().c_str(), error.line(),
                     error.what());
        return 1;
    }
    if (!write_file(output, source))
        return 1;
    if (argc == 4) {
        std::string rule = make_path(output.string());
        rule.append(1, ':');
        for (const std::string& dependency : dependencies)
            rule.append(1, ' ').append(make_path(dependency));
        if (!write_file(argv[3], rule + "\n"))
            return 1;
    }
    return 0;
}
