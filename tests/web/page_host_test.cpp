// The page's host without a browser: the page's script is stood in for by
// the calls below, which keep the picture as the page keeps it (only the
// lines marked changed are taken) and give the animation frames' times.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/web/page_host.h"
#include "frontends/web/page_imports.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

namespace {

struct page_stand_in {
    std::vector<double> animation_frames_ms; // handed out in turn
    size_t next_animation_frame = 0;
    int width = 0;
    std::vector<uint32_t> scan_lines; // the picture the page draws, RGBA
    std::vector<double> frames_drawn;
};

page_stand_in page;

} // namespace

extern "C" {
double page_wait_for_animation_frame()
{
    if (page.next_animation_frame == page.animation_frames_ms.size())
        return -1;
    return page.animation_frames_ms[page.next_animation_frame++];
}

double page_wait_for_continue()
{
    return 0;
}

int page_pauses_at(double)
{
    return 0;
}

void page_draw_picture(const uint8_t *lines, int width, int height, int, const int32_t *runs, int run_count, double frame)
{
    if (width != page.width) {
        page.width = width;
        page.scan_lines.assign(static_cast<size_t>(width) * height, 0);
    }
    const uint32_t *run_lines = reinterpret_cast<const uint32_t *>(lines);
    for (int run = 0; run < run_count; ++run, runs += 3) {
        if (!runs[2])
            continue;
        for (int line = runs[0]; line < runs[0] + runs[1]; ++line)
            memcpy(&page.scan_lines[static_cast<size_t>(line) * width], run_lines + run * width, width * 4);
    }
    page.frames_drawn.push_back(frame);
}

void page_write_output(const uint8_t *, size_t) {}
}

namespace {

// The picture a snapshot taken now gives, as the page's RGBA.
std::vector<uint32_t> expected_picture(emulated_pc &pc)
{
    rgb_image image;
    render_display(take_display_snapshot(pc), image);
    std::vector<uint32_t> rgba(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint8_t *pixel = &image.pixels[i * 3];
        rgba[i] = pixel[0] | pixel[1] << 8 | pixel[2] << 16 | 0xFF000000u;
    }
    return rgba;
}

TEST(page_host, a_frame_drawn_after_frames_passed_undrawn_shows_what_they_changed)
{
    page = {};
    // Frame 1 at 0 ms; the next animation frame comes 100 ms later, when
    // frames 2 to 8 are due together and only 8 is drawn.
    page.animation_frames_ms = {0, 100};
    page_host host;
    emulated_pc &pc = the_pc();
    power_on(pc, host);
    set_video_mode(pc::graphics_mode);
    port_out(pc::dac_write_index_port, 7);
    for (int c = 0; c < 3; ++c)
        port_out(pc::dac_data_port, 63);
    host.on_retrace_poll(pc); // frame 1
    struct store {
        int frame;
        uint16_t offset;
        uint8_t value;
    };
    // Each row is written in one frame only, the last in the frame drawn.
    const store stores[] = {{2, 50 * 320 + 3, 7}, {4, 120 * 320, 7}, {7, 199 * 320 + 319, 7}, {8, 0, 7}};
    for (int frame = 2; frame <= 8; ++frame) {
        for (const store &s : stores)
            if (s.frame == frame)
                frame_buffer_store(s.offset, s.value);
        host.on_retrace_poll(pc);
    }
    ASSERT_EQ(page.frames_drawn, (std::vector<double>{1, 8}));
    const std::vector<uint32_t> expected = expected_picture(pc);
    ASSERT_EQ(page.scan_lines.size(), expected.size());
    size_t first_difference = 0;
    while (first_difference < expected.size() && page.scan_lines[first_difference] == expected[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, expected.size()) << "scan line " << first_difference / page.width << " differs";
}

} // namespace
