// The watcher behind qvtest::Aftercare: started by a test process with its end
// of a socket as standard input, it leaves that process's tree (a new session,
// its first process gone), keeps the undo steps the test registers in a
// journal, and once the socket reads its end (the test is gone, however it
// went) runs what is left, last registered first. At its start it also runs
// the steps of journals whose watcher is gone without finishing them, then
// says "ready" on the socket.
//
// A journal is named after its watcher: the project's mark, the identity of
// its pid namespace, its pid and start time there, and a random part
// ("qvteste-NS-PID-START-RANDOM.steps"). Only a watcher of the same pid
// namespace, whose /proc shows that namespace, judges whether it is gone: a
// run in another namespace sharing the folder sees other processes under
// the same numbers.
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
#include <sys/random.h>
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
constexpr char LogName[] = "aftercare.log";
constexpr char PreviousLogName[] = "aftercare.log.old";
constexpr off_t LogBound = 256 * 1024;

void log(const std::string &text)
{
    if (g_log < 0)
        return;
    const std::string line = "qv_aftercare " + std::to_string(getpid()) + ": " + text + "\n";
    [[maybe_unused]] const ssize_t n = write(g_log, line.data(), line.size());
}

// A process's start time (field 22 of its stat line), or nothing when there
// is no such process.
std::optional<unsigned long long> startTime(const std::string &process)
{
    std::ifstream in("/proc/" + process + "/stat");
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
    const auto now = startTime(std::to_string(pid));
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

// A watcher as its journal names it.
struct Owner
{
    unsigned long long ns = 0;      // its pid namespace (the inode of /proc/self/ns/pid)
    long pid = 0;                   // in that namespace
    unsigned long long started = 0; // its start time
    std::string random;             // twelve hexadecimal digits
};

constexpr char Mark[] = "qvteste-";
constexpr char Steps[] = ".steps";
constexpr char Work[] = ".steps.new";
constexpr char Claimed[] = ".steps.claimed-";

std::string nameOf(const Owner &o)
{
    return Mark + std::to_string(o.ns) + "-" + std::to_string(o.pid) + "-"
           + std::to_string(o.started) + "-" + o.random;
}

// Digits up to the next '-', as a number: nothing else, no sign, no blank.
bool number(const std::string &s, size_t *at, unsigned long long *value)
{
    const size_t end = s.find('-', *at);
    if (end == std::string::npos || end == *at || end - *at > 19)
        return false;
    unsigned long long v = 0;
    for (size_t i = *at; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + unsigned(s[i] - '0');
    }
    *value = v;
    *at = end + 1;
    return true;
}

// A watcher's name exactly as nameOf() writes it, and nothing after it.
std::optional<Owner> ownerOf(const std::string &s)
{
    if (!s.starts_with(Mark))
        return std::nullopt;
    Owner o;
    size_t at = sizeof Mark - 1;
    unsigned long long pid = 0;
    // Pid 1 too: a run may be the first process of a pid namespace of its own.
    if (!number(s, &at, &o.ns) || !number(s, &at, &pid) || !number(s, &at, &o.started) || pid < 1
        || pid > 4194304 || s.size() - at != 12)
        return std::nullopt;
    o.pid = long(pid);
    o.random = s.substr(at);
    for (char c : o.random)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return nameOf(o) == s ? std::optional<Owner>(o) : std::nullopt;
}

// A journal's name: "OWNER.steps", its work name "OWNER.steps.new", or
// "OWNER.steps.claimed-CLAIMER" once another watcher took it; whose process
// must be gone for anyone else to take it (the claimer's, once claimed).
struct JournalName
{
    Owner owner;
    std::optional<Owner> claimer;
    bool work = false;
};

std::optional<JournalName> journalOf(const std::string &name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const auto owner = ownerOf(name.substr(0, dot));
    const std::string tail = name.substr(dot);
    if (!owner)
        return std::nullopt;
    if (tail == Steps || tail == Work)
        return JournalName{*owner, std::nullopt, tail == Work};
    if (!tail.starts_with(Claimed))
        return std::nullopt;
    const auto claimer = ownerOf(tail.substr(sizeof Claimed - 1));
    return claimer ? std::optional<JournalName>(JournalName{*owner, claimer, false}) : std::nullopt;
}

// This watcher's pid namespace, and whether the /proc it reads is that
// namespace's: only then does a number under /proc name a process of it.
unsigned long long g_ns = 0;
bool g_procIsOurs = false;

bool ownerGone(const std::string &name)
{
    const auto journal = journalOf(name);
    if (!journal || !g_procIsOurs)
        return false;
    const Owner &whose = journal->claimer ? *journal->claimer : journal->owner;
    return whose.ns == g_ns && !alive(whose.pid, whose.started);
}

// Whether a journal as it stands is one this watcher may run: a private
// plain file of this user, of a journal's size.
bool trusted(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0
           && st.st_size <= 1024 * 1024;
}

// A journal left by a watcher that is gone: claimed by a rename (so two
// watchers starting together never both run it), read only when it is a
// private file of this user, then run and removed. One that cannot be trusted
// is kept under its name and said: another account's journal is never
// renamed, and one that changed after its claim is kept claimed.
bool clearLeftOf(const std::string &name, const std::string &claim)
{
    struct stat seen;
    if (fstatat(g_folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !trusted(seen)) {
        log("journal " + name + " kept: not a private file of this user");
        return false;
    }
    const std::string claimed = nameOf(journalOf(name)->owner) + Claimed + claim;
    if (renameat(g_folder, name.c_str(), g_folder, claimed.c_str()) != 0)
        return false; // another watcher took it
    const int fd = openat(g_folder, claimed.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !trusted(st)) {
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

void clearLeftOvers(const std::string &self)
{
    const int dup = fcntl(g_folder, F_DUPFD_CLOEXEC, 0);
    DIR *dir = dup < 0 ? nullptr : fdopendir(dup);
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (ownerGone(name))
            names.push_back(name);
    }
    closedir(dir);
    // A journal its watcher was writing when it went: the one it replaced is
    // still there under its name.
    std::erase_if(names, [](const std::string &name) {
        if (!journalOf(name)->work)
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
    // Its folder and its pid namespace are settled before its starter is
    // told it runs.
    g_folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (g_folder < 0 || fstat(g_folder, &st) != 0 || st.st_uid != geteuid()
        || (st.st_mode & 022) != 0)
        return 4;
    struct stat ns;
    unsigned char random[6];
    if (stat("/proc/self/ns/pid", &ns) != 0
        || getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        return 5;
    g_ns = ns.st_ino;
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
    // The log stays bounded, however often a watcher starts and says what it
    // kept: past its bound it becomes the previous log, replacing the one
    // before, and a new one begins.
    struct stat written;
    if (fstatat(g_folder, LogName, &written, AT_SYMLINK_NOFOLLOW) == 0
        && written.st_size > LogBound)
        renameat(g_folder, LogName, g_folder, PreviousLogName);
    g_log = openat(g_folder, LogName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);

    // Who this watcher is, as its journal names it.
    char proc[32] = {};
    g_procIsOurs = readlink("/proc/self", proc, sizeof proc - 1) > 0
                   && std::string(proc) == std::to_string(getpid());
    const auto myStart = startTime("self");
    if (!myStart)
        return 6;
    const Owner me{g_ns, long(getpid()), *myStart,
                   hex(std::string(reinterpret_cast<char *>(random), sizeof random))};
    const std::string self = nameOf(me);
    const std::string journal = self + Steps;
    clearLeftOvers(self);
    // The starter may wait for this: what earlier watchers left is settled.
    [[maybe_unused]] const ssize_t told = write(0, "ready\n", 6);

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
