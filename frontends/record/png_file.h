#pragma once

#include <string>

#include "frontends/common/display_image.h"

// Writes an 8-bit RGB PNG. Returns false and sets error on failure; a
// failed file is removed rather than left half-written.
bool write_png_file(const std::string &path, const rgb_image &image, std::string &error);
