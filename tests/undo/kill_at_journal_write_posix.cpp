// Test aid, loaded into Typorin with LD_PRELOAD by the killed-batch tests, never part of a
// program: kills the process with SIGKILL at its Nth write to a journal (a file whose name ends
// in ".journal"), just before that write (TYPORIN_TEST_KILL_BEFORE_JOURNAL_WRITE=N) or just
// after it (TYPORIN_TEST_KILL_AFTER_JOURNAL_WRITE=N). Each record is one write, so this is a
// kill -9 between any two steps of a batch, chosen exactly. TYPORIN_TEST_STOP_AFTER_JOURNAL_WRITE=N
// stops the process there instead (SIGSTOP), for a test to look at a batch still running.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

bool isJournal(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 &&
           std::string_view(target, static_cast<std::size_t>(length)).ends_with(".journal");
}

std::atomic<long> journalWrites{0};

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const long before = setting("TYPORIN_TEST_KILL_BEFORE_JOURNAL_WRITE");
    static const long after = setting("TYPORIN_TEST_KILL_AFTER_JOURNAL_WRITE");
    static const long stop = setting("TYPORIN_TEST_STOP_AFTER_JOURNAL_WRITE");
    const long number =
        (before > 0 || after > 0 || stop > 0) && isJournal(fd) ? ++journalWrites : 0;
    if (number != 0 && number == before) ::kill(::getpid(), SIGKILL);
    const ssize_t written = ::syscall(SYS_write, fd, bytes, count);
    if (number != 0 && number == after) ::kill(::getpid(), SIGKILL);
    if (number != 0 && number == stop) ::kill(::getpid(), SIGSTOP);
    return written;
}
