// The PC operations the program uses, and nothing more: four DOS services,
// one BIOS video service, the BIOS keyboard flags, three VGA port groups and
// the mode-13h frame buffer. One header, two implementations: real-mode DOS
// (platform/dos) and a software PC for every other host (platform/emulated).
//
// The interface stays freestanding: fixed-width integers, no STL, no heap, no
// exceptions. The frame buffer lives at A000:0000, outside the program's own
// segment, so it is addressed by 16-bit offsets rather than C++ pointers.
#pragma once

#include <stdint.h>

// INT 10h, AH = 00h: set video mode (AL). Clears the screen and loads the
// mode's default DAC and CRTC values.
void set_video_mode(uint8_t mode);

// INT 21h, AH = 3Dh, AL = 00h: open a file for reading. `name` is
// NUL-terminated. Returns false when DOS reports failure (carry set);
// otherwise stores the handle.
bool open_file_for_reading(const char *name, uint16_t *handle);

// INT 21h, AH = 3Fh: read up to `count` bytes into `buffer`. Returns false
// when DOS reports failure (carry set). The byte count read is not reported:
// the program never looks at it.
bool read_file(uint16_t handle, void *buffer, uint16_t count);

// INT 21h, AH = 09h: write `text` up to, not including, its "$".
void display_string(const char *text);

// INT 21h, AH = 4Ch: end the process with a return code.
[[noreturn]] void terminate(uint8_t return_code);

// IN / OUT on an I/O port.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// The word at 0040:0017h (keyboard flag bytes 0417h and 0418h).
uint16_t read_keyboard_flags();

// Makes segment A000h the target of the frame-buffer operations below.
void select_frame_buffer();

// A byte store at A000:offset.
void frame_buffer_store(uint16_t offset, uint8_t value);

// `count` 16-bit word moves inside the frame buffer, from `source` to
// `destination`, lowest address first (REP MOVSW with the direction flag
// clear).
void frame_buffer_move_words(uint16_t destination, uint16_t source, uint16_t count);

// The ports and values the program works with.
namespace pc {
constexpr uint16_t crtc_index_port = 0x3D4;
constexpr uint16_t crtc_data_port = 0x3D5;
constexpr uint16_t dac_write_index_port = 0x3C8;
constexpr uint16_t dac_data_port = 0x3C9;
constexpr uint16_t input_status_1_port = 0x3DA;

constexpr uint8_t crtc_maximum_scan_line = 0x09;
constexpr uint8_t vertical_retrace_bit = 0x08;

constexpr uint16_t keyboard_ctrl_bit = 0x0004;
constexpr uint16_t keyboard_alt_bit = 0x0008;

constexpr uint8_t graphics_mode = 0x13; // 320 x 200, 256 colours
constexpr uint8_t text_mode = 0x03;     // 80 x 25 colour text

constexpr uint16_t screen_width = 320;
constexpr uint16_t screen_height = 200;

// A DAC component keeps its low 6 bits.
constexpr uint8_t dac_component_mask = 0x3F;
// Bits 4-0 of Maximum Scan Line: the scan lines each row shows, less one.
constexpr uint8_t scan_lines_less_one_mask = 0x1F;
} // namespace pc
