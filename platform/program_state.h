// The program's variables: each is defined with PROGRAM_STATE, which gathers
// them in one section, program_state, so that every run starts from the
// same state as a whole. On DOS the section lies in the zeroed data the .COM
// file doesn't store; the software PC clears it before each run. A variable
// starts a run at zero, as DOS leaves it: an initialiser other than zero has
// no effect.
#pragma once

#define PROGRAM_STATE [[gnu::section("program_state")]]
