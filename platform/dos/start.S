// Entry of the .COM file. DOS loads it at offset 100h of one 64 KiB segment
// with CS = DS = ES = SS and SP near the top; the compiler's 32-bit stack
// addressing needs the high half of ESP clear, so all of ESP is set here.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movl    $stack_top, %esp
        jmp     start_program

        .section .note.GNU-stack, "", @progbits
