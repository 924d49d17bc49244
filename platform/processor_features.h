#pragma once

namespace platform {

// Whether AVX2 code may run here: the processor has it and the system saves the YMM registers at
// a switch. Asked of the processor once; false on processors other than x86-64.
bool avx2Usable();

}  // namespace platform
