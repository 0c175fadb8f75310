// Another station, as a process of its own: what a test must prove about
// locks held by the engine it proves from here, since the engine's in-process
// table would refuse a second connection of the same process even where the
// file's lock is gone.
//
// Without arguments it answers one line per command read from its input:
//   grava <file>\t<sql>  runs the statement on a fresh connection that does
//                        not wait: "ok", "ocupado" (another holds the file),
//                        "recusado <code>" or "erro <code> <text>";
//   travado <file>       whether another process holds a lock that keeps a
//                        write lock on the file out: "preso" or "livre";
//   substitui <from>\t<to> puts a copy of <from> under the name <to> in one
//                        rename, as another program would: "ok" or
//                        "erro <errno>";
//   remove <file>        removes the file: "ok" or "erro <errno>";
//   sai                  ends.
// With "escreve <file> <ms> <first>" it inserts a receipt numbered from
// <first> up every <ms> milliseconds, telling each: "ok <code>",
// "ocupado <code>" or "recusado <code> <engine code>"; it ends when its input
// does.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

std::string grava(const std::string &file, const std::string &sql)
{
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    std::string answer;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, 0);
        rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
    }
    const int primary = rc & 0xff;
    if (rc == SQLITE_OK)
        answer = "ok";
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        answer = "ocupado";
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)
        answer = "recusado " + std::to_string(rc);
    else
        answer = "erro " + std::to_string(rc) + " " + (h ? sqlite3_errmsg(h) : "");
    sqlite3_close(h);
    return answer;
}

// The kernel's view: could this process take a write lock on the whole file?
std::string travado(const std::string &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "erro " + std::to_string(errno);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    if (rc != 0)
        return "erro " + std::to_string(errno);
    return fl.l_type == F_UNLCK ? "livre" : "preso";
}

std::string substitui(const std::string &from, const std::string &to)
{
    const std::string temporary = to + ".estacao";
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = in >= 0 && out >= 0;
    char buffer[65536];
    for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;)
        ok = n > 0 && ::write(out, buffer, size_t(n)) == n;
    const int error = errno;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    if (ok && ::rename(temporary.c_str(), to.c_str()) == 0)
        return "ok";
    ::unlink(temporary.c_str());
    return "erro " + std::to_string(ok ? errno : error);
}

int escreve(const std::string &file, int ms, long first)
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    for (long n = first;; ++n) {
        if (::poll(&in, 1, ms) != 0)
            return 0;
        char code[16];
        std::snprintf(code, sizeof code, "%06ld", n % 1000000);
        const std::string r =
            grava(file, std::string("INSERT INTO Recibos (codigo) VALUES ('") + code + "')");
        if (r == "ok" || r == "ocupado")
            std::printf("%s %s\n", r.c_str(), code);
        else
            std::printf("recusado %s %s\n", code, r.c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "escreve") == 0)
        return escreve(argv[2], std::atoi(argv[3]), std::atol(argv[4]));
    char *line = nullptr;
    size_t size = 0;
    ssize_t n;
    while ((n = ::getline(&line, &size, stdin)) > 0) {
        std::string command(line, size_t(n));
        if (!command.empty() && command.back() == '\n')
            command.pop_back();
        std::string answer;
        if (command.rfind("grava ", 0) == 0) {
            const size_t tab = command.find('\t');
            answer = tab == std::string::npos
                         ? "erro 0 sem instrução"
                         : grava(command.substr(6, tab - 6), command.substr(tab + 1));
        } else if (command.rfind("travado ", 0) == 0) {
            answer = travado(command.substr(8));
        } else if (command.rfind("substitui ", 0) == 0) {
            const size_t tab = command.find('\t');
            answer = tab == std::string::npos
                         ? "erro 0 sem destino"
                         : substitui(command.substr(10, tab - 10), command.substr(tab + 1));
        } else if (command.rfind("remove ", 0) == 0) {
            answer =
                ::unlink(command.substr(7).c_str()) == 0 ? "ok" : "erro " + std::to_string(errno);
        } else if (command == "sai") {
            break;
        } else {
            answer = "erro 0 comando desconhecido";
        }
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
    std::free(line);
    return 0;
}
