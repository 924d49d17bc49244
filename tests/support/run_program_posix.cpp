/*
 * Runs a program in a child process with its standard streams tied to files in a TempDir, so that
 * neither side can block on a full pipe and output can be read while the program runs. launch()
 * forks and executes, and collect() turns a wait status and the two output files into a
 * ProgramRun. runProgram() polls until the child ends or its time is up; RunningProgram keeps the
 * pid and leaves reaping to stop(). The files must exist until collect() has read them.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {

std::vector<std::string> programEnvironment(const std::string& path) {
    std::vector<std::string> env = {"PATH=" + path, "HOME=/tmp", "LANG=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

std::vector<std::string> withSettings(std::vector<std::string> env,
                                      const std::vector<std::string>& settings) {
    std::vector<std::string> all = settings;
    const auto preloads = [](const std::string& e) { return e.starts_with("LD_PRELOAD="); };
    if (std::any_of(all.begin(), all.end(), preloads))
        all.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    // The name is compared with its "=", so LANG does not match LANGUAGE. With "ASAN_OPTIONS=a=1"
    // in `env`, the setting "ASAN_OPTIONS=b=2" gives "ASAN_OPTIONS=a=1:b=2".
    for (const std::string& setting : all) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        const auto it = std::find_if(env.begin(), env.end(),
                                     [&](const std::string& e) { return e.starts_with(name); });
        if (it == env.end())
            env.push_back(setting);
        else
            it->append(":").append(setting, name.size());
    }
    return env;
}

namespace {

// Starts the program with its standard input from `files`/stdin and its outputs going to
// `files`/stdout and `files`/stderr.
pid_t launch(const std::vector<std::string>& argv, std::string_view input,
             const std::vector<std::string>& environment, const std::string& workingDir,
             const TempDir& files) {
    const std::string inPath = files / "stdin", outPath = files / "stdout",
                      errPath = files / "stderr";
    writeFile(inPath, input);

    // Both arrays are built before the fork, so the child need not allocate: another thread may
    // have held the heap's lock when it was copied. They borrow the strings of `argv` and
    // `environment`.
    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(workingDir.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers copied from the test process.
            // Status 127 stands for a failed setup or a failed execve.
            _exit(127);
        }
        // No PATH search happens here: argv[0] must be a path, and a relative one is resolved from
        // `workingDir`, already entered.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    return child;
}

ProgramRun collect(int status, const TempDir& files) {
    ProgramRun run;
    // A program ended by a signal, including the kill after a timeout, keeps exitStatus at -1.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    run.out = readFile(files / "stdout");
    run.err = readFile(files / "stderr");
    return run;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, std::string_view input,
                      const std::vector<std::string>& environment, const std::string& workingDir,
                      int timeoutSeconds) {
    TempDir files;
    pid_t child = launch(argv, input, environment, workingDir, files);
    int status = 0;
    struct rusage usage {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // wait4 gives 0 while the child runs. It also reports this one child's resource use, where
    // getrusage would mix in other children.
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits again after the kill, so that no zombie stays and `status` and `usage` are
            // filled in.
            wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ProgramRun run = collect(status, files);
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// `files` is declared before `pid`, so the directory already exists when launch() writes into it.
RunningProgram::RunningProgram(const std::vector<std::string>& argv, std::string_view input,
                               const std::vector<std::string>& environment,
                               const std::string& workingDir)
    : pid(launch(argv, input, environment, workingDir, files)) {}

// Ends the program before the members go, as destroying `files` removes the directory it writes
// to.
RunningProgram::~RunningProgram() {
    stop();
}

bool RunningProgram::running() const {
    if (pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended program to stop(), which collects its status.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

std::string RunningProgram::out() const {
    return readFile(files / "stdout");
}

bool RunningProgram::waitForOutput(const std::function<bool(const std::string&)>& seen,
                                   int timeoutSeconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!seen(out())) {
        // Looks once more, because the program may have printed the awaited text between the last
        // read and its end.
        if (std::chrono::steady_clock::now() > deadline || !running()) return seen(out());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramRun RunningProgram::stop() {
    int status = 0;
    if (pid > 0) {
        // A program that has already ended is reaped here with its own exit status; only one still
        // running is killed.
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // Keeps a later stop(), such as the destructor's, from signalling a pid the system may
        // have given to another process.
        pid = -1;
    }
    return collect(status, files);
}

}  // namespace testsupport
