// An animated GIF of the VGA's 320 x 400 picture as palette indexes, written
// with giflib. Each frame stores only the rectangle that changed on the
// canvas, and its own colour map when its palette differs from the first
// frame's. It is a safe_output_file: it appears only once finished, and a
// failed write leaves nothing behind.
#pragma once

#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/common/safe_output_file.h"

constexpr int gif_width = graphics_image_width;
constexpr int gif_height = vga_scan_lines;

// 256 colours, 8 bits a channel.
struct gif_palette {
    GifColorType colours[256];

    bool operator==(const gif_palette &other) const;
};

gif_palette gif_palette_from_dac(const uint8_t (*dac)[3]);

class gif_file {
public:
    gif_file() = default;
    gif_file(const gif_file &) = delete;
    gif_file &operator=(const gif_file &) = delete;
    // An unfinished file is removed.
    ~gif_file() { abandon(); }

    bool open(const std::string &path, std::string &error);

    // A frame of gif_width x gif_height indexes, shown for delay
    // centiseconds. The first one sets the global colour map.
    bool add_frame(const uint8_t *indexes, const gif_palette &palette, int delay, std::string &error);

    bool finish(std::string &error);
    void abandon();

private:
    bool start(const gif_palette &palette, std::string &error);
    bool put_image(int left, int top, int width, int height, const uint8_t *indexes, const gif_palette &palette,
                   int delay, std::string &error);
    std::string failure(const char *what) const;

    std::string path_;
    safe_output_file output_;
    FILE *file_ = nullptr; // output_'s stream while open
    int write_errno_ = 0;
    GifFileType *gif_ = nullptr;
    gif_palette global_{};
    std::vector<uint32_t> canvas_; // the colour each pixel shows so far
    std::vector<uint32_t> colours_;
    std::vector<GifPixelType> line_;

    friend int write_gif_bytes(GifFileType *gif, const GifByteType *bytes, int count);
};
