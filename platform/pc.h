// The PC operations the program uses, and nothing more: four DOS services,
// one BIOS video service, the BIOS keyboard flags, three VGA port groups and
// the mode-13h frame buffer. One header, two implementations: real-mode DOS
// (platform/dos) and a software PC for every other host (platform/emulated).
//
// The interface stays freestanding: fixed-width integers, no STL, no heap.
// terminate does not return: DOS ends the process, and the software PC
// unwinds the program's calls back to its run. The frame buffer lives at
// A000:0000, outside the program's own segment, so it is addressed by 16-bit
// offsets rather than C++ pointers.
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

// Makes segment A000h the target of the frame-buffer operations below, until
// a BIOS or DOS call, which may change the segment register that holds it.
void select_frame_buffer();

// A byte store at A000:offset.
void frame_buffer_store(uint16_t offset, uint8_t value);

// `count` 16-bit word moves inside the frame buffer, from `source` to
// `destination`, lowest address first (REP MOVSW with the direction flag
// clear).
void frame_buffer_move_words(uint16_t destination, uint16_t source, uint16_t count);

// The ports, registers, modes and bits the program and the software PC work
// with.
namespace pc {
constexpr uint16_t crtc_index_port = 0x3D4;
constexpr uint16_t crtc_data_port = 0x3D5;
constexpr uint16_t dac_write_index_port = 0x3C8;
constexpr uint16_t dac_data_port = 0x3C9;
constexpr uint16_t input_status_1_port = 0x3DA;

// CRTC registers.
constexpr uint8_t crtc_maximum_scan_line = 0x09;

// Input Status #1 bits.
constexpr uint8_t display_disabled_bit = 0x01;
constexpr uint8_t vertical_retrace_bit = 0x08;

// INT 10h, AH = 00h: the modes, and AL bit 7 to keep video memory.
constexpr uint8_t graphics_mode = 0x13; // 320 x 200, 256 colours
constexpr uint8_t text_mode = 0x03;     // 80 x 25 colour text
constexpr uint8_t video_mode_no_clear = 0x80;

// Mode 13h's frame buffer: segment A000h, one byte a pixel, row by row.
constexpr uint16_t frame_buffer_segment = 0xA000;
constexpr uint16_t screen_width = 320;
constexpr uint16_t screen_height = 200;

// The BIOS data area at 0040:0000 and its keyboard flag bytes, 0417h and
// 0418h, which read_keyboard_flags returns as one word, 0417h the low byte.
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint8_t keyboard_flags_offset = 0x17;
constexpr uint8_t keyboard_flags_2_offset = 0x18;

// Bits of 0417h.
namespace keyboard_flag {
constexpr uint8_t right_shift = 0x01;
constexpr uint8_t left_shift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t scroll_lock = 0x10;
constexpr uint8_t num_lock = 0x20;
constexpr uint8_t caps_lock = 0x40;
constexpr uint8_t insert = 0x80;
} // namespace keyboard_flag

// Bits of 0418h.
namespace keyboard_flag_2 {
constexpr uint8_t left_ctrl = 0x01;
constexpr uint8_t left_alt = 0x02;
constexpr uint8_t sys_req = 0x04;
constexpr uint8_t pause = 0x08;
constexpr uint8_t scroll_lock_down = 0x10;
constexpr uint8_t num_lock_down = 0x20;
constexpr uint8_t caps_lock_down = 0x40;
constexpr uint8_t insert_down = 0x80;
} // namespace keyboard_flag_2

// A DAC component keeps its low 6 bits.
constexpr uint8_t dac_component_mask = 0x3F;
// Bits 4-0 of Maximum Scan Line: the scan lines each row shows, less one.
constexpr uint8_t scan_lines_less_one_mask = 0x1F;
// Bits 7-5 of Maximum Scan Line: settings of other things, which a program
// that sets bits 4-0 keeps.
constexpr uint8_t maximum_scan_line_other_bits = static_cast<uint8_t>(~scan_lines_less_one_mask);
} // namespace pc
