// Text a program did not write itself (a file name, an option's value, a
// word of a file it reads) as it is shown in a line on the terminal: valid
// UTF-8 as it is, and every byte that is a control character (C0, DEL, or
// one of a C1 character's two) or not part of valid UTF-8 escaped, as \n,
// \r, \t or \xNN, so that no value can end the line, start a forged one, or
// send the terminal an escape sequence.
#pragma once

#include <string>
#include <string_view>

std::string shown_text(std::string_view text);
