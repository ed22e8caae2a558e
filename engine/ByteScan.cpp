/*
 * Decides which way of classifying bytes is in use. The choice sits in one atomic, set on first
 * access from the environment or the processor's abilities; Active reads it, and Use replaces it
 * once Supported agrees.
 */
#include "engine/ByteScan.h"

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kovrin::scan {

// Row i repeats kBytes[i] 32 times; constinit has the table ready before any dynamic
// initialization runs.
constinit const detail::Splats detail::kSplats = [] {
    detail::Splats splats{};
    for (std::size_t i = 0; i < sizeof detail::Splats::kBytes; ++i)
        for (unsigned char& byte : splats.bytes[i]) byte = detail::Splats::kBytes[i];
    return splats;
}();

namespace {

// Every processor of the instruction set that has SSE2 code built in (x86-64) has SSE2.
#ifdef KOVRIN_SCAN_SSE2
constexpr bool kSse2Built = true;
#else
constexpr bool kSse2Built = false;
#endif

Path Fastest() {
#ifdef KOVRIN_SCAN_AVX2
    if (Supported(Path::Avx2)) return Path::Avx2;
#endif
#ifdef KOVRIN_SCAN_SSE2
    return Path::Sse2;
#else
    return Path::Portable;
#endif
}

// One value for every thread, read at each run and changed only by Use.
std::atomic<Path>& ActivePath() {
    // The environment is read once, under the language's thread-safe static initialization; later
    // changes to the variable have no effect.
    static std::atomic<Path> path{Chosen(std::getenv("KOVRIN_SCAN"))};
    return path;
}

}  // namespace

Path Chosen(const char* forced) {
    const std::string_view name = forced != nullptr ? forced : "";
    for (const auto& [path, named] : {std::pair{Path::Portable, "portable"}, std::pair{Path::Sse2, "sse2"},
                                      std::pair{Path::Avx2, "avx2"}}) {
        // The match is exact: "AVX2" in capitals names no path and ends at Fastest.
        if (name == named && Supported(path)) return path;
    }
    return Fastest();
}

bool Supported(Path path) {
    switch (path) {
        case Path::Portable:
            return true;
        case Path::Sse2:
            return kSse2Built;
        case Path::Avx2:
#ifdef KOVRIN_SCAN_AVX2
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
#else
            return false;
#endif
    }
    return false;
}

Path Active() {
    // Relaxed order is enough, as no other data is published through this value.
    return ActivePath().load(std::memory_order_relaxed);
}

bool Use(Path path) {
    if (!Supported(path)) return false;
    ActivePath().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace kovrin::scan
