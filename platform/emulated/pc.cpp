// platform/pc.h on the software PC.
#include "platform/pc.h"

#include "platform/emulated/host.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/video_bios.h"

void set_video_mode(uint8_t mode)
{
    video_bios_set_mode(the_pc(), mode);
}

bool open_file_for_reading(const char *name, uint16_t *handle)
{
    // Needs power_on to have run, since the_pc() has a null host until then.
    emulated_pc &pc = the_pc();
    return dos_open_for_reading(pc.dos, *pc.host, name, handle);
}

bool read_file(uint16_t handle, void *buffer, uint16_t count)
{
    emulated_pc &pc = the_pc();
    return dos_read(pc.dos, *pc.host, handle, static_cast<uint8_t *>(buffer), count);
}

void display_string(const char *text)
{
    dos_display_string(*the_pc().host, text);
}

void terminate(uint8_t return_code)
{
    // The exception unwinds through the program's own calls, so no statement after terminate runs.
    end_program(return_code);
}

uint8_t port_in(uint16_t port)
{
    emulated_pc &pc = the_pc();
    switch (port) {
    case pc::crtc_index_port:
        return crtc_read_index(pc.crtc);
    case pc::crtc_data_port:
        return crtc_read_data(pc.crtc);
    case pc::input_status_1_port:
        // The host is called only when no boundary is pending. If it advances the clock, the read
        // below returns the retrace bits at once; if it doesn't, the read returns 0 and the
        // program's loop polls again. An end_program call in the host throws out through this
        // function.
        if (!frame_clock_retrace_pending(pc.clock))
            pc.host->on_retrace_poll(pc);
        return input_status_read(pc.clock);
    default:
        return 0xFF; // nothing answers
    }
}

void port_out(uint16_t port, uint8_t value)
{
    emulated_pc &pc = the_pc();
    switch (port) {
    // A register write takes two calls, the index first and then the data, so the selected index
    // has to persist in pc.crtc between them.
    case pc::crtc_index_port:
        crtc_write_index(pc.crtc, value);
        break;
    case pc::crtc_data_port:
        crtc_write_data(pc.crtc, value);
        break;
    case pc::dac_write_index_port:
        dac_set_write_index(pc.dac, value);
        break;
    case pc::dac_data_port:
        dac_write_data(pc.dac, value);
        break;
    // Writes to other ports are dropped.
    default:
        break;
    }
}

uint16_t read_keyboard_flags()
{
    // Sees what set_keyboard_flags last stored.
    return bios_read_word(the_pc().bios_data, pc::keyboard_flags_offset);
}

void select_frame_buffer()
{
    // The software PC has one frame buffer and no segment registers.
}

void frame_buffer_store(uint16_t offset, uint8_t value)
{
    frame_buffer_store_byte(the_pc().video_memory, offset, value);
}

void frame_buffer_move_words(uint16_t destination, uint16_t source, uint16_t count)
{
    // The count is in words: shift_band passes 158 to move 316 bytes of a row.
    frame_buffer_move(the_pc().video_memory, destination, source, count);
}
