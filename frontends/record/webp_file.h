// A looping, lossless animated WebP of the VGA's 320 x 400 picture, made by
// libwebp's WebPAnimEncoder. The encoder stores of each frame only the part
// that changed, and a frame the same as the one before becomes more time for
// that one. The file is a safe_output_file: written beside the target and
// renamed into place when finished, so a failed or interrupted write leaves
// nothing behind.
#pragma once

#include <stdint.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <string>

#include "frontends/common/display_image.h"
#include "frontends/common/pixel_format.h"
#include "host/safe_output_file.h"

constexpr int webp_width = graphics_image_width;
constexpr int webp_height = vga_scan_lines;
// libwebp's ARGB pixels, 0xAARRGGBB.
constexpr pixel_format webp_pixel_format{.opaque = 0xFF000000};

class webp_file {
public:
    webp_file() = default;
    webp_file(const webp_file &) = delete;
    webp_file &operator=(const webp_file &) = delete;
    // An unfinished file is removed.
    ~webp_file() { abandon(); }

    bool open(const std::string &path, std::string &error);

    // The next frame's webp_width x webp_height pixels, webp_pixel_format,
    // row by row; valid while open.
    uint32_t *pixels() { return picture_.argb; }
    // Adds what pixels() holds as a frame shown from start_ms on, counted
    // from the first frame's 0 and increasing.
    bool add_frame(int start_ms, std::string &error);
    bool has_frames() const { return frames_ > 0; }

    // The last frame stays up until end_ms; then the file is put in place.
    bool finish(int end_ms, std::string &error);
    void abandon();

private:
    std::string encoder_failure() const;

    std::string path_;
    safe_output_file output_;
    WebPAnimEncoder *encoder_ = nullptr;
    WebPConfig config_{};
    WebPPicture picture_{};
    uint64_t frames_ = 0;
};
