// Entry of the .COM file. DOS loads it at offset 100h of one 64 KiB segment
// with CS = DS = ES = SS and SP near the top.
//
// First the machine is checked, in code an 8086 runs: everything up to the
// refusal is assembled for the 8086, so that no operand- or address-size
// prefix, FS, GS or 0Fh opcode comes before the processor is known to be a
// 386. A machine without one, or without a VGA, gets its line and its return
// code before any mode is set.
#include "loader/dos/machine_checks.h"

// The compiler's predefined i386 would turn the .arch name below into 1.
#undef i386

        .code16
        .arch   i8086
        .section .text.start, "ax"
        .globl _start
_start:
        // On an 8086 bits 12-15 of FLAGS stay set whatever is popped into
        // them; on a 286 in real mode they stay clear. A 386 keeps bits
        // 12-14 (IOPL and NT) as written.
        pushf
        pop     %ax
        mov     %ax, %bx                // the caller's FLAGS, put back below
        and     $0x0F, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF0, %ah
        cmp     $0xF0, %ah
        je      no_386
        mov     %bx, %ax
        or      $0x70, %ah
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf
        test    $0x70, %ah
        jz      no_386

        // INT 10h, AX = 1A00h, read display combination code: a VGA answers
        // AL = 1Ah, with 07h (monochrome) or 08h (colour) as the active
        // display in BL.
        mov     $0x1A00, %ax
        int     $0x10
        cmp     $0x1A, %al
        jne     no_vga
        cmp     $0x07, %bl
        je      machine_fit
        cmp     $0x08, %bl
        je      machine_fit
no_vga:
        mov     $no_vga_text, %dx
        mov     $NO_VGA_RETURN_CODE, %cl
        jmp     refuse
no_386:
        mov     $no_386_text, %dx
        mov     $NO_386_RETURN_CODE, %cl
refuse:
        // INT 21h, AH = 09h keeps CL; AH = 4Ch ends the process.
        mov     $0x09, %ah
        int     $0x21
        mov     %cl, %al
        mov     $0x4C, %ah
        int     $0x21

        // A 386 with a VGA from here on. The compiler's 32-bit stack
        // addressing needs the high half of ESP clear, so all of ESP is set.
        .arch   i386
machine_fit:
        cld
        movl    $stack_top, %esp
        jmp     start_program

        .section .rodata.machine_checks, "a"
no_386_text:
        .ascii  NO_386_TEXT, "$"
no_vga_text:
        .ascii  NO_VGA_TEXT, "$"

        .section .note.GNU-stack, "", @progbits
