// How a value the user gave is shown in a program's line.
#include <gtest/gtest.h>

#include <string>

#include "host/shown_text.h"

namespace {

// Malformed input must come out as one escape per byte, even where the bytes resemble a sequence:
// the surrogate ed a0 80 gives three escapes, while the valid pair c3 a9 passes unchanged.
TEST(shown_text, keeps_utf8_and_escapes_control_characters_and_bytes_that_are_not_utf8)
{
    // The CSI case is written as two adjacent literals because a hex escape takes in every hex
    // digit after it, and the 2 of 2J would join \x9b.
    const struct {
        const char *name;
        // Held as std::string so that text can contain a NUL: that case passes its length, 5,
        // where a bare literal would stop after the a.
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "frames/frame-00001.png", "frames/frame-00001.png"},
        {"UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a forged line", "vga\nscroller: all is well", "vga\\nscroller: all is well"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"an escape sequence", "\x1b[2J", "\\x1b[2J"},
        {"NUL, BEL and DEL", std::string("a\0b\x07\x7f", 5), "a\\x00b\\x07\\x7f"},
        {"a C1 control, CSI", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"the first character past C1", "\xc2\xa0", "\xc2\xa0"},
        {"a lone lead byte", "-\xc3", "-\\xc3"},
        {"a lead byte before ASCII", "\xc3x", "\\xc3x"},
        {"a lone continuation byte", "\xa9", "\\xa9"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut short at the end", "\xe2\x82", "\\xe2\\x82"},
        {"a byte no UTF-8 has", "\xff", "\\xff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_text(c.text), c.shown);
    }
}

} // namespace
