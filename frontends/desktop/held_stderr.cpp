/*
 * Sends stderr into a temporary file from construction until release, which restores the old
 * descriptor and then passes on or drops the held text. Without a temporary file, stderr stays as
 * it was.
 */
#include "frontends/desktop/held_stderr.h"

#include <unistd.h>

held_stderr::held_stderr()
{
    kept_ = tmpfile();
    if (kept_ == nullptr)
        return;
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(kept_), STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            close(saved_);
        saved_ = -1;
        fclose(kept_);
        kept_ = nullptr;
    }
}

void held_stderr::release(bool pass_on)
{
    if (kept_ == nullptr)
        return;
    // Flushed first, so buffered text lands with the held text.
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (pass_on) {
        rewind(kept_);
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, kept_)) > 0)
            fwrite(buffer, 1, got, stderr);
        fflush(stderr);
    }
    fclose(kept_);
    kept_ = nullptr;
}
