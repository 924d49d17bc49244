#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/system_error.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's path as the shell would find it; a name with a slash is taken as it is.
std::optional<std::string> findOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* searchPath = std::getenv("PATH");
    if (searchPath == nullptr) return std::nullopt;
    std::string_view rest = searchPath;
    for (;;) {
        std::size_t colon = rest.find(':');
        std::string_view element = rest.substr(0, colon);
        // An empty element names the working directory.
        std::string dir(element.empty() ? std::string_view(".") : element);
        std::string candidate = dir + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

void appendAvailable(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return;  // end of data, or nothing more right now
    }
}

std::optional<Error> describeStatus(int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return std::nullopt;
        return Error{"exit status " + std::to_string(WEXITSTATUS(status)), WEXITSTATUS(status)};
    }
    if (WIFSIGNALED(status)) {
        std::string name = strsignal(WTERMSIG(status));
        if (!name.empty()) name[0] = static_cast<char>(std::tolower(name[0]));
        return Error{"signal: " + name, WTERMSIG(status)};
    }
    return Error{"unexpected wait status " + std::to_string(status), status};
}

}  // namespace

ProcessResult runCollectingOutput(const std::string& program, std::span<const std::string> args) {
    ProcessResult result;
    std::optional<std::string> path = findOnPath(program);
    if (!path) {
        result.failure =
            Error{"exec: \"" + program + "\": executable file not found in $PATH", ENOENT};
        return result;
    }

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.failure = systemError("pipe", errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    int spawnError = posix_spawn(&child, path->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        result.failure = systemError("fork/exec " + *path, spawnError);
        return result;
    }

    // Collect output until the command has ended. A browser that it starts in the background
    // may inherit the pipe and keep it open for hours, so the end of the pipe is not waited for:
    // once the command itself has exited, whatever it left in the pipe is taken and that is all.
    int status = 0;
    bool ended = false;
    while (!ended) {
        pollfd watch{pipeEnds[0], POLLIN, 0};
        int ready = ::poll(&watch, 1, 50);
        if (ready > 0) {
            char buffer[4096];
            ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0) break;  // every writer is gone: only the wait is left
        }
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done < 0 && errno != EINTR) {
            result.failure = systemError("wait", errno);
            ::close(pipeEnds[0]);
            return result;
        }
        if (done == child) {
            ended = true;
            ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
            appendAvailable(pipeEnds[0], result.output);
        }
    }
    ::close(pipeEnds[0]);
    if (!ended) {
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done < 0) {
            result.failure = systemError("wait", errno);
            return result;
        }
    }
    result.failure = describeStatus(status);
    return result;
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

std::vector<std::string> openUrlCommand(const std::string& url) {
    return {"xdg-open", url};
}

}  // namespace platform
