#pragma once

// Classifies 64 bytes at a time into bit masks of the bytes the markup cares about. One portable
// path and, on x86-64, SSE2 (every such processor has it) and AVX2 (chosen at run time). This is
// the only file of the engine that uses vector instructions.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/TextLayout.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define KOVRIN_SCAN_SSE2 1
#include <immintrin.h>
// GCC for Windows cannot align the stack for 32-byte vectors it spills (its bug 54412), so AVX2
// is left to clang there.
#if !defined(_WIN32) || defined(__clang__)
#define KOVRIN_SCAN_AVX2 1
// A function that may use AVX2 in a program built for plain x86-64; call it only where the
// processor has AVX2.
#define KOVRIN_AVX2_FUNCTION __attribute__((target("avx2")))
#endif
#endif

namespace kovrin::scan {

// A way of classifying bytes. Each gives the same masks.
enum class Path : std::uint8_t { Portable, Sse2, Avx2 };

// Bit i of each mask stands for byte i of a 64-byte block. A classification reads 65 bytes: the
// block and the byte after it. Each way of classifying takes the line end to find and whether to
// find lead-range bytes (Classify<LineEnd, bool>); without either, CR LF and lead-range bytes.
struct Masks {
    std::uint64_t lineEnds;  // the line end's first byte: 0x0D followed by 0x0A, 0x0A, or 0x0D
    std::uint64_t lead;  // 0x81-0x9F and 0xE0-0xFC: bytes that begin a double-byte character in code page 932
    std::uint64_t zero;  // 0x00
    std::uint64_t lt;    // "<"
    std::uint64_t gt;    // ">"
};

// The byte a line end of one byte is.
constexpr unsigned char LineEndByte(LineEnd lineEnd) {
    return lineEnd == LineEnd::Lf ? '\n' : '\r';
}

constexpr std::size_t kBlock = 64;

// What CopyBlock copies: a block and the bytes after it that a separator at its end reaches.
constexpr std::size_t kCopy = kBlock + 16;

// Whether the processor this runs on can take `path`.
bool Supported(Path path);

// The path a value of the environment variable KOVRIN_SCAN names ("portable", "sse2", "avx2"),
// if the processor has it; else, as without the variable (nullptr), the fastest it has.
Path Chosen(const char* forced);

// The path the engine uses: chosen once, at its first use, by Chosen(KOVRIN_SCAN), unless Use
// chose another since.
Path Active();

// Makes the engine use `path` from now on, if the processor has it; returns whether it does. For
// tests and benchmarks, which compare the paths.
bool Use(Path path);

// Which bytes of a block are the second byte of a double-byte character, reading code page 932
// from the start of the text: those after an odd number of lead-range bytes in a row. `carry`
// says whether the block's first byte is one, and is set to whether the byte after the block is.
// A lead-range byte that is a second byte begins nothing, so runs pair off from their start.
inline std::uint64_t SecondBytes(std::uint64_t lead, std::uint64_t& carry) {
    constexpr std::uint64_t kEven = 0x5555555555555555;
    const std::uint64_t leads = lead & ~carry;  // a first byte that is a second byte begins nothing
    const std::uint64_t follows = (leads << 1) | carry;
    // Adding its first bit to a run that begins on an odd bit clears the run: the sum keeps only
    // the runs that begin on an even bit, whose second bytes are the odd bits after them. The
    // others' second bytes are the even bits. A run that carries out of the block ends past it.
    const std::uint64_t oddStarts = leads & ~kEven & ~follows;
    const std::uint64_t sum = oddStarts + leads;
    carry = sum < oddStarts ? 1 : 0;
    return (kEven ^ (sum << 1)) & follows;
}

namespace detail {

// Byte-wise masks from eight-byte words: for each lane of a word, the high bit set when the lane
// holds `value`. Exact in every lane (no borrow crosses lanes).
inline std::uint64_t LanesEqual(std::uint64_t word, std::uint8_t value) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t x = word ^ (0x0101010101010101 * value);
    return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

// The high bit of each lane in 0x81-0x9F or 0xE0-0xFC. For seven-bit lanes x and a below 0x80,
// lane-wise (x | 0x80) - a keeps its high bit exactly when x >= a, and borrows from no other lane.
inline std::uint64_t LanesLead(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const std::uint64_t low = (word & ~kHigh) | kHigh;
    const std::uint64_t atLeast01 = low - kOnes;
    const std::uint64_t atLeast20 = low - 0x20 * kOnes;
    const std::uint64_t atLeast60 = low - 0x60 * kOnes;
    const std::uint64_t atLeast7D = low - 0x7D * kOnes;
    return word & ((atLeast01 & ~atLeast20) | (atLeast60 & ~atLeast7D)) & kHigh;
}

// Vectors of one byte repeated, for the vector paths. Defined in ByteScan.cpp, out of the
// compiler's sight where they are used: knowing the bytes, it would build each vector again in
// every pass of a loop instead of keeping it in a register.
struct Splats {
    static constexpr unsigned char kBytes[] = {'\r', '\n', '<', '>', 0x7F, 0x1E, 0x20, 0x1C};
    alignas(32) unsigned char bytes[sizeof kBytes][32];

    static constexpr std::size_t IndexOf(unsigned char byte) {
        std::size_t i = 0;
        while (kBytes[i] != byte) ++i;
        return i;
    }
};
extern const Splats kSplats;

// The high bits of the eight lanes of a little-endian word, as eight bits in memory order.
inline std::uint64_t PackLanes(std::uint64_t high) {
    return ((high >> 7) * 0x0102040810204080) >> 56;
}

}  // namespace detail

// Standard C++ only: eight bytes at a time where words are little-endian, else byte by byte.
struct PortableScan {
    template <LineEnd kEnd = LineEnd::CrLf, bool kLead = true>
    static Masks Classify(const char* at) {
        Masks m{0, 0, 0, 0, 0};
        std::uint64_t cr = 0;
        std::uint64_t lf = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (std::size_t i = 0; i < kBlock; i += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, at + i, sizeof word);
                if constexpr (kEnd != LineEnd::Lf)
                    cr |= detail::PackLanes(detail::LanesEqual(word, '\r')) << i;
                if constexpr (kEnd != LineEnd::Cr)
                    lf |= detail::PackLanes(detail::LanesEqual(word, '\n')) << i;
                if constexpr (kLead) m.lead |= detail::PackLanes(detail::LanesLead(word)) << i;
                m.zero |= detail::PackLanes(detail::LanesEqual(word, 0)) << i;
                m.lt |= detail::PackLanes(detail::LanesEqual(word, '<')) << i;
                m.gt |= detail::PackLanes(detail::LanesEqual(word, '>')) << i;
            }
        } else {
            for (std::size_t i = 0; i < kBlock; ++i) {
                const auto b = static_cast<unsigned char>(at[i]);
                const std::uint64_t bit = std::uint64_t{1} << i;
                if (b == '\r') cr |= bit;
                if (b == '\n') lf |= bit;
                if (kLead && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) m.lead |= bit;
                if (b == 0) m.zero |= bit;
                if (b == '<') m.lt |= bit;
                if (b == '>') m.gt |= bit;
            }
        }
        if constexpr (kEnd == LineEnd::CrLf) {
            m.lineEnds = cr & (lf >> 1 | std::uint64_t{at[kBlock] == '\n'} << 63);
        } else {
            m.lineEnds = kEnd == LineEnd::Lf ? lf : cr;
        }
        return m;
    }

    static void CopyBlock(char* to, const char* from) { std::memcpy(to, from, kCopy); }
};

#ifdef KOVRIN_SCAN_SSE2
struct Sse2Scan {
    template <LineEnd kEnd = LineEnd::CrLf, bool kLead = true>
    static Masks Classify(const char* at) {
        Masks m{0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < kBlock; i += 16) {
            const __m128i v = Load(at + i);
            if constexpr (kEnd == LineEnd::CrLf) {
                m.lineEnds |= Bits(_mm_and_si128(_mm_cmpeq_epi8(v, Splat<'\r'>()),
                                                 _mm_cmpeq_epi8(Load(at + i + 1), Splat<'\n'>())))
                              << i;
            } else {
                m.lineEnds |= Bits(_mm_cmpeq_epi8(v, Splat<LineEndByte(kEnd)>())) << i;
            }
            m.zero |= Bits(_mm_cmpeq_epi8(v, _mm_setzero_si128())) << i;
            if constexpr (kLead) m.lead |= Bits(Lead(v)) << i;
            m.lt |= Bits(_mm_cmpeq_epi8(v, Splat<'<'>())) << i;
            m.gt |= Bits(_mm_cmpeq_epi8(v, Splat<'>'>())) << i;
        }
        return m;
    }

    static void CopyBlock(char* to, const char* from) { std::memcpy(to, from, kCopy); }

private:
    static std::uint64_t Bits(__m128i v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)));
    }
    static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    // Lead-range lanes: v - 0x81 is at most 0x1E, or v - 0xE0 at most 0x1C (subtractions wrap).
    static __m128i Lead(__m128i v) {
        const __m128i first = _mm_subs_epu8(_mm_add_epi8(v, Splat<0x7F>()), Splat<0x1E>());
        const __m128i second = _mm_subs_epu8(_mm_add_epi8(v, Splat<0x20>()), Splat<0x1C>());
        return _mm_cmpeq_epi8(_mm_min_epu8(first, second), _mm_setzero_si128());
    }
    template <unsigned char kByte>
    static __m128i Splat() {
        constexpr std::size_t kIndex = detail::Splats::IndexOf(kByte);
        return _mm_load_si128(reinterpret_cast<const __m128i*>(detail::kSplats.bytes[kIndex]));
    }
};
#endif

#ifdef KOVRIN_SCAN_AVX2
struct Avx2Scan {
    template <LineEnd kEnd = LineEnd::CrLf, bool kLead = true>
    KOVRIN_AVX2_FUNCTION static Masks Classify(const char* at) {
        const __m256i a = Load(at);
        const __m256i b = Load(at + 32);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lt = Splat<'<'>();
        const __m256i gt = Splat<'>'>();
        std::uint64_t lineEnds = 0;
        if constexpr (kEnd == LineEnd::CrLf) {
            lineEnds = Bits(CrLf(a, Load(at + 1)), CrLf(b, Load(at + 33)));
        } else {
            const __m256i end = Splat<LineEndByte(kEnd)>();
            lineEnds = Bits(_mm256_cmpeq_epi8(a, end), _mm256_cmpeq_epi8(b, end));
        }
        std::uint64_t lead = 0;
        if constexpr (kLead) lead = Bits(Lead(a), Lead(b));
        return Masks{lineEnds, lead, Bits(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)),
                     Bits(_mm256_cmpeq_epi8(a, lt), _mm256_cmpeq_epi8(b, lt)),
                     Bits(_mm256_cmpeq_epi8(a, gt), _mm256_cmpeq_epi8(b, gt))};
    }

    KOVRIN_AVX2_FUNCTION static void CopyBlock(char* to, const char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Load(from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), Load(from + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 48), Load(from + 48));
    }

private:
    KOVRIN_AVX2_FUNCTION static std::uint64_t Bits(__m256i low, __m256i high) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    }
    KOVRIN_AVX2_FUNCTION static __m256i Load(const char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    KOVRIN_AVX2_FUNCTION static __m256i CrLf(__m256i v, __m256i after) {
        return _mm256_and_si256(_mm256_cmpeq_epi8(v, Splat<'\r'>()), _mm256_cmpeq_epi8(after, Splat<'\n'>()));
    }
    // Lead-range lanes: v - 0x81 is at most 0x1E, or v - 0xE0 at most 0x1C (subtractions wrap).
    KOVRIN_AVX2_FUNCTION static __m256i Lead(__m256i v) {
        const __m256i first = _mm256_subs_epu8(_mm256_add_epi8(v, Splat<0x7F>()), Splat<0x1E>());
        const __m256i second = _mm256_subs_epu8(_mm256_add_epi8(v, Splat<0x20>()), Splat<0x1C>());
        return _mm256_cmpeq_epi8(_mm256_min_epu8(first, second), _mm256_setzero_si256());
    }
    template <unsigned char kByte>
    KOVRIN_AVX2_FUNCTION static __m256i Splat() {
        constexpr std::size_t kIndex = detail::Splats::IndexOf(kByte);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(detail::kSplats.bytes[kIndex]));
    }
};
#endif

// Finds the bytes of a small set in 64 bytes at a time, for the text's rewriting: the vector path
// where the build has SSE2, else eight bytes at a time. Reads only the 64 bytes.
class ByteSet {
public:
    static constexpr std::size_t kMax = 8;

    ByteSet() = default;
    void Add(unsigned char byte) {
        if (count_ == kMax) return;
        bytes_[count_++] = byte;
    }
    bool Empty() const { return count_ == 0; }

    // Bit i set where byte i at `at` is in the set.
    std::uint64_t Find(const char* at) const {
        std::uint64_t found = 0;
#ifdef KOVRIN_SCAN_SSE2
        for (std::size_t i = 0; i < kBlock; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
            __m128i any = _mm_setzero_si128();
            for (std::size_t k = 0; k < count_; ++k)
                any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes_[k]))));
            found |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(any))) << i;
        }
#else
        for (std::size_t i = 0; i < kBlock; ++i) {
            const auto b = static_cast<unsigned char>(at[i]);
            for (std::size_t k = 0; k < count_; ++k)
                if (b == bytes_[k]) found |= std::uint64_t{1} << i;
        }
#endif
        return found;
    }

private:
    std::array<unsigned char, kMax> bytes_{};
    std::size_t count_ = 0;
};

// Bit i set where byte i at `at` is in code page 932's lead range (0x81-0x9F, 0xE0-0xFC), and,
// in `invalid`, where it cannot be a second byte (below 0x40, 0x7F, above 0xFC).
inline std::uint64_t LeadRange(const char* at, std::uint64_t& invalid) {
    std::uint64_t lead = 0;
    invalid = 0;
#ifdef KOVRIN_SCAN_SSE2
    const auto splat = [](int byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    for (std::size_t i = 0; i < kBlock; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        // v - 0x81 at most 0x1E, or v - 0xE0 at most 0x1C (subtractions wrap).
        const __m128i first = _mm_subs_epu8(_mm_add_epi8(v, splat(0x7F)), splat(0x1E));
        const __m128i second = _mm_subs_epu8(_mm_add_epi8(v, splat(0x20)), splat(0x1C));
        const __m128i inLead = _mm_cmpeq_epi8(_mm_min_epu8(first, second), _mm_setzero_si128());
        const __m128i bad = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, splat(0x3F)), v), _mm_cmpeq_epi8(v, splat(0x7F))),
            _mm_cmpeq_epi8(_mm_max_epu8(v, splat(0xFD)), v));
        lead |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(inLead))) << i;
        invalid |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(bad))) << i;
    }
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
        const auto b = static_cast<unsigned char>(at[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) lead |= bit;
        if (b < 0x40 || b == 0x7F || b > 0xFC) invalid |= bit;
    }
#endif
    return lead;
}

}  // namespace kovrin::scan
