// Times DetectEncoding on the first kDetectionBytes (or all, if shorter) of each real text of
// bench/data, of the Japanese manual page (UTF-8), and on two made heads: ASCII alone, and UTF-8
// whose last byte is malformed, which makes every reading run to the end.
//
//   build/bench/detector/kovrin-bench-detector

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/EncodingDetector.h"

namespace {

std::string Head(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(bytes.size(), kovrin::kDetectionBytes));
    return bytes;
}

void Detect(benchmark::State& state, const std::string& head) {
    for (auto _ : state) benchmark::DoNotOptimize(kovrin::DetectEncoding(head));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(head.size()));
    state.counters["bytes"] = static_cast<double>(head.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path data(KOVRIN_BENCH_DATA);
    std::vector<std::pair<std::string, std::string>> heads;
    std::vector<std::filesystem::path> texts;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    }
    std::sort(texts.begin(), texts.end());
    for (const auto& path : texts) heads.emplace_back(path.filename().string(), Head(path));
    heads.emplace_back("man-ja-kovrin-convert.1-utf-8",
                       Head(data / ".." / ".." / "man" / "ja" / "kovrin-convert.1"));
    heads.emplace_back("ascii-64k", std::string(kovrin::kDetectionBytes, 'a'));
    std::string utf8;
    while (utf8.size() + 3 < kovrin::kDetectionBytes) utf8 += "\xE3\x81\x82";  // あ
    utf8 += '\xFF';
    heads.emplace_back("utf-8-malformed-at-end-64k", utf8);

    for (const auto& [name, head] : heads) {
        benchmark::RegisterBenchmark(("DetectEncoding/" + name).c_str(), Detect, head);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
