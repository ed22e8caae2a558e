// Writes the randomised markup cases as source files, case000.txt and on, for the comparison of
// the Windows program with the Linux one.
//   kovrin-test-write-cases FOLDER COUNT SEED
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/GeneratedText.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kovrin-test-write-cases FOLDER COUNT SEED\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const int count = std::stoi(argv[2]);
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::stoul(argv[3])));
    std::uniform_int_distribution<std::size_t> length(0, 60);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "case%03d.txt", i);
        const std::string text = kovrin::testing::GenerateMarkupText(random, length(random));
        std::ofstream out(folder / name, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return 1;
    }
    return 0;
}
