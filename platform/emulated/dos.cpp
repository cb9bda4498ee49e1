/*
 * Maps the program's DOS handles to the host's own file handles through a fixed table, and
 * forwards reads, closes and text output to the host. Opening takes the first free slot and
 * returns its index plus 5; reading turns the handle back into a slot. dos_reset has to run first,
 * because a zeroed table would look like sixteen open files with host handle 0.
 */
#include "platform/emulated/dos.h"

#include "platform/emulated/host.h"

namespace {

constexpr size_t segment_size = 0x10000;

// A name in the current directory: no drive, no directory, and short enough
// for DOS.
bool is_plain_file_name(const char *name)
{
    // A DOS 8.3 name has at most 12 characters, so a thirteenth, at index 12, fails the loop.
    size_t length = 0;
    for (; name[length] != 0; ++length) {
        const char c = name[length];
        if (c == '/' || c == '\\' || c == ':' || length >= 12)
            return false;
    }
    return length > 0 && !(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)));
}

int *slot_of(dos_state &dos, uint16_t handle)
{
    if (handle < dos_first_file_handle || handle >= dos_first_file_handle + dos_max_open_files)
        return nullptr;
    // Handle 7 is slot 2; a free slot gives null, so dos_read fails without calling the host.
    int &slot = dos.open_files[handle - dos_first_file_handle];
    return slot < 0 ? nullptr : &slot;
}

} // namespace

void dos_reset(dos_state &dos)
{
    for (int &file : dos.open_files)
        file = -1;
}

bool dos_open_for_reading(dos_state &dos, pc_host &host, const char *name, uint16_t *handle)
{
    if (!is_plain_file_name(name))
        return false;
    for (int i = 0; i < dos_max_open_files; ++i) {
        if (dos.open_files[i] >= 0)
            continue;
        const int file = host.open_file(name);
        if (file < 0)
            return false;
        dos.open_files[i] = file;
        *handle = static_cast<uint16_t>(dos_first_file_handle + i);
        return true;
    }
    return false;
}

bool dos_read(dos_state &dos, pc_host &host, uint16_t handle, uint8_t *buffer, uint16_t count)
{
    int *file = slot_of(dos, handle);
    return file != nullptr && host.read_file(*file, buffer, count);
}

void dos_display_string(pc_host &host, const char *text)
{
    size_t length = 0;
    // The length is tested first, so text[65536] is never read.
    while (length < segment_size && text[length] != '$')
        ++length;
    host.write_standard_output(reinterpret_cast<const uint8_t *>(text), length);
}

void dos_close_all(dos_state &dos, pc_host &host)
{
    for (int &file : dos.open_files) {
        if (file >= 0)
            host.close_file(file);
        file = -1;
    }
}
