// The watcher behind qvtest::Aftercare: started by a test process with its end
// of a socket as standard input, it leaves that process's tree (a new session,
// its first process gone), keeps the undo steps the test registers in a
// journal, and once the socket reads its end (the test is gone, however it
// went) runs what is left, last registered first. At its start it also runs
// the steps of journals whose watcher is gone without finishing them.
//
// Usage: qv_aftercare JOURNAL_FOLDER

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Step
{
    int id = 0;
    bool process = false;
    std::vector<std::string> argv;  // a command
    long pid = 0;                   // a process
    unsigned long long started = 0; // its start time, in clock ticks since boot
};

int g_folder = -1;
int g_log = -1;

void log(const std::string &text)
{
    if (g_log < 0)
        return;
    const std::string line = "qv_aftercare " + std::to_string(getpid()) + ": " + text + "\n";
    [[maybe_unused]] const ssize_t n = write(g_log, line.data(), line.size());
}

// A process's start time (field 22 of its stat line), or nothing when there
// is no such process.
std::optional<unsigned long long> startTime(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3 (state) to 21, then the start time.
    for (int i = 3; i <= 21; ++i)
        rest >> field;
    unsigned long long started = 0;
    if (!(rest >> started))
        return std::nullopt;
    return started;
}

char stateOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

bool alive(long pid, unsigned long long started)
{
    const auto now = startTime(pid);
    return now && *now == started;
}

std::string hex(const std::string &s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> unhex(const std::string &s)
{
    if (s.size() % 2)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        const auto value = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int hi = value(s[i]), lo = value(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

// One line of the protocol (and of a journal): "c ID HEXARG...", "p ID PID
// START" or "d ID".
enum class Kind { Add, Done, Bad };
Kind parse(const std::string &line, Step *step, int *done)
{
    std::istringstream in(line);
    std::string kind;
    int id = 0;
    if (!(in >> kind >> id) || id <= 0)
        return Kind::Bad;
    if (kind == "d") {
        *done = id;
        return Kind::Done;
    }
    step->id = id;
    if (kind == "p") {
        step->process = true;
        return in >> step->pid >> step->started && step->pid > 1 ? Kind::Add : Kind::Bad;
    }
    if (kind != "c")
        return Kind::Bad;
    std::string word;
    while (in >> word) {
        const auto arg = unhex(word);
        if (!arg)
            return Kind::Bad;
        step->argv.push_back(*arg);
    }
    return !step->argv.empty() && step->argv.front().starts_with('/') ? Kind::Add : Kind::Bad;
}

std::string lineOf(const Step &s)
{
    std::string line = (s.process ? "p " : "c ") + std::to_string(s.id);
    if (s.process)
        return line + " " + std::to_string(s.pid) + " " + std::to_string(s.started);
    for (const std::string &a : s.argv)
        line += " " + hex(a);
    return line;
}

void runCommand(const Step &s)
{
    std::vector<char *> argv;
    for (const std::string &a : s.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        log("fork: " + std::string(strerror(errno)));
        return;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Each step gets a minute; one that hangs is ended so the rest still run.
    for (int waited = 0;; waited += 50) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                log("step " + std::to_string(s.id) + " (" + s.argv.front() + ") ended with "
                    + std::to_string(status));
            return;
        }
        if (done < 0 && errno != EINTR)
            return;
        if (waited >= 60000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            log("step " + std::to_string(s.id) + " (" + s.argv.front() + ") took too long");
            return;
        }
        const timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// A stopped daemon is let go on and killed, only while the pid is still the
// process the test registered.
void endProcess(const Step &s)
{
    if (!alive(s.pid, s.started))
        return;
    kill(pid_t(s.pid), SIGCONT);
    kill(pid_t(s.pid), SIGKILL);
    for (int waited = 0; waited < 10000 && alive(s.pid, s.started) && stateOf(s.pid) != 'Z';
         waited += 20) {
        const timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void runAll(const std::vector<Step> &steps)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        it->process ? endProcess(*it) : runCommand(*it);
}

// The journal is written whole under a work name, then takes its name.
void writeJournal(const std::string &name, const std::vector<Step> &steps)
{
    if (steps.empty()) {
        unlinkat(g_folder, name.c_str(), 0);
        return;
    }
    std::string text;
    for (const Step &s : steps)
        text += lineOf(s) + "\n";
    const std::string work = name + ".new";
    unlinkat(g_folder, work.c_str(), 0);
    const int fd =
        openat(g_folder, work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("journal: " + std::string(strerror(errno)));
        return;
    }
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!written || renameat(g_folder, work.c_str(), g_folder, name.c_str()) != 0)
        log("journal not written");
}

// A journal left by a watcher that is gone: claimed by a rename (so two
// watchers starting together never both run it), read only when it is a
// private file of this user, then run and removed. One that cannot be trusted
// is kept and said.
bool clearLeftOf(const std::string &name, const std::string &claim)
{
    const std::string claimed = name.substr(0, name.find(".claimed-")) + ".claimed-" + claim;
    if (renameat(g_folder, name.c_str(), g_folder, claimed.c_str()) != 0)
        return false; // another watcher took it
    const int fd = openat(g_folder, claimed.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()
        || (st.st_mode & 022) != 0 || st.st_size > 1024 * 1024) {
        if (fd >= 0)
            close(fd);
        log("journal " + claimed + " kept: not a private file of this user");
        return false;
    }
    std::string text(size_t(st.st_size), '\0');
    const bool read = ::read(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    std::vector<Step> steps;
    std::istringstream lines(text);
    for (std::string line; read && std::getline(lines, line);) {
        Step s;
        int done = 0;
        if (parse(line, &s, &done) != Kind::Add) {
            log("journal " + claimed + " kept: a line that is not a step");
            return false;
        }
        steps.push_back(s);
    }
    if (!read)
        return false;
    runAll(steps);
    unlinkat(g_folder, claimed.c_str(), 0);
    return true;
}

// "PID-START.steps", or the same claimed by "PID-START": the watcher whose
// work it is, which must be gone for anyone else to take it.
bool ownerGone(const std::string &name)
{
    long pid = 0;
    unsigned long long started = 0;
    const size_t claimed = name.find(".claimed-");
    const std::string owner = claimed == std::string::npos ? name : name.substr(claimed + 9);
    char tail[16] = {};
    if (std::sscanf(owner.c_str(), "%ld-%llu%15s", &pid, &started, tail) < 2 || pid <= 0)
        return false;
    if (claimed == std::string::npos
            ? std::string(tail) != ".steps" && std::string(tail) != ".steps.new"
            : tail[0] != 0)
        return false;
    return !alive(pid, started);
}

void clearLeftOvers(const std::string &self)
{
    const int dup = fcntl(g_folder, F_DUPFD_CLOEXEC, 0);
    DIR *dir = dup < 0 ? nullptr : fdopendir(dup);
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.find(".steps") != std::string::npos && ownerGone(name))
            names.push_back(name);
    }
    closedir(dir);
    // A journal its watcher was writing when it went: the one it replaced is
    // still there under its name.
    std::erase_if(names, [](const std::string &name) {
        if (!name.ends_with(".new"))
            return false;
        unlinkat(g_folder, name.c_str(), 0);
        return true;
    });
    if (names.empty())
        return;
    std::string cleared = "left by watchers that are gone:", kept;
    for (const std::string &name : names)
        (clearLeftOf(name, self) ? cleared : kept) += " " + name;
    log(cleared + (kept.empty() ? "" : "; kept:" + kept));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    // Nothing of the test's but the socket: a pipe of its own held here would
    // never read its end.
    close_range(3, ~0U, 0);
    // Out of the test's process tree: a kill of the test's group or of its
    // descendants (ctest's time limit) does not reach the watcher.
    const pid_t first = fork();
    if (first < 0)
        return 3;
    if (first > 0)
        _exit(0);
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

    g_folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (g_folder < 0 || fstat(g_folder, &st) != 0 || st.st_uid != geteuid()
        || (st.st_mode & 022) != 0)
        return 4;
    g_log = openat(g_folder, "aftercare.log",
                   O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);

    const auto myStart = startTime(getpid());
    const std::string self = std::to_string(getpid()) + "-" + std::to_string(myStart.value_or(0));
    const std::string journal = self + ".steps";
    clearLeftOvers(self);

    std::vector<Step> steps;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        bool changed = false;
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            Step s;
            int done = 0;
            switch (parse(line, &s, &done)) {
            case Kind::Add:
                steps.push_back(s);
                changed = true;
                break;
            case Kind::Done:
                std::erase_if(steps, [done](const Step &x) { return x.id == done; });
                changed = true;
                break;
            case Kind::Bad: log("a line that is not a step: " + line); break;
            }
        }
        if (changed)
            writeJournal(journal, steps);
    }
    runAll(steps);
    writeJournal(journal, {});
    return 0;
}
