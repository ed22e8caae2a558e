// Measures how often three detectors name the right encoding of short pieces of real Japanese
// text: Kovrin's own rules (engine/EncodingDetector), ICU's charset detector and uchardet. The
// pieces come from make_pieces.py. Not a test: see README.md beside it.
//
//   kovrin-measure-detectors PIECES [--misses]
//
// Prints, for each encoding and piece length, how many pieces each detector named right, then
// the same by kind of text. --misses also lists the pieces Kovrin's rules got wrong.

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/EncodingDetector.h"

namespace {

// One data line of the piece file, decoded: the detectors see only the bytes, encoding is the
// answer expected of them, and the other fields group or label the results.
struct Piece {
    std::string encoding;  // as make_pieces.py names it: shift_jis, euc-jp, iso-2022-jp, utf-8
    int characters = 0;
    std::string kind;
    std::string source;
    std::string bytes;
};

// Takes the digits in pairs, so "e38182" gives the three bytes E3 81 82; a single digit left at
// the end is dropped. A pair that doesn't start with a hex digit makes std::stoi throw.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string ToHex(std::string_view bytes) {
    std::string hex;
    // Two digits and the terminating NUL.
    char buffer[3];
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // 0x82 would print as the start of "ffffff82".
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
        hex += buffer;
    }
    return hex;
}

// Reads two kinds of line: "# source INDEX NAME" gives a source its name, and a data line holds
// encoding, characters, kind, source index and hex, split at white space. Other lines starting
// with # and empty lines are skipped. The name is looked up as each data line is read, so a source
// line has to come before the pieces that refer to it; an index not yet seen gives an empty name.
std::vector<Piece> ReadPieces(const char* path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::map<std::string, std::string> sources;
    std::vector<Piece> pieces;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (line.rfind("# source ", 0) == 0) {
            std::string hash, word, index;
            fields >> hash >> word >> index;
            // Takes the rest of the line rather than one word, as a source's name may contain
            // spaces.
            std::getline(fields >> std::ws, sources[index]);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        Piece piece;
        std::string source, hex;
        fields >> piece.encoding >> piece.characters >> piece.kind >> source >> hex;
        piece.source = sources[source];
        piece.bytes = FromHex(hex);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string Lower(std::string name) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter for bytes from 0x80 up.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// The spellings have to match those of the piece file, since Right compares plain strings. "can't
// tell" equals none of the encodings there, so an undecided answer counts as not right.
std::string Name(kovrin::DetectedEncoding e) {
    switch (e) {
        case kovrin::DetectedEncoding::CantTell:
            return "can't tell";
        case kovrin::DetectedEncoding::Utf8:
            return "utf-8";
        case kovrin::DetectedEncoding::Iso2022Jp:
            return "iso-2022-jp";
        case kovrin::DetectedEncoding::EucJp:
            return "euc-jp";
        case kovrin::DetectedEncoding::ShiftJis:
            return "shift_jis";
        case kovrin::DetectedEncoding::Utf16Le:
            return "utf-16le";
        case kovrin::DetectedEncoding::Utf16Be:
            return "utf-16be";
    }
    return "?";
}

std::string Kovrin(std::string_view bytes) {
    return Name(kovrin::DetectEncoding(bytes));
}

// ICU functions do nothing when handed a status that already holds a failure, so one check after
// the last step covers opening, setting the text and detecting.
std::string Icu(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    // ICU keeps a pointer to the text instead of copying it, so the bytes have to outlive the
    // detector, as they do within this call.
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr) return "can't tell";
    // The match and its name belong to the detector; Lower makes a string of its own before the
    // detector is closed on return.
    return Lower(ucsdet_getName(match, &status));
}

// ICU's best guess among the four encodings alone: what it would say in a program that knows the
// text is Japanese.
std::string IcuJapanese(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    // The matches come in descending order of confidence, so the first one among the four names is
    // the best of them, even if ICU ranks another encoding higher.
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        const std::string name = Lower(ucsdet_getName(matches[i], &status));
        if (name == "shift_jis" || name == "euc-jp" || name == "iso-2022-jp" || name == "utf-8") return name;
    }
    return "can't tell";
}

std::string Uchardet(std::string_view bytes) {
    // uchardet_t is itself a pointer type, so its pointee is what unique_ptr has to be given.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    uchardet_handle_data(detector.get(), bytes.data(), bytes.size());
    // Tells the detector that no more data follows, which makes it settle on an answer; the
    // charset is asked for only after this.
    uchardet_data_end(detector.get());
    // An empty name means uchardet reached no answer.
    const std::string name = Lower(uchardet_get_charset(detector.get()));
    return name.empty() ? "can't tell" : name;
}

// Needs the exact name: an alias or a superset of the expected encoding counts as wrong, so both
// sides must be lower case already.
bool Right(const std::string& expected, const std::string& named) {
    return named == expected;
}

// The counts for one table row; right is indexed like the detectors array in main.
struct Tally {
    int right[4] = {0, 0, 0, 0};
    int total = 0;
};

// For example, 3 of 8 gives "3/8 (37.50 %)". Starting the product with 100.0 keeps the division in
// floating point, and a total of 0 shows as 0.00 % instead of dividing by zero.
std::string Cell(int right, int total) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d (%.2f %%)", right, total,
                  total ? 100.0 * right / total : 0.0);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string_view(argv[2]) != "--misses")) {
        std::cerr << "usage: kovrin-measure-detectors PIECES [--misses]\n";
        return 2;
    }
    const bool misses = argc == 3;
    const std::vector<Piece> pieces = ReadPieces(argv[1]);
    using Detector = std::string (*)(std::string_view);
    // This order is relied on below: the index selects the column of Tally::right, and 0, 1 and 3
    // are also tested by number when wrong answers are recorded.
    const Detector detectors[4] = {Kovrin, Icu, IcuJapanese, Uchardet};

    std::map<std::tuple<std::string, int>, Tally> byLength;
    std::map<std::tuple<std::string, std::string, int>, Tally> byKind;
    std::map<std::string, int> icuNames, uchardetNames;
    for (const Piece& piece : pieces) {
        // Indexing creates a zeroed Tally the first time a key is met. The maps also keep their
        // keys sorted, which gives the tables their row order.
        Tally& a = byLength[{piece.encoding, piece.characters}];
        Tally& b = byKind[{piece.encoding, piece.kind, piece.characters}];
        ++a.total;
        ++b.total;
        // Each piece goes to all four detectors. A wrong answer is printed for detector 0 if
        // --misses was given, and tallied by name for 1 and 3; for 2, the restricted ICU reading,
        // it shows only as a lower count.
        for (int d = 0; d < 4; ++d) {
            const std::string named = detectors[d](piece.bytes);
            if (Right(piece.encoding, named)) {
                ++a.right[d];
                ++b.right[d];
            } else if (d == 0 && misses) {
                std::cout << "miss: " << piece.encoding << ' ' << piece.characters << ' ' << piece.source
                          << " as " << named << ": " << ToHex(piece.bytes) << '\n';
            } else if (d == 1) {
                ++icuNames[piece.encoding + " as " + named];
            } else if (d == 3) {
                ++uchardetNames[piece.encoding + " as " + named];
            }
        }
    }

    std::cout << "| encoding | characters | Kovrin's rules | ICU | ICU, Japanese only | uchardet |\n"
                 "|---|---:|---:|---:|---:|---:|\n";
    for (const auto& [key, t] : byLength) {
        std::cout << "| " << std::get<0>(key) << " | " << std::get<1>(key) << " | "
                  << Cell(t.right[0], t.total) << " | " << Cell(t.right[1], t.total) << " | "
                  << Cell(t.right[2], t.total) << " | " << Cell(t.right[3], t.total) << " |\n";
    }
    std::cout << "\n| encoding | kind | characters | Kovrin's rules | ICU | uchardet "
                 "|\n|---|---|---:|---:|---:|---:|\n";
    for (const auto& [key, t] : byKind) {
        std::cout << "| " << std::get<0>(key) << " | " << std::get<1>(key) << " | " << std::get<2>(key)
                  << " | " << Cell(t.right[0], t.total) << " | " << Cell(t.right[1], t.total) << " | "
                  << Cell(t.right[2], t.total) << " | " << Cell(t.right[3], t.total) << " |\n";
    }
    std::cout << "\nThe libraries' wrong answers, most frequent first:\n";
    // Each map is turned into pairs with the count first, so that sorting through reverse
    // iterators puts the largest count in front; equal counts come in reverse order of name. At
    // most eight are printed.
    for (const auto* names : {&icuNames, &uchardetNames}) {
        std::vector<std::pair<int, std::string>> sorted;
        for (const auto& [name, count] : *names) sorted.emplace_back(count, name);
        std::sort(sorted.rbegin(), sorted.rend());
        std::cout << (names == &icuNames ? "ICU:" : "uchardet:");
        for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 8); ++i) {
            std::cout << ' ' << sorted[i].second << " (" << sorted[i].first << ")"
                      << (i + 1 < sorted.size() ? ";" : "");
        }
        std::cout << '\n';
    }
    return 0;
}
