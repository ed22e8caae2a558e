// Measures how often three detectors name the right encoding of short pieces of real Japanese
// text: Kovrin's own rules (engine/EncodingDetector), ICU's charset detector and uchardet. The
// pieces come from make_pieces.py. Not a test: see README.md beside it.
//
//   kovrin-measure-detectors PIECES [--misses]
//   kovrin-measure-detectors --texts ENCODING [--misses] FILE...
//   kovrin-measure-detectors --lines [--misses] FILE...
//
// PIECES: prints, for each encoding and piece length, how many pieces each detector named right,
// then the same by kind of text. --misses also lists the pieces Kovrin's rules got wrong.
// --texts, for whole texts in ENCODING (shift_jis, euc-jp, iso-2022-jp or utf-8) and Kovrin's
// rules alone: how many heads of kDetectionBytes are named right, and for every run of 4, 8, 16
// and 32 characters holding a byte over 0x7F (not for iso-2022-jp), named as a whole source,
// how many are right; --misses lists the distinct runs named wrong. --lines: what each line of
// UTF-8 texts that holds a byte over 0x7F is named, read alone; --misses lists all but utf-8.

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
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

struct Piece {
    std::string encoding;  // as make_pieces.py names it: shift_jis, euc-jp, iso-2022-jp, utf-8
    int characters = 0;
    std::string kind;
    std::string source;
    std::string bytes;
};

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string ToHex(std::string_view bytes) {
    std::string hex;
    char buffer[3];
    for (const char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
        hex += buffer;
    }
    return hex;
}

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
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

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

std::string Icu(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr) return "can't tell";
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
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        const std::string name = Lower(ucsdet_getName(matches[i], &status));
        if (name == "shift_jis" || name == "euc-jp" || name == "iso-2022-jp" || name == "utf-8") return name;
    }
    return "can't tell";
}

std::string Uchardet(std::string_view bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    uchardet_handle_data(detector.get(), bytes.data(), bytes.size());
    uchardet_data_end(detector.get());
    const std::string name = Lower(uchardet_get_charset(detector.get()));
    return name.empty() ? "can't tell" : name;
}

bool Right(const std::string& expected, const std::string& named) {
    return named == expected;
}

struct Tally {
    int right[4] = {0, 0, 0, 0};
    int total = 0;
};

std::string Cell(int right, int total) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d (%.2f %%)", right, total,
                  total ? 100.0 * right / total : 0.0);
    return buffer;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HasHighByte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// The length of the character at the start of `bytes` in `encoding`, as a well-formed text has it.
std::size_t CharacterLength(const std::string& encoding, std::string_view bytes) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 1;
    if (b < 0x80) {
        length = 1;
    } else if (encoding == "shift_jis") {
        length = b >= 0xA1 && b <= 0xDF ? 1 : 2;
    } else if (encoding == "euc-jp") {
        length = b == 0x8F ? 3 : 2;
    } else {
        length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    }
    return std::min(length, bytes.size());
}

int MeasureTexts(const std::string& encoding, bool misses, const std::vector<std::string>& paths) {
    const std::map<std::string, kovrin::DetectedEncoding> encodings = {
        {"shift_jis", kovrin::DetectedEncoding::ShiftJis},
        {"euc-jp", kovrin::DetectedEncoding::EucJp},
        {"iso-2022-jp", kovrin::DetectedEncoding::Iso2022Jp},
        {"utf-8", kovrin::DetectedEncoding::Utf8}};
    if (!encodings.count(encoding)) throw std::runtime_error("unknown encoding " + encoding);
    const kovrin::DetectedEncoding expected = encodings.at(encoding);
    const int lengths[] = {4, 8, 16, 32};
    std::map<std::string, int> heads;
    std::map<int, Tally> runs;
    std::map<int, std::map<std::string, int>> wrong;  // by length, the distinct runs named wrong
    for (const std::string& path : paths) {
        const std::string text = ReadFile(path);
        const std::string_view head = std::string_view(text).substr(0, kovrin::kDetectionBytes);
        const std::string named = Kovrin(head);
        ++heads[named];
        if (misses && named != encoding) std::cout << "head named " << named << ": " << path << '\n';
        if (encoding == "iso-2022-jp") continue;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < text.size();
             i += CharacterLength(encoding, std::string_view(text).substr(i))) {
            starts.push_back(i);
        }
        starts.push_back(text.size());
        for (const int n : lengths) {
            for (std::size_t k = 0; k + static_cast<std::size_t>(n) < starts.size(); ++k) {
                const std::string_view run = std::string_view(text).substr(
                    starts[k], starts[k + static_cast<std::size_t>(n)] - starts[k]);
                if (!HasHighByte(run)) continue;
                ++runs[n].total;
                if (kovrin::DetectEncoding(run) == expected) {
                    ++runs[n].right[0];
                } else {
                    ++wrong[n][std::string(run)];
                }
            }
        }
    }
    std::cout << "heads of " << paths.size() << " texts in " << encoding << ":";
    for (const auto& [name, count] : heads) std::cout << ' ' << name << " " << count << ';';
    std::cout << '\n';
    for (const auto& [n, t] : runs) {
        std::cout << "runs of " << n << " characters: " << t.right[0] << '/' << t.total << " right, "
                  << t.total - t.right[0] << " wrong (" << wrong[n].size() << " distinct)\n";
        if (!misses) continue;
        for (const auto& [run, count] : wrong[n]) {
            std::cout << "  " << count << "x " << Kovrin(run) << ": " << ToHex(run) << '\n';
        }
    }
    return 0;
}

int MeasureLines(bool misses, const std::vector<std::string>& paths) {
    std::map<std::string, int> names;
    int lines = 0;
    for (const std::string& path : paths) {
        const std::string text = ReadFile(path);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t lf = text.find('\n', start);
            const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
            const std::string_view line = std::string_view(text).substr(start, end - start);
            start = end;
            if (!HasHighByte(line)) continue;
            ++lines;
            const std::string named = Kovrin(line);
            ++names[named];
            if (misses && named != "utf-8") std::cout << named << ": " << path << ": " << line;
        }
    }
    std::cout << lines << " lines with a byte over 0x7F in " << paths.size() << " texts:";
    for (const auto& [name, count] : names) std::cout << ' ' << name << " " << count << ';';
    std::cout << '\n';
    return 0;
}

int Usage() {
    std::cerr << "usage: kovrin-measure-detectors PIECES [--misses]\n"
                 "       kovrin-measure-detectors --texts ENCODING [--misses] FILE...\n"
                 "       kovrin-measure-detectors --lines [--misses] FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string mode = args[0];
    if (mode == "--texts" || mode == "--lines") {
        std::size_t next = 1;
        std::string encoding = "utf-8";
        if (mode == "--texts") {
            if (args.size() < 2) return Usage();
            encoding = args[next++];
        }
        const bool listMisses = next < args.size() && args[next] == "--misses";
        if (listMisses) ++next;
        const std::vector<std::string> paths(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
        if (paths.empty()) return Usage();
        return mode == "--texts" ? MeasureTexts(encoding, listMisses, paths)
                                 : MeasureLines(listMisses, paths);
    }
    if (args.size() > 2 || (args.size() == 2 && args[1] != "--misses")) return Usage();
    const bool misses = args.size() == 2;
    const std::vector<Piece> pieces = ReadPieces(argv[1]);
    using Detector = std::string (*)(std::string_view);
    const Detector detectors[4] = {Kovrin, Icu, IcuJapanese, Uchardet};

    std::map<std::tuple<std::string, int>, Tally> byLength;
    std::map<std::tuple<std::string, std::string, int>, Tally> byKind;
    std::map<std::string, int> icuNames, uchardetNames;
    for (const Piece& piece : pieces) {
        Tally& a = byLength[{piece.encoding, piece.characters}];
        Tally& b = byKind[{piece.encoding, piece.kind, piece.characters}];
        ++a.total;
        ++b.total;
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
    std::cout << "\n| encoding | kind | characters | Kovrin's rules | ICU | ICU, Japanese only | uchardet "
                 "|\n|---|---|---:|---:|---:|---:|---:|\n";
    for (const auto& [key, t] : byKind) {
        std::cout << "| " << std::get<0>(key) << " | " << std::get<1>(key) << " | " << std::get<2>(key)
                  << " | " << Cell(t.right[0], t.total) << " | " << Cell(t.right[1], t.total) << " | "
                  << Cell(t.right[2], t.total) << " | " << Cell(t.right[3], t.total) << " |\n";
    }
    std::cout << "\nThe libraries' wrong answers, most frequent first:\n";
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
