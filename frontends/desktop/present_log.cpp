/*
 * Gathers one entry of four times per call to note and prints them as text lines only on
 * destruction, so a file that can't be opened or committed is reported then, not at the start.
 */
#include "frontends/desktop/present_log.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

#include "host/command_line.h"
#include "host/safe_output_file.h"

namespace {

// A full run's frames, and more.
constexpr size_t frames_foreseen = 4096;

} // namespace

std::unique_ptr<present_log> present_log::from_environment()
{
    const char *path = getenv("SCROLLER_PRESENT_LOG");
    // A variable set but empty counts as unset, so no log is made.
    if (path == nullptr || *path == '\0')
        return nullptr;
    return std::make_unique<present_log>(path);
}

present_log::present_log(std::string path) : path_(std::move(path))
{
    // The first 4096 notes never reallocate, which would disturb the timing being measured; later
    // ones still fit, as the vector grows.
    entries_.reserve(frames_foreseen);
}

void present_log::note(int64_t frame, int64_t due_ns, int64_t began_ns, int64_t returned_ns)
{
    entries_.push_back({frame, due_ns, began_ns, returned_ns});
}

present_log::~present_log()
{
    safe_output_file out;
    std::string error;
    if (!out.open(path_, error)) {
        report_line(error);
        return;
    }
    for (const entry &e : entries_)
        fprintf(out.stream(), "%lld %lld %lld %lld\n", static_cast<long long>(e.frame), static_cast<long long>(e.due_ns),
                static_cast<long long>(e.began_ns), static_cast<long long>(e.returned_ns));
    fprintf(out.stream(), "start %lld\n", static_cast<long long>(started_ns_));
    if (!out.commit(error))
        report_line(error);
}
