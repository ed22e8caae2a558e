// Writes the document that kovrin-convert must produce for a source with the options it uses by
// default (those of the window as it opens): the engine's frame around the body that the literal
// model of the markup rules gives. The benchmark compares the converter's output with it.
//
// usage: kovrin-bench-reference SOURCE OUTPUT

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "engine/ConversionRun.h"
#include "engine/FileProc.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"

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

    const kovrin::ConversionOptions options;
    const kovrin::FileProc frame = kovrin::MakeFileProc(options, kovrin::testing::BytesAsTyped());

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << frame.GetFrame(0) << kovrin::reference::Body(source, options.tagP, options.tagBr)
        << frame.GetFrame(1);
    out.close();
    if (!out) {
        std::cerr << "kovrin-bench-reference: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
