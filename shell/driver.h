// The program's entry point and its one ordinary way out.
#pragma once

// Graphics mode, the font, the scroller, then text mode and return code 0.
[[noreturn]] void program_entry();

// Text mode 03h, then the end of the process with return code 0.
[[noreturn]] void restore_text_and_exit();
