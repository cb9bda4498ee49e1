#pragma once

#include <string>

#include "frontends/common/display_image.h"

// Writes an 8-bit RGB PNG as a safe_output_file: the file appears only once
// complete, a target that is not a regular file is refused, and on failure
// the old file stays. Returns false and sets error on failure.
bool write_png_file(const std::string &path, const rgb_image &image, std::string &error);
