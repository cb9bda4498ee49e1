// An animated GIF of the VGA's 320 x 400 picture as palette indexes, written
// with giflib. Each frame stores only the rectangle it is told changed on
// the canvas, and its own colour map when its palette differs from the first
// frame's. It is a safe_output_file: it appears only once finished, and a
// failed write leaves nothing behind.
#pragma once

#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "frontends/common/display_image.h"
#include "host/safe_output_file.h"

constexpr int gif_width = graphics_image_width;
constexpr int gif_height = vga_scan_lines;

// 256 colours, 8 bits a channel.
struct gif_palette {
    GifColorType colours[256];

    bool operator==(const gif_palette &other) const;
};

gif_palette gif_palette_from_dac(const uint8_t (*dac)[3]);

// A rectangle of the canvas; empty when width or height is 0.
struct gif_area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

// One frame: the palette indexes of its gif_height lines, gif_width each,
// the area in which it shows other colours than the frame before, its
// colours, and how long it stays up, in centiseconds. giflib masks each
// line it is given in place, a change of nothing at 8 bits a pixel, so the
// lines are writable.
struct gif_frame {
    uint8_t *lines[gif_height];
    gif_area changed;
    const gif_palette *palette;
    int delay;
};

class gif_file {
public:
    gif_file() = default;
    gif_file(const gif_file &) = delete;
    gif_file &operator=(const gif_file &) = delete;
    // An unfinished file is removed.
    ~gif_file() { abandon(); }

    bool open(const std::string &path, std::string &error);

    // The first frame sets the global colour map and stores the whole
    // canvas, which a decoder starts out without; any other stores its
    // changed area, or one pixel when nothing changed.
    bool add_frame(const gif_frame &frame, std::string &error);

    bool finish(std::string &error);
    void abandon();

private:
    bool start(const gif_palette &palette, std::string &error);
    bool put_image(const gif_frame &frame, const gif_area &area, std::string &error);
    std::string failure(const char *what) const;

    std::string path_;
    safe_output_file output_;
    FILE *file_ = nullptr; // output_'s stream while open
    int write_errno_ = 0;
    GifFileType *gif_ = nullptr;
    gif_palette global_{};

    friend int write_gif_bytes(GifFileType *gif, const GifByteType *bytes, int count);
};
