#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

namespace {

// Starts `argv` with the given standard input, output and error (-1: the null device) and
// DISPLAY set; `keepFd` stays open in the child under its own number.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int in, int out,
            int err, int keepFd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // A test that is killed must not leave a server behind that holds its display.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        int null = open("/dev/null", O_RDWR);
        if (dup2(in >= 0 ? in : null, 0) < 0 || dup2(out >= 0 ? out : null, 1) < 0 ||
            dup2(err >= 0 ? err : null, 2) < 0) {
            _exit(127);
        }
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    return child;
}

void killAndWait(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Everything `argv` writes to standard output, or nullopt when it fails.
std::optional<std::string> output(const std::vector<std::string>& argv,
                                  const std::string& display) {
    TempDir files;
    int out = open((files / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = spawn(argv, display, -1, out, -1);
    close(out);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return readFile(files / "out");
}

constexpr auto kStartLimit = std::chrono::seconds(20);

}  // namespace

XServer::XServer(std::optional<int> wanted) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Xvfb picks a free display itself and writes its number once it accepts connections.
    std::vector<std::string> argv = {"Xvfb"};
    if (wanted) argv.push_back(std::string(":").append(std::to_string(*wanted)));
    argv.insert(argv.end(), {"-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen",
                             "0", "320x240x24"});
    pid = spawn(argv, "", -1, -1, -1, ready[1]);
    close(ready[1]);
    std::string digits;
    pollfd watch{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&watch, 1, static_cast<int>(std::chrono::milliseconds(kStartLimit).count())) > 0 &&
           read(ready[0], &c, 1) == 1 && c != '\n') {
        digits += c;
    }
    close(ready[0]);
    if (digits.empty()) {
        killAndWait(pid);
        throw std::runtime_error("Xvfb did not start");
    }
    number = std::stoi(digits);
}

std::string XServer::name() const {
    std::string display = ":";
    display.append(std::to_string(number));
    return display;
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    // A server that ends on its own removes its lock file and socket.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

ClipboardOwner::ClipboardOwner(const XServer& server, std::string_view bytes,
                               const std::string& target) {
    TempDir files;
    writeFile(files / "text", bytes);
    auto start = [&] {
        int in = open((files / "text").c_str(), O_RDONLY);
        int err = open((files / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // -quiet keeps xclip in the foreground, so that it can be stopped by its id.
        pid = spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", target}, server.name(), in,
                    -1, err);
        close(in);
        close(err);
    };
    start();
    // Now and then a client is turned away right after the server has started; an owner that
    // ended before taking the selection is started again.
    int restarts = 0;
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (output({"xclip", "-o", "-selection", "clipboard", "-t", target}, server.name()) !=
           std::string(bytes)) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            if (++restarts > 5) {
                throw std::runtime_error("xclip did not take the clipboard: " +
                                         readFile(files / "err"));
            }
            start();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            killAndWait(pid);
            throw std::runtime_error("xclip did not take the clipboard in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ClipboardOwner::~ClipboardOwner() {
    killAndWait(pid);
}

}  // namespace testsupport
