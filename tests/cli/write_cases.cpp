// Writes the randomised markup cases as source files, case000.txt and on, for the comparison of
// the Windows program with the Linux one; beside each of the first eight, the same case with LF
// and with CR line ends (case000-lf.txt, case000-cr.txt), and a case of UTF-8 text as it stands,
// after a UTF-8 byte order mark and in UTF-16 of either byte order (case000-utf8.txt and on); and
// a text of ruby marks, addresses and tag-like text in each encoding (rewriting-*.txt).
// (Under Wine every file converted takes a while, in each set of options.)
//   kovrin-test-write-cases FOLDER COUNT SEED
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "platform/TextEncoding.h"
#include "platform/Unicode.h"
#include "tests/support/GeneratedText.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// `text` with each CR LF written as `lineEnd`.
std::string WithLineEnd(const std::string& text, const std::string& lineEnd) {
    std::string written;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            written += lineEnd;
            ++i;
        } else {
            written += text[i];
        }
    }
    return written;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : kovrin::text::Utf16FromUtf8OrReplace(utf8)) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// How many cases are also written in the other forms.
constexpr int kWithForms = 8;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kovrin-test-write-cases FOLDER COUNT SEED\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const int count = std::stoi(argv[2]);
    const auto seed = static_cast<std::mt19937::result_type>(std::stoul(argv[3]));
    std::mt19937 random(seed);
    std::mt19937 utf8Random(seed + 1);
    std::uniform_int_distribution<std::size_t> length(0, 60);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "case%03d", i);
        const std::string base = name;
        const std::string text = kovrin::testing::GenerateMarkupText(random, length(random));
        const std::string utf8 = kovrin::testing::GenerateUtf8MarkupText(utf8Random, length(utf8Random));
        if (!Write(folder / (base + ".txt"), text)) return 1;
        if (i >= kWithForms) continue;
        const bool written = Write(folder / (base + "-lf.txt"), WithLineEnd(text, "\n")) &&
                             Write(folder / (base + "-cr.txt"), WithLineEnd(text, "\r")) &&
                             Write(folder / (base + "-utf8.txt"), utf8) &&
                             Write(folder / (base + "-utf8mark.txt"), "\xEF\xBB\xBF" + utf8) &&
                             Write(folder / (base + "-utf16le.txt"), Utf16(utf8, false)) &&
                             Write(folder / (base + "-utf16be.txt"), Utf16(utf8, true));
        if (!written) return 1;
    }
    const std::string rewriting =
        "｜青空《あおぞら》の下、漢字《かんじ》と佐々木《ささき》。\r\n"
        "注意<重要> a&b https://example.com/a?b=1&c=2 "
        "(http://example.org/x_(y)).\r\n\r\n|ASCII《あすき》\r\n";
    const kovrin::text::SystemTextEncoder encoder;
    for (const auto& [suffix, encoding] :
         {std::pair{"sjis", kovrin::Encoding::ShiftJis}, std::pair{"eucjp", kovrin::Encoding::EucJp},
          std::pair{"iso2022jp", kovrin::Encoding::Iso2022Jp}, std::pair{"utf8", kovrin::Encoding::Utf8}}) {
        if (!Write(folder / ("rewriting-" + std::string(suffix) + ".txt"),
                   encoder.Encode(rewriting, encoding)))
            return 1;
    }
    return 0;
}
