// An output file that appears whole or not at all.
//
// It is written under a short temporary name beside its target
// (.XXXXXX.tmp in the target's folder) and renamed over the target on
// commit, so a reader never sees it half written and a failed write leaves
// the old file as it was. A target that exists and is not a regular file (a
// device, a FIFO, a directory, a socket) is refused and never opened. Until
// it is committed or abandoned, the temporary file is on a list of partial
// outputs that remove_partial_outputs_on_signals() clears when the process
// is interrupted.
//
//     safe_output_file out;
//     if (!out.open(path, error)) ...
//     fwrite(..., out.stream());      // or any writer of a FILE *
//     if (!out.commit(error)) ...     // else the destructor abandons it
//
// Errors read "can't write PATH: REASON".
#pragma once

#include <stdio.h>

#include <string>

class safe_output_file {
public:
    safe_output_file() = default;
    safe_output_file(const safe_output_file &) = delete;
    safe_output_file &operator=(const safe_output_file &) = delete;
    ~safe_output_file() { abandon(); }

    // Checks the target and creates the temporary file. An open file is
    // abandoned first.
    bool open(const std::string &path, std::string &error);
    // Null unless open.
    FILE *stream() const { return stream_; }

    // Flushes, closes and renames the file into place. On failure the file
    // is abandoned and the target left as it was.
    bool commit(std::string &error);
    // Closes and removes the temporary file; the target is left as it was.
    void abandon();

    // A write through stream() failed with this errno: commit then fails,
    // giving it as the reason.
    void note_write_error(int error_number) { write_errno_ = error_number; }

private:
    std::string failure(int error_number) const;

    std::string path_;
    std::string temporary_path_;
    FILE *stream_ = nullptr;
    int slot_ = -1; // on the list of partial outputs
    int write_errno_ = 0;
};

// From now on SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or
// socket, or past the file size limit, fails with EPIPE or EFBIG instead of
// ending the process, and the program handles it as any failed write.
void ignore_write_failure_signals();

// The same, and from now on SIGINT, SIGTERM, SIGHUP and SIGQUIT remove every
// partial output, then end the process as the signal would have, so its
// parent (a shell shows 128 + the signal's number) sees what ended it. A
// program that writes outputs calls this before it opens the first.
void remove_partial_outputs_on_signals();
