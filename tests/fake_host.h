// A host for in-process runs: files from memory, standard output captured,
// and a frame clock that advances at every poll, with a hook per retrace.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"

class fake_host : public pc_host {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    // Files that open but whose every read fails, as on a failing disk.
    std::set<std::string> unreadable;
    std::string output;
    int retraces = 0;
    // Called at each retrace before the clock advances, with its number.
    std::function<void(emulated_pc &, int)> at_retrace;
    uint8_t keys_at_start = 0;
    uint8_t keys_2_at_start = 0;

    void on_power_on(emulated_pc &pc) override { set_keyboard_flags(pc, keys_at_start, keys_2_at_start); }

    void on_retrace_poll(emulated_pc &pc) override
    {
        ++retraces;
        if (at_retrace)
            at_retrace(pc, retraces);
        frame_clock_advance(pc.clock);
    }

    int open_file(const char *name) override
    {
        auto found = files.find(name);
        if (found == files.end())
            return -1;
        open_.push_back({&found->second, 0, unreadable.contains(name)});
        return static_cast<int>(open_.size() - 1);
    }

    bool read_file(int file, uint8_t *buffer, uint16_t count) override
    {
        open_file_state &state = open_.at(static_cast<size_t>(file));
        if (state.unreadable)
            return false;
        size_t n = std::min<size_t>(count, state.data->size() - state.position);
        std::copy_n(state.data->begin() + static_cast<long>(state.position), n, buffer);
        state.position += n;
        return true;
    }

    void close_file(int file) override { ++closed; (void)file; }
    void write_standard_output(const uint8_t *bytes, size_t count) override
    {
        output.append(reinterpret_cast<const char *>(bytes), count);
    }

    int closed = 0;

private:
    struct open_file_state {
        const std::vector<uint8_t> *data;
        size_t position;
        bool unreadable;
    };
    std::vector<open_file_state> open_;
};
