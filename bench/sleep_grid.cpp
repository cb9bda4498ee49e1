// The best a sleeping host can do: wakes at each frame time of the VGA's
// grid, as the window's pacer would, with nothing else to do, and notes when
// it woke. Usage: sleep_grid FRAMES LOG; LOG gets "frame due woke" lines in
// nanoseconds from the start, as the window's present log has them.
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "frontends/common/vga_timing.h"
#include "frontends/desktop/monotonic_clock.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: sleep_grid FRAMES LOG\n");
        return 2;
    }
    const long frames = strtol(argv[1], nullptr, 10);
    const frame_grid grid = vga_frame_grid();
    std::vector<int64_t> woke(static_cast<size_t>(frames) + 1);
    // As the window does: the best a sleeping host can do.
    ask_for_prompt_wake_ups();
    const int64_t start = monotonic_now_ns();
    for (long n = 1; n <= frames; ++n) {
        sleep_until_ns(start + grid.start_ns(n));
        woke[n] = monotonic_now_ns() - start;
    }
    FILE *log = fopen(argv[2], "w");
    if (log == nullptr) {
        perror(argv[2]);
        return 1;
    }
    for (long n = 1; n <= frames; ++n)
        fprintf(log, "%ld %lld %lld\n", n, static_cast<long long>(grid.start_ns(n)), static_cast<long long>(woke[n]));
    return fclose(log) == 0 ? 0 : 1;
}
