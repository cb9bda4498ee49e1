// platform/pc.h on a real-mode PC: BIOS and DOS calls, VGA ports and the
// frame buffer, each one instruction sequence of inline asm.
//
// g++ -m16 code takes DS = ES = SS for granted, so nothing here leaves a
// segment register changed but FS: it points at the frame buffer from
// select_frame_buffer on. FS is no register of the DOS and BIOS calling
// conventions, which promise nothing about it, so every INT 10h and INT 21h
// call that returns keeps it on the stack: the frame buffer stays selected
// whatever the BIOS or DOS does with it.
//
// The frame-buffer store and move name "memory" as clobbered although they
// touch nothing of the program's own memory: without it on both, g++ lays out
// the drawing loops around them differently and SCROLLER.COM grows by about
// 200 bytes.
#include "platform/pc.h"

void set_video_mode(uint8_t mode)
{
    // Some video BIOSes don't keep BP, SI and DI across a mode set.
    uint16_t ax = mode; // AH = 00h
    asm volatile("pushw %%fs\n\tint $0x10\n\tpopw %%fs" : "+a"(ax) : : "bp", "si", "di", "cc", "memory");
}

bool open_file_for_reading(const char *name, uint16_t *handle)
{
    uint16_t ax = 0x3D00;
    bool failed;
    asm volatile("pushw %%fs\n\tint $0x21\n\tpopw %%fs" : "+a"(ax), "=@ccc"(failed) : "d"(name) : "memory");
    if (failed)
        return false;
    *handle = ax;
    return true;
}

bool read_file(uint16_t handle, void *buffer, uint16_t count)
{
    uint16_t ax = 0x3F00;
    bool failed;
    asm volatile("pushw %%fs\n\t"
                 "int $0x21\n\t"
                 "popw %%fs"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(count), "d"(buffer)
                 : "memory");
    return !failed;
}

void display_string(const char *text)
{
    uint16_t ax = 0x0900;
    asm volatile("pushw %%fs\n\tint $0x21\n\tpopw %%fs" : "+a"(ax) : "d"(text) : "memory");
}

void terminate(uint8_t return_code)
{
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | return_code)));
    __builtin_unreachable();
}

uint8_t port_in(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t read_keyboard_flags()
{
    // GS is the compiler's no more than FS is; it is loaded for this one read.
    uint16_t flags;
    asm volatile("movw %w1, %%gs\n\t"
                 "movw %%gs:%c2, %w0"
                 : "=r"(flags)
                 : "r"(pc::bios_data_segment), "i"(pc::keyboard_flags_offset));
    return flags;
}

void select_frame_buffer()
{
    asm volatile("movw %w0, %%fs" : : "r"(pc::frame_buffer_segment));
}

void frame_buffer_store(uint16_t offset, uint8_t value)
{
    asm volatile("movb %b1, %%fs:(%w0)" : : "b"(offset), "q"(value) : "memory");
}

void frame_buffer_move_words(uint16_t destination, uint16_t source, uint16_t count)
{
    // REP MOVSW inside the frame buffer: the source through FS, the
    // destination through ES, which is A000h for the move alone.
    asm volatile("pushw %%es\n\t"
                 "pushw %%fs\n\t"
                 "popw %%es\n\t"
                 "cld\n\t"
                 "rep movsw %%fs:(%%si), %%es:(%%di)\n\t"
                 "popw %%es"
                 : "+D"(destination), "+S"(source), "+c"(count)
                 :
                 : "memory");
}
