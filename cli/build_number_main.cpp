// Writes the build number into a header for the `tapline` executable; run by the build. The
// file is only rewritten when the number changed, so an unchanged history rebuilds nothing.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "services/build_number.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tapline_buildnumber OUTPUT.h\n";
        return 2;
    }
    std::string content =
        "#pragma once\n#define TAPLINE_BUILD_NUMBER \"" + BuildNumber::GetBuildNumber() + "\"\n";
    std::ifstream existing(argv[1]);
    std::stringstream old;
    old << existing.rdbuf();
    if (old.str() == content) return 0;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path(), ec);
    std::ofstream out(argv[1]);
    out << content;
    return out ? 0 : 1;
}
