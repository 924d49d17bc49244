#pragma once

namespace platform {

// How many processors this process may run on: its CPU affinity, so that a process started
// with `taskset -c 0` is told one. At least 1.
unsigned usableProcessors();

}  // namespace platform
