/*
 * Builds random test text by joining `pieces` picks, repeats allowed, from a fixed table: one
 * table of raw bytes, one of UTF-8. The state of `random` on entry decides the picks, so a run can
 * be repeated from its seed.
 */
#include "tests/support/GeneratedText.h"

#include <iterator>

namespace kovrin::testing {

std::string GenerateMarkupText(std::mt19937& random, std::size_t pieces) {
    // 0x00 needs the length constructor, since the literal alone would give an empty string.
    static const std::string kPieces[] = {
        "\r",   "\n",       "\r\n",     "\r\n\r\n", "\r\n\r\n\r\n", std::string(1, '\0'), "<",        ">",
        "<p>",  "</b>",     "a",        "xyz",      "\x82",         "\x82\xA0",           "\x81\x81", "\xE0",
        "\xFC", "\xA4\xEB", "\x82\x0D", " ",        "\x9F\x40"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) text += kPieces[pick(random)];
    return text;
}

std::string GenerateUtf8MarkupText(std::mt19937& random, std::size_t pieces) {
    static const std::string kPieces[] = {
        "\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\r", std::string(1, '\0'), "<", ">", "<p>", "a",
        " ",    "。", "る", "た",       "猫",   "ｱ",    "\U0001F600"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) text += kPieces[pick(random)];
    return text;
}

}  // namespace kovrin::testing
