/*
 * Counts the processors in the calling thread's affinity mask, falling back to the number online
 * and finally to 1 when the mask cannot be read.
 */
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/processors.h"

namespace platform {

unsigned usableProcessors() {
    // The set grows until it holds every processor the system numbers; a fixed cpu_set_t stops
    // at 1024.
    for (std::size_t count = CPU_SETSIZE; count <= (std::size_t{1} << 20); count *= 2) {
        const std::size_t bytes = CPU_ALLOC_SIZE(count);
        std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(count),
                                                             [](cpu_set_t* s) { CPU_FREE(s); });
        if (!set) break;
        CPU_ZERO_S(bytes, set.get());
        if (::sched_getaffinity(0, bytes, set.get()) == 0) {
            const int usable = CPU_COUNT_S(bytes, set.get());
            return usable > 0 ? static_cast<unsigned>(usable) : 1u;
        }
        // EINVAL means the kernel's mask does not fit, so 1024 bits become 2048 and so on; a
        // larger set would not cure other errors.
        if (errno != EINVAL) break;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace platform
