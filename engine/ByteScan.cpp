#include "engine/ByteScan.h"

namespace kovrin::scan {

constinit const detail::Splats detail::kSplats = [] {
    detail::Splats splats{};
    for (std::size_t i = 0; i < sizeof detail::Splats::kBytes; ++i)
        for (unsigned char& byte : splats.bytes[i]) byte = detail::Splats::kBytes[i];
    return splats;
}();

namespace {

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

Path& Chosen() {
    static Path path = Fastest();
    return path;
}

}  // namespace

bool Supported(Path path) {
    switch (path) {
        case Path::Portable:
            return true;
        case Path::Sse2:
#ifdef KOVRIN_SCAN_SSE2
            return true;
#else
            return false;
#endif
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
    return Chosen();
}

bool Use(Path path) {
    if (!Supported(path)) return false;
    Chosen() = path;
    return true;
}

}  // namespace kovrin::scan
