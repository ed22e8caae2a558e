// Micro-benchmarks of the paragraph reader, the br pass and the whole body (on each way the engine
// scans bytes, and in other layouts), on generated Shift_JIS text of the shapes that the file
// benchmark uses. The text lives in memory, so these time the engine alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "engine/ByteScan.h"
#include "engine/ByteSink.h"
#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "engine/TextLayout.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

class MemorySource final : public kovrin::SourceFile {
public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}

    std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }

    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        if (offset < 0 || offset > Length() || count < 0) return -1;
        const std::int64_t n = std::min(count, Length() - offset);
        std::memcpy(buffer, bytes_.data() + offset, static_cast<std::size_t>(n));
        return n;
    }

private:
    const std::string& bytes_;
};

enum class Shape { Realistic, OneParagraph, TinyParagraphs, CrLfRuns, LongLines, NoLineBreak };

// Shift_JIS text: kana, kanji and punctuation as double-byte characters, lines ended by CR LF,
// about one line in forty an HTML tag line. Seeded, so every run times the same bytes.
class TextMaker {
public:
    std::string Make(Shape shape, std::size_t size) {
        std::string text;
        text.reserve(size + 4096);
        while (text.size() < size) {
            switch (shape) {
                case Shape::Realistic:
                    Paragraph(text, Between(1, 8), 10, 80);
                    text += "\r\n";
                    break;
                case Shape::OneParagraph:
                    Line(text, 10, 20);
                    text += "\r\n";
                    break;
                case Shape::TinyParagraphs:
                    Characters(text, Between(1, 4));
                    text += "\r\n\r\n";
                    break;
                case Shape::CrLfRuns:
                    Paragraph(text, Between(1, 3), 10, 80);
                    for (int n = Between(2, 4000); n > 0; --n) text += "\r\n";
                    break;
                case Shape::LongLines:
                    Line(text, 2000, 4000);
                    text += "\r\n";
                    break;
                case Shape::NoLineBreak:
                    Characters(text, 4096);
                    break;
            }
        }
        text.resize(size);
        return text;
    }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void Characters(std::string& text, int count) {
        for (int i = 0; i < count; ++i) {
            int lead = 0;
            int trail = 0;
            const int kind = Between(0, 9);
            if (kind < 5) {  // hiragana
                lead = 0x82;
                trail = Between(0x9F, 0xF1);
            } else if (kind < 9) {  // kanji
                lead = Between(0x88, 0x9F);
                trail = Between(0x40, 0xFC);
                if (trail == 0x7F) trail = 0x80;
            } else {  // 、 or 。
                lead = 0x81;
                trail = Between(0x41, 0x42);
            }
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        }
    }

    void Line(std::string& text, int low, int high) {
        if (Between(0, 39) == 0) {
            text += "<hr>";
            return;
        }
        Characters(text, Between(low, high));
    }

    void Paragraph(std::string& text, int lines, int low, int high) {
        for (int i = 0; i < lines; ++i) {
            Line(text, low, high);
            text += "\r\n";
        }
    }

    std::mt19937 random_{20261215};
};

// Reads every paragraph of a 16 MiB text through a SourceReader with the default block size.
void BM_ReadParagraph(benchmark::State& state, Shape shape) {
    const std::string text = TextMaker().Make(shape, 16 * kMiB);
    MemorySource file(text);
    const auto size = static_cast<std::int64_t>(text.size());
    kovrin::FileProc engine;
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        kovrin::SourceReader reader(file, size);
        std::int64_t offset = 0;
        paragraphs = 0;
        while (offset <= size) {
            std::string paragraph = engine.ReadParagraph(reader, offset, size);
            benchmark::DoNotOptimize(paragraph.data());
            ++paragraphs;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
}

// Runs the br pass over one paragraph as the run hands it over: wrapped in p.
void BM_InsertBr(benchmark::State& state, Shape shape, std::size_t size) {
    std::string paragraph = TextMaker().Make(shape, size);
    if (shape == Shape::Realistic) {
        // one paragraph of the realistic shape: up to its separator
        paragraph.resize(paragraph.find("\r\n\r\n") + 2);
    }
    const std::string text = "<p>\r\n" + paragraph + "</p>\r\n";
    for (auto _ : state) {
        std::string marked = kovrin::FileProc::InsertBr(text);
        benchmark::DoNotOptimize(marked.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Takes the pieces of a document and drops them, as a file layer that costs nothing would.
class DroppingSink final : public kovrin::ByteSink {
private:
    void Deliver(std::string_view piece) override { benchmark::DoNotOptimize(piece.data()); }
};

// The text with each CR LF written as `lineEnd`.
std::string WithLineEnd(const std::string& text, std::string_view lineEnd) {
    if (lineEnd == "\r\n") return text;
    std::string written;
    written.reserve(text.size());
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

// The whole body of a 16 MiB text with p and br on, made as a run makes it: through a sink, on one
// of the ways the engine scans bytes, in a layout (Shift_JIS and CR LF unless another is given:
// a text of the same characters with another line end, or every line end a line break as in
// EUC-JP and UTF-8 text).
void BM_Body(benchmark::State& state, Shape shape, kovrin::scan::Path path, kovrin::TextLayout layout = {}) {
    const kovrin::scan::Path before = kovrin::scan::Active();
    if (!kovrin::scan::Use(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    const std::string text = WithLineEnd(TextMaker().Make(shape, 16 * kMiB), LineEndBytes(layout.lineEnd));
    MemorySource file(text);
    const auto size = static_cast<std::int64_t>(text.size());
    kovrin::FileProc engine;
    engine.options.tagP = true;
    engine.options.tagBr = true;
    engine.layout = layout;
    DroppingSink sink;
    for (auto _ : state) {
        kovrin::SourceReader reader(file, size);
        engine.TagBody(reader, sink);
        sink.Flush();
    }
    state.SetBytesProcessed(state.iterations() * size);
    kovrin::scan::Use(before);
}

BENCHMARK_CAPTURE(BM_ReadParagraph, realistic, Shape::Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadParagraph, one_paragraph, Shape::OneParagraph)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadParagraph, tiny_paragraphs, Shape::TinyParagraphs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadParagraph, crlf_runs, Shape::CrLfRuns)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_InsertBr, realistic_paragraph, Shape::Realistic, 64 * 1024);
BENCHMARK_CAPTURE(BM_InsertBr, short_lines_1MiB, Shape::OneParagraph, kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InsertBr, short_lines_16MiB, Shape::OneParagraph, 16 * kMiB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InsertBr, long_lines_1MiB, Shape::LongLines, kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InsertBr, no_line_break_1MiB, Shape::NoLineBreak, kMiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_Body, realistic_avx2, Shape::Realistic, kovrin::scan::Path::Avx2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_sse2, Shape::Realistic, kovrin::scan::Path::Sse2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_portable, Shape::Realistic, kovrin::scan::Path::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, one_paragraph_avx2, Shape::OneParagraph, kovrin::scan::Path::Avx2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, one_paragraph_sse2, Shape::OneParagraph, kovrin::scan::Path::Sse2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, one_paragraph_portable, Shape::OneParagraph, kovrin::scan::Path::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, tiny_paragraphs_avx2, Shape::TinyParagraphs, kovrin::scan::Path::Avx2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, tiny_paragraphs_sse2, Shape::TinyParagraphs, kovrin::scan::Path::Sse2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, tiny_paragraphs_portable, Shape::TinyParagraphs, kovrin::scan::Path::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, crlf_runs_avx2, Shape::CrLfRuns, kovrin::scan::Path::Avx2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, crlf_runs_sse2, Shape::CrLfRuns, kovrin::scan::Path::Sse2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, crlf_runs_portable, Shape::CrLfRuns, kovrin::scan::Path::Portable)
    ->Unit(benchmark::kMillisecond);

constexpr kovrin::TextLayout kCrLfEveryLineEnd{kovrin::BreakRule::EveryLineEnd, kovrin::LineEnd::CrLf};
constexpr kovrin::TextLayout kLfEveryLineEnd{kovrin::BreakRule::EveryLineEnd, kovrin::LineEnd::Lf};
constexpr kovrin::TextLayout kLfShiftJis{kovrin::BreakRule::ShiftJis, kovrin::LineEnd::Lf};
constexpr kovrin::TextLayout kCrEveryLineEnd{kovrin::BreakRule::EveryLineEnd, kovrin::LineEnd::Cr};

BENCHMARK_CAPTURE(BM_Body, realistic_crlf_every_line_end_avx2, Shape::Realistic, kovrin::scan::Path::Avx2,
                  kCrLfEveryLineEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_lf_every_line_end_avx2, Shape::Realistic, kovrin::scan::Path::Avx2,
                  kLfEveryLineEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_lf_shift_jis_avx2, Shape::Realistic, kovrin::scan::Path::Avx2,
                  kLfShiftJis)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_cr_every_line_end_avx2, Shape::Realistic, kovrin::scan::Path::Avx2,
                  kCrEveryLineEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, realistic_lf_every_line_end_sse2, Shape::Realistic, kovrin::scan::Path::Sse2,
                  kLfEveryLineEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, tiny_paragraphs_lf_every_line_end_avx2, Shape::TinyParagraphs,
                  kovrin::scan::Path::Avx2, kLfEveryLineEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Body, lf_runs_every_line_end_avx2, Shape::CrLfRuns, kovrin::scan::Path::Avx2,
                  kLfEveryLineEnd)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
