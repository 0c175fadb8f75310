// Every file includes the header of each system call, type and constant it
// uses, never counting on another system header to bring it in: a point
// release of the C library stopped <sys/mount.h> from including <fcntl.h>, and
// a file that compiled for years stopped compiling on new machines.
//
// Usage: qv_check_includes <folder or file>...
// Reads every .cpp and .h below the arguments (skipping folders named "data")
// and prints one line per use whose header is missing. A file may take the
// header from a header of this project that it includes itself.
// Exit status 0 when nothing is missing, 1 otherwise, 2 on a usage error.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

struct Rule
{
    QStringList headers; // any of them will do
    QRegularExpression use;
};

// A call of the global function (written "::name(" so that member functions
// of the same name, such as QFile::open, are not taken for it).
QString globalCall(const QString &names)
{
    return QStringLiteral(R"((?<![\w:])::(%1)\s*\()").arg(names);
}

// A name no class of ours or of Qt's uses: any unqualified (or std::) use.
QString name(const QString &names)
{
    return QStringLiteral(R"((?<![\w.>:])(?:(?:std)?::)?(%1)\b)").arg(names);
}

std::vector<Rule> rules()
{
    const QString fcntlH = QStringLiteral("fcntl.h");
    const QString statH = QStringLiteral("sys/stat.h");
    const QString unistdH = QStringLiteral("unistd.h");
    const QStringList signal{QStringLiteral("csignal"), QStringLiteral("signal.h")};
    const QStringList errnoH{QStringLiteral("cerrno"), QStringLiteral("errno.h")};
    const QStringList stdio{QStringLiteral("cstdio"), QStringLiteral("stdio.h")};
    const QStringList stdlib{QStringLiteral("cstdlib"), QStringLiteral("stdlib.h")};
    const QStringList string{QStringLiteral("cstring"), QStringLiteral("string.h")};
    const QStringList time{QStringLiteral("ctime"), QStringLiteral("time.h")};
    const QString types = QStringLiteral("sys/types.h");
    const auto r = [](QStringList headers, const QString &pattern) {
        return Rule{std::move(headers), QRegularExpression(pattern)};
    };
    return {
        r({fcntlH}, globalCall(QStringLiteral("open|openat|creat")) + u'|'
                        + name(QStringLiteral("fcntl|openat|posix_fallocate|O_[A-Z]+|FD_CLOEXEC|"
                                              "AT_FDCWD|AT_SYMLINK_NOFOLLOW|AT_REMOVEDIR|"
                                              "F_(?:OFD_)?(?:SETLKW?|GETLK)|F_(?:RD|WR|UN)LCK|"
                                              "F_[GS]ET(?:FL|FD)|F_DUPFD\\w*"))
                        + QStringLiteral(R"(|\bstruct\s+flock\b)")),
        r({statH}, globalCall(QStringLiteral("stat|chmod|umask|mkdir")) + u'|'
                       + name(QStringLiteral("fstat|lstat|fstatat|mkfifo|mknod|fchmod|futimens|"
                                             "utimensat|S_IS(?:REG|DIR|FIFO|LNK|SOCK|CHR|BLK)|"
                                             "S_I[RWX](?:USR|GRP|OTH)|S_IRWX[UGO]|S_IF[A-Z]+"))
                       + QStringLiteral(R"(|\bstruct\s+stat\b)")),
        r({unistdH},
          globalCall(QStringLiteral("close|read|write|unlink|link|symlink|rmdir|pipe|dup|fork|"
                                    "access|chown|sleep|truncate|syscall"))
              + u'|'
              + name(QStringLiteral(
                  "fsync|fdatasync|ftruncate|pread|pwrite|lseek|readlink|usleep|_exit|dup2|"
                  "pipe2|execv|execvp|execl|execlp|getuid|geteuid|getgid|getegid|setuid|setgid|"
                  "getpid|getppid|sethostname|gethostname|fchown|unlinkat|linkat|sysconf|"
                  "isatty|lockf|F_T?LOCK|F_ULOCK|[FRWX]_OK|STD(?:IN|OUT|ERR)_FILENO"))),
        r(signal, globalCall(QStringLiteral("kill|raise|signal")) + u'|'
                      + name(QStringLiteral("sigaction|sigemptyset|sigaddset|sigprocmask|"
                                            "sigset_t|sig_atomic_t|SIG(?:KILL|TERM|XFSZ|PIPE|STOP|"
                                            "CONT|USR1|USR2|INT|HUP|CHLD|ALRM|SEGV|ABRT|BUS|"
                                            "_IGN|_DFL|_ERR)"))),
        r({QStringLiteral("sys/wait.h")},
          globalCall(QStringLiteral("wait")) + u'|'
              + name(QStringLiteral("waitpid|WIFEXITED|WEXITSTATUS|WIFSIGNALED|WTERMSIG|WNOHANG"))),
        r({QStringLiteral("sys/mount.h")},
          globalCall(QStringLiteral("mount|umount")) + u'|'
              + name(QStringLiteral("umount2|MS_[A-Z_]+|MNT_DETACH|MNT_FORCE"))),
        r({QStringLiteral("sched.h")}, name(QStringLiteral("unshare|CLONE_NEW[A-Z]+"))),
        r({QStringLiteral("sys/resource.h")},
          name(QStringLiteral("setrlimit|getrlimit|RLIMIT_[A-Z]+|RLIM_INFINITY"))
              + QStringLiteral(R"(|\bstruct\s+rlimit\b)")),
        r(errnoH, name(QStringLiteral(
                      "errno|E(?:ACCES|AGAIN|BADF|BUSY|DQUOT|EXIST|FBIG|INTR|INVAL|IO|ISDIR|LOOP|"
                      "MFILE|NAMETOOLONG|NFILE|NODEV|NOENT|NOLCK|NOMEM|NOSPC|NOSYS|NOTDIR|"
                      "NOTEMPTY|NXIO|OPNOTSUPP|NOTSUP|OVERFLOW|PERM|PIPE|ROFS|SRCH|TXTBSY|"
                      "WOULDBLOCK|XDEV|DEADLK|CHILD|MLINK|STALE|TIMEDOUT|CONNREFUSED|HOSTUNREACH|"
                      "NETUNREACH|NETDOWN|CONNRESET|REMOTEIO|NOLINK|COMM|SPIPE|FAULT|RANGE|DOM)"))),
        r(string, name(QStringLiteral("strerror|strsignal"))),
        r(stdio, globalCall(QStringLiteral("rename|getline|fopen|fdopen|fclose|perror")) + u'|'
                     + name(QStringLiteral("renameat2|RENAME_NOREPLACE|RENAME_EXCHANGE"))),
        r(stdlib, globalCall(QStringLiteral("setenv|unsetenv|realpath|getenv")) + u'|'
                      + name(QStringLiteral("mkstemp|mkostemp"))),
        r({QStringLiteral("poll.h")}, globalCall(QStringLiteral("poll")) + u'|'
                                          + name(QStringLiteral("pollfd|POLL(?:IN|OUT|ERR|HUP)"))),
        r({QStringLiteral("dlfcn.h")}, name(QStringLiteral("dlsym|dlopen|RTLD_NEXT|RTLD_DEFAULT"))),
        r({QStringLiteral("grp.h")}, name(QStringLiteral("setgroups|getgrnam"))),
        r({QStringLiteral("pwd.h")}, name(QStringLiteral("getpwuid|getpwnam"))),
        r({QStringLiteral("sys/file.h")}, globalCall(QStringLiteral("flock")) + u'|'
                                              + name(QStringLiteral("LOCK_(?:EX|SH|NB|UN)"))),
        r({QStringLiteral("sys/statvfs.h")}, name(QStringLiteral("statvfs|fstatvfs"))),
        r({QStringLiteral("sys/syscall.h")}, name(QStringLiteral("SYS_[a-z_0-9]+"))),
        r({QStringLiteral("sys/prctl.h")}, name(QStringLiteral("prctl|PR_SET_PDEATHSIG"))),
        r({QStringLiteral("sys/sysmacros.h")}, name(QStringLiteral("makedev"))),
        r({QStringLiteral("dirent.h")}, name(QStringLiteral("opendir|readdir|closedir"))),
        r({QStringLiteral("sys/socket.h")},
          name(QStringLiteral("socketpair|AF_UNIX|AF_LOCAL|SOCK_STREAM|SOCK_DGRAM"))),
        r({QStringLiteral("sys/un.h")}, name(QStringLiteral("sockaddr_un"))),
        r(time, name(QStringLiteral("clock_gettime|nanosleep|CLOCK_MONOTONIC|CLOCK_REALTIME"))),
        r({unistdH, types, QStringLiteral("sys/wait.h"), signal[0], signal[1]},
          name(QStringLiteral("pid_t"))),
        r({unistdH, types}, name(QStringLiteral("ssize_t"))),
        r({statH, types, fcntlH}, name(QStringLiteral("mode_t"))),
        r({unistdH, types, statH}, name(QStringLiteral("uid_t|gid_t"))),
        r({unistdH, types, statH, fcntlH}, name(QStringLiteral("off_t"))),
    };
}

// The code without comments, string and character literals, each replaced by
// blanks so that line numbers stay.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, Str, Chr, Raw } state = Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        auto blank = [&](qsizetype at) {
            if (out[at] != u'\n')
                out[at] = u' ';
        };
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                blank(i);
            } else if (c == u'/' && next == u'*') {
                state = Block;
                blank(i);
            } else if (c == u'R' && next == u'"' && (i == 0 || !out[i - 1].isLetterOrNumber())) {
                const qsizetype open = out.indexOf(u'(', i + 2);
                if (open < 0)
                    return out;
                rawEnd = u')' + out.mid(i + 2, open - i - 2) + u'"';
                state = Raw;
                i = open;
            } else if (c == u'"') {
                state = Str;
            } else if (c == u'\'' && !(i > 0 && out[i - 1].isDigit() && next.isLetterOrNumber())) {
                state = Chr; // u'x' and 'x'; 1'000 is a number
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                blank(i);
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                blank(i);
                blank(i + 1);
                ++i;
                state = Code;
            } else {
                blank(i);
            }
            break;
        case Str:
        case Chr:
            if (c == u'\\') {
                blank(i);
                if (i + 1 < out.size())
                    blank(++i);
            } else if ((state == Str && c == u'"') || (state == Chr && c == u'\'')) {
                state = Code;
            } else {
                blank(i);
            }
            break;
        case Raw:
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                state = Code;
            } else {
                blank(i);
            }
            break;
        }
    }
    return out;
}

const QRegularExpression systemInclude(QStringLiteral(R"(^\s*#\s*include\s*<([^>]+)>)"),
                                       QRegularExpression::MultilineOption);
const QRegularExpression localInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                      QRegularExpression::MultilineOption);

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QSet<QString> includes(const QString &text, const QRegularExpression &re)
{
    QSet<QString> found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// Where a quoted include is looked for: beside the file, then in every
// root the checker was given and their parents' src/ and tests/ folders.
QString resolve(const QString &included, const QFileInfo &from, const QStringList &roots)
{
    QStringList places{from.absolutePath()};
    for (const QString &root : roots) {
        const QDir top = QFileInfo(root).isDir() ? QDir(root) : QFileInfo(root).dir();
        places << top.absolutePath() << top.absoluteFilePath(QStringLiteral("../src"))
               << top.absoluteFilePath(QStringLiteral("../tests"))
               << top.absoluteFilePath(QStringLiteral("src"))
               << top.absoluteFilePath(QStringLiteral("tests"));
    }
    for (const QString &p : places) {
        const QString candidate = QDir(p).absoluteFilePath(included);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

int check(const QString &path, const QStringList &roots, const std::vector<Rule> &all,
          QTextStream &out)
{
    const QString text = readAll(path);
    QSet<QString> have = includes(text, systemInclude);
    for (const QString &local : includes(text, localInclude)) {
        const QString found = resolve(local, QFileInfo(path), roots);
        if (!found.isEmpty())
            have.unite(includes(readAll(found), systemInclude));
    }
    const QString code = codeOnly(text);
    int missing = 0;
    for (const Rule &rule : all) {
        const bool included = std::any_of(rule.headers.begin(), rule.headers.end(),
                                          [&](const QString &h) { return have.contains(h); });
        if (included)
            continue;
        const QRegularExpressionMatch m = rule.use.match(code);
        if (!m.hasMatch())
            continue;
        const int line = code.left(m.capturedStart()).count(u'\n') + 1;
        out << path << ':' << line << ": uses " << m.captured().trimmed() << " without including <"
            << rule.headers.join(QStringLiteral("> or <")) << ">\n";
        ++missing;
    }
    return missing;
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: qv_check_includes <folder or file>...\n";
        return 2;
    }
    QStringList roots;
    for (int i = 1; i < argc; ++i)
        roots << QString::fromLocal8Bit(argv[i]);
    const std::vector<Rule> all = rules();
    for (const Rule &rule : all)
        if (!rule.use.isValid()) {
            out << "bad pattern: " << rule.use.pattern() << '\n';
            return 2;
        }
    QStringList files;
    for (const QString &root : roots) {
        if (QFileInfo(root).isFile()) {
            files << root;
            continue;
        }
        for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString f = it.next();
            if (!QDir(QFileInfo(root).absoluteFilePath())
                     .relativeFilePath(QFileInfo(f).absoluteFilePath())
                     .split(u'/')
                     .contains(QStringLiteral("data")))
                files << f;
        }
    }
    files.sort();
    int missing = 0;
    for (const QString &f : files)
        missing += check(f, roots, all, out);
    out << files.size() << " files read, " << missing << " headers missing\n";
    return missing == 0 ? 0 : 1;
}
