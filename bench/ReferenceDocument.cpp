// Writes the document that kovrin-convert must produce for a source with the options it uses by
// default (those of the window as it opens, but for the encoding declared: the one found in the
// source, utf-8 where it can't tell): the engine's frame around the body that the literal model
// of the markup rules gives. The benchmark compares the converter's output with it.
//
// usage: kovrin-bench-reference SOURCE OUTPUT

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "engine/Options.h"
#include "tests/support/LiteralReference.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kovrin-bench-reference SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        std::cerr << "kovrin-bench-reference: cannot read " << argv[1] << '\n';
        return 1;
    }

    kovrin::ConversionOptions options;
    options.charCodeFromSource = true;
    options.charCodeIndex = static_cast<std::int32_t>(kovrin::Encoding::Utf8);

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << kovrin::reference::Document(source, options);
    out.close();
    if (!out) {
        std::cerr << "kovrin-bench-reference: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
