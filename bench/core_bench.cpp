// The software PC's share of a frame, beside what the same bytes cost
// as plain memory operations.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "frontends/common/display_image.h"
#include "loader/program_image.h"
#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"
#include "scroller/band.h"
#include "scroller/display.h"
#include "scroller/frame_loop.h"
#include "scroller/message.h"
#include "scroller/renderer.h"
#include "shell/font_loader.h"

namespace {

class idle_host : public pc_host {
public:
    void on_retrace_poll(emulated_pc &pc) override { frame_clock_advance(pc.clock); }
    int open_file(const char *) override { return -1; }
    bool read_file(int, uint8_t *, uint16_t) override { return false; }
    void close_file(int) override {}
    void write_standard_output(const uint8_t *, size_t) override {}
};

void prepare_scroller(idle_host &host)
{
    power_on(the_pc(), host);
    load_program_image();
    for (size_t i = 0; i < sizeof font_buffer; ++i)
        font_buffer[i] = static_cast<uint8_t>(i * 13);
    message_start = scroll_message;
    set_up_display();
}

// One pass of the frame loop's work: a glyph column and the band shift.
void frame_pass(benchmark::State &state)
{
    idle_host host;
    prepare_scroller(host);
    for (auto _ : state) {
        draw_next_column();
        shift_band();
        if (char_index == scroll_message_length)
            char_index = 0;
        benchmark::DoNotOptimize(the_pc().video_memory.bytes);
    }
}
BENCHMARK(frame_pass);

// The same band, 16 rows of 316 bytes, moved by memmove.
void band_memmove(benchmark::State &state)
{
    std::vector<uint8_t> memory(64000, 7);
    for (auto _ : state) {
        for (int row = band_first_row; row < band_first_row + band_rows; ++row)
            memmove(memory.data() + row * pc::screen_width, memory.data() + row * pc::screen_width + band_step,
                    pc::screen_width - band_step);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(band_memmove);

// A displayed frame to 320 x 400 RGB, as front ends draw it.
void frame_render(benchmark::State &state)
{
    idle_host host;
    prepare_scroller(host);
    for (int i = 0; i < 200; ++i) {
        draw_next_column();
        shift_band();
    }
    rgb_image image;
    render_display(take_display_snapshot(the_pc()), image);
    for (auto _ : state) {
        render_display(take_display_snapshot(the_pc()), image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(frame_render);

// As many bytes as that picture, copied.
void frame_sized_copy(benchmark::State &state)
{
    std::vector<uint8_t> source(320 * 400 * 3, 1), destination(320 * 400 * 3);
    for (auto _ : state) {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frame_sized_copy);

} // namespace

BENCHMARK_MAIN();
