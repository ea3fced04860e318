#pragma once

namespace platform {

// Hands memory the program freed back to the system where the C library keeps it (glibc keeps
// freed blocks in the middle of its heap until asked).
void returnFreedMemory();

} // namespace platform
