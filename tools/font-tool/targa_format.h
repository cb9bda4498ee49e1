// The parts of the Targa format a font file uses or may come back in.
#pragma once

#include <stdint.h>

constexpr int targa_header_size = 18;

// Image types.
constexpr uint8_t targa_colour_mapped = 1;
constexpr uint8_t targa_true_colour = 2;
constexpr uint8_t targa_colour_mapped_run_length = 9;
constexpr uint8_t targa_true_colour_run_length = 10;

// Image descriptor bits.
constexpr uint8_t targa_top_row_first = 0x20;
constexpr uint8_t targa_right_to_left = 0x10;
