/* A .COM file: one segment, the image loaded at offset 100h, the zeroed
   data and the stack after it, outside the file. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs before program_entry but the start-up code. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    image_end = .;

    .bss (NOLOAD) : {
        bss_start = .;
        *(program_state)
        stray_start = .;
        *(.bss .bss.*)
        *(COMMON)
        stray_end = .;
        bss_end = .;
        . = ALIGN(4);
        . += 1024;
        stack_top = .;
    }

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor: nothing would run it")
ASSERT(stack_top <= 0xFFF0, "the program's data no longer fits in one segment")
/* Other hosts run the program more than once in a process and clear only
   program_state before each run (platform/program_state.h). */
ASSERT(SIZEOF(.data) == 0 && stray_end == stray_start,
       "a variable outside program_state would keep its value from one run to the next")
