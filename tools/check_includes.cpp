// Every file includes the header of each system call, type and constant it
// uses, never counting on another system header to bring it in: a point
// release of the C library stopped <sys/mount.h> from including <fcntl.h>, and
// a file that compiled for years stopped compiling on new machines.
//
// Usage: qv_check_includes [--fixture] <folder or file>...
// Reads every .cpp and .h below the arguments (skipping folders named "data")
// and prints one line per use whose header is missing. A file may take the
// header from a header of this project that it includes itself.
// Exit status 0 when nothing is missing, 1 otherwise, 2 on a usage error.
// With --fixture, the checker tests itself against the files given (see
// checkFixture).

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

// How a name is used. A function is taken wherever it is called as a free
// function, with "::" or without, but not as a member ("f.close()",
// "p->close()", "Foo::close"), nor where it is declared or defined
// ("void close();"), nor called with no arguments when it takes some (a
// window's own "close()"), nor called unqualified where a name of the project
// hides it: a function of its own, a variable or parameter in scope, or a
// member of the class the call stands in (see notTheSystems). A constant,
// macro or type is taken as the exact token; a structure after "struct".
enum Kind { Call, QualifiedCall, Name, Struct };

struct Rule
{
    QStringList headers; // any of them will do
    Kind kind;
    QStringList names;
    QRegularExpression use;
};

QStringList split(const char *names)
{
    return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
}

std::vector<Rule> rules()
{
    const QStringList fcntlH{QStringLiteral("fcntl.h")};
    const QStringList statH{QStringLiteral("sys/stat.h")};
    const QStringList unistdH{QStringLiteral("unistd.h")};
    const QStringList signal{QStringLiteral("csignal"), QStringLiteral("signal.h")};
    const QStringList errnoH{QStringLiteral("cerrno"), QStringLiteral("errno.h")};
    const QStringList stdio{QStringLiteral("cstdio"), QStringLiteral("stdio.h")};
    const QStringList stdlib{QStringLiteral("cstdlib"), QStringLiteral("stdlib.h")};
    const QStringList string{QStringLiteral("cstring"), QStringLiteral("string.h")};
    const QStringList time{QStringLiteral("ctime"), QStringLiteral("time.h")};
    const QStringList ctype{QStringLiteral("cctype"), QStringLiteral("ctype.h")};
    const QStringList math{QStringLiteral("cmath"), QStringLiteral("math.h")};
    const QStringList wait{QStringLiteral("sys/wait.h")};
    const QString types = QStringLiteral("sys/types.h");
    const auto h = [](const char *header) { return QStringList{QString::fromLatin1(header)}; };
    const auto r = [](QStringList headers, Kind kind, const char *names) {
        return Rule{std::move(headers), kind, split(names), {}};
    };
    std::vector<Rule> all{
        r(fcntlH, Call, "open openat creat fcntl posix_fallocate"),
        r(fcntlH, Name,
          "O_RDONLY O_WRONLY O_RDWR O_CREAT O_EXCL O_TRUNC O_APPEND O_CLOEXEC O_NOFOLLOW "
          "O_DIRECTORY O_NONBLOCK O_SYNC O_PATH O_TMPFILE O_NOCTTY FD_CLOEXEC AT_FDCWD "
          "AT_SYMLINK_NOFOLLOW AT_REMOVEDIR AT_EACCESS F_SETLK F_SETLKW F_GETLK F_OFD_SETLK "
          "F_OFD_SETLKW F_OFD_GETLK F_RDLCK F_WRLCK F_UNLCK F_GETFL F_SETFL F_GETFD F_SETFD "
          "F_DUPFD F_DUPFD_CLOEXEC"),
        r(fcntlH, Struct, "flock"),
        r(statH, Call,
          "stat chmod umask mkdir fstat lstat fstatat mkfifo mknod fchmod futimens utimensat"),
        r(statH, Name,
          "S_ISREG S_ISDIR S_ISFIFO S_ISLNK S_ISSOCK S_ISCHR S_ISBLK S_IRUSR S_IWUSR S_IXUSR "
          "S_IRGRP S_IWGRP S_IXGRP S_IROTH S_IWOTH S_IXOTH S_IRWXU S_IRWXG S_IRWXO S_IFMT "
          "S_IFREG S_IFDIR S_IFIFO S_IFLNK S_IFSOCK S_IFCHR S_IFBLK"),
        r(statH, Struct, "stat"),
        r(unistdH, Call,
          "close read write unlink link symlink rmdir pipe dup fork access chown sleep truncate "
          "syscall fsync fdatasync ftruncate pread pwrite lseek readlink usleep _exit dup2 pipe2 "
          "execv execvp execl execlp getuid geteuid getgid getegid setuid setgid getpid getppid "
          "sethostname gethostname fchown unlinkat linkat sysconf isatty lockf faccessat "
          "pathconf fpathconf chdir getcwd"),
        r(unistdH, Name,
          "F_LOCK F_TLOCK F_ULOCK F_TEST R_OK W_OK X_OK F_OK STDIN_FILENO STDOUT_FILENO "
          "STDERR_FILENO _PC_NAME_MAX _PC_PATH_MAX"),
        r(unistdH + stdio, Name, "SEEK_SET SEEK_CUR SEEK_END"),
        r(signal, Call, "kill raise signal sigemptyset sigaddset sigprocmask"),
        r(signal, Name,
          "sigaction sigset_t sig_atomic_t SIGKILL SIGTERM SIGXFSZ SIGPIPE SIGSTOP SIGCONT "
          "SIGUSR1 SIGUSR2 SIGINT SIGHUP SIGCHLD SIGALRM SIGSEGV SIGABRT SIGBUS SIG_IGN SIG_DFL "
          "SIG_ERR"),
        r(wait, Call, "wait waitpid"),
        r(wait, Name, "WIFEXITED WEXITSTATUS WIFSIGNALED WTERMSIG WNOHANG"),
        r(h("sys/mount.h"), Call, "mount umount umount2"),
        r(h("sys/mount.h"), Name,
          "MS_NOSUID MS_NODEV MS_NOEXEC MS_REMOUNT MS_REC MS_RDONLY MS_PRIVATE MS_BIND "
          "MNT_DETACH MNT_FORCE"),
        r(h("sched.h"), Call, "unshare"),
        r(h("sched.h"), Name, "CLONE_NEWNS CLONE_NEWUTS CLONE_NEWUSER CLONE_NEWPID"),
        r(h("sys/resource.h"), Call, "setrlimit getrlimit getrusage"),
        r(h("sys/resource.h"), Name, "rlimit RLIMIT_FSIZE RLIMIT_NOFILE RLIMIT_CORE RLIM_INFINITY"),
        r(errnoH, Name,
          "errno EACCES EAGAIN EBADF EBUSY EDQUOT EEXIST EFBIG EINTR EINVAL EIO EISDIR ELOOP "
          "EMFILE ENAMETOOLONG ENFILE ENODEV ENOENT ENOLCK ENOMEM ENOSPC ENOSYS ENOTDIR "
          "ENOTEMPTY ENOTCONN ENXIO EOPNOTSUPP ENOTSUP EOVERFLOW EPERM EPIPE EROFS ESRCH "
          "ETXTBSY EWOULDBLOCK EXDEV EDEADLK ECHILD EMLINK ESTALE ETIMEDOUT ECONNREFUSED "
          "EHOSTUNREACH EHOSTDOWN ENETUNREACH ENETDOWN ECONNRESET EREMOTEIO ENOLINK ECOMM ESPIPE "
          "EFAULT ERANGE EDOM"),
        r(string, Call, "strerror strsignal strlen strcmp memcpy memchr"),
        r(stdio, Call,
          "rename fopen fdopen fclose perror fflush renameat renameat2 printf snprintf fprintf "
          "fgets"),
        // std::getline reads a line of a stream: only "::getline(" is the C library's.
        r(stdio, QualifiedCall, "getline"),
        r(stdio, Name, "RENAME_NOREPLACE RENAME_EXCHANGE"),
        r(stdlib, Call, "setenv unsetenv realpath getenv mkstemp mkostemp mkdtemp atoi atol free"),
        r(ctype, Call, "isdigit isspace"),
        r(math, Call, "floor round lround llround fabs isfinite"),
        r(math + stdlib, Call, "abs"),
        r(h("malloc.h"), Call, "malloc_trim mallinfo2"),
        r(h("poll.h"), Call, "poll"),
        r(h("poll.h"), Name, "pollfd POLLIN POLLOUT POLLERR POLLHUP"),
        r(h("dlfcn.h"), Call, "dlsym dlopen"),
        r(h("dlfcn.h"), Name, "RTLD_NEXT RTLD_DEFAULT"),
        r(h("grp.h"), Call, "setgroups getgrnam"),
        r(h("pwd.h"), Call, "getpwuid getpwnam"),
        r(h("sys/file.h"), Call, "flock"),
        r(h("sys/file.h"), Name, "LOCK_EX LOCK_SH LOCK_NB LOCK_UN"),
        r(h("sys/statvfs.h"), Call, "fstatvfs"),
        r(h("sys/statvfs.h"), Name, "statvfs"),
        r(h("sys/syscall.h"), Name, "SYS_capget SYS_capset SYS_gettid"),
        r(h("sys/prctl.h"), Call, "prctl"),
        r(h("sys/prctl.h"), Name, "PR_SET_PDEATHSIG"),
        r(h("sys/sysmacros.h"), Name, "makedev"),
        r(h("dirent.h"), Call, "opendir readdir closedir"),
        r(h("sys/socket.h"), Call, "socket bind socketpair"),
        r(h("sys/socket.h"), Name, "AF_UNIX AF_LOCAL SOCK_STREAM SOCK_DGRAM SOCK_CLOEXEC"),
        r(h("sys/un.h"), Name, "sockaddr_un"),
        r(h("sys/inotify.h"), Call,
          "inotify_init inotify_init1 inotify_add_watch inotify_rm_watch"),
        r(h("sys/inotify.h"), Name,
          "inotify_event IN_OPEN IN_MODIFY IN_CLOSE_WRITE IN_CREATE IN_DELETE IN_NONBLOCK "
          "IN_CLOEXEC"),
        r(h("sys/fsuid.h"), Call, "setfsuid setfsgid"),
        r(h("termios.h"), Call, "tcgetattr tcsetattr"),
        r(h("termios.h"), Name, "termios TCSANOW ECHO ICANON"),
        r(time, Call, "clock_gettime nanosleep"),
        r(time, Name, "CLOCK_MONOTONIC CLOCK_REALTIME"),
        r(unistdH + QStringList{types} + wait + signal, Name, "pid_t"),
        r(unistdH + QStringList{types}, Name, "ssize_t"),
        r(statH + QStringList{types} + fcntlH, Name, "mode_t"),
        r(unistdH + QStringList{types} + statH, Name, "uid_t gid_t"),
        r(unistdH + QStringList{types} + statH + fcntlH, Name, "off_t"),
    };
    for (Rule &rule : all) {
        const QString names = rule.names.join(u'|');
        switch (rule.kind) {
        case Call:
            rule.use.setPattern(
                QStringLiteral(R"((?<![\w.>:~])((?:std)?::)?\b(%1)\s*\()").arg(names));
            break;
        case QualifiedCall:
            rule.use.setPattern(QStringLiteral(R"((?<![\w.>:~])(::)\b(%1)\s*\()").arg(names));
            break;
        case Name:
            rule.use.setPattern(QStringLiteral(R"((?<![\w.>:~])((?:std)?::)?\b(%1)\b)").arg(names));
            break;
        case Struct:
            rule.use.setPattern(QStringLiteral(R"(()\bstruct\s+(%1)\b)").arg(names));
            break;
        }
    }
    return all;
}

// Functions that take no arguments: called with none, they are still theirs.
const QSet<QString> noArguments{
    QStringLiteral("fork"),    QStringLiteral("getuid"),       QStringLiteral("geteuid"),
    QStringLiteral("getgid"),  QStringLiteral("getegid"),      QStringLiteral("getpid"),
    QStringLiteral("getppid"), QStringLiteral("inotify_init"), QStringLiteral("mallinfo2")};
// Functions of the C library that C++ also has in namespace std.
const QSet<QString> inStd = [] {
    QSet<QString> names;
    for (const QString &n : split("rename getenv strerror signal raise fopen fclose perror fflush "
                                  "sig_atomic_t strlen strcmp memcpy memchr atoi atol free "
                                  "printf snprintf fprintf fgets isdigit isspace floor round "
                                  "lround llround fabs isfinite abs"))
        names.insert(n);
    return names;
}();

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether the name at `at` is declared or defined there rather than called:
// a type (or a pointer or reference to one) stands before it.
bool declaredAt(const QString &code, qsizetype at)
{
    static const QSet<QString> notTypes{
        QStringLiteral("return"),   QStringLiteral("else"),     QStringLiteral("do"),
        QStringLiteral("case"),     QStringLiteral("throw"),    QStringLiteral("co_return"),
        QStringLiteral("co_await"), QStringLiteral("co_yield"), QStringLiteral("not"),
        QStringLiteral("and"),      QStringLiteral("or"),       QStringLiteral("sizeof"),
        QStringLiteral("decltype"), QStringLiteral("struct")};
    qsizetype i = at - 1;
    while (i >= 0 && code[i].isSpace())
        --i;
    if (i < 0)
        return false;
    if (code[i] == u'*' || code[i] == u'&') {
        if (i > 0 && (code[i - 1] == u'&' || code[i - 1] == u'*'))
            return false;
        qsizetype j = i - 1;
        while (j >= 0 && code[j].isSpace())
            --j;
        return j >= 0 && (isWordChar(code[j]) || code[j] == u'>');
    }
    if (!isWordChar(code[i]))
        return false;
    qsizetype start = i;
    while (start > 0 && isWordChar(code[start - 1]))
        --start;
    return !notTypes.contains(code.mid(start, i - start + 1));
}

// Whether the call at `open` (its parenthesis) has no arguments.
bool noArgumentsAt(const QString &code, qsizetype open)
{
    qsizetype i = open + 1;
    while (i < code.size() && code[i].isSpace())
        ++i;
    return i < code.size() && code[i] == u')';
}

struct Use
{
    QString name;
    qsizetype at;
};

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

// What a brace of the code opens. A class's member is called without "this->"
// only inside that class: in the bodies of its member functions (and of its
// derived classes'), so each call is judged by where it stands, not by what
// the file's headers declare somewhere.
struct Scope
{
    enum Kind { Namespace, Class, Function, Other } kind = Other;
    qsizetype head = 0; // where the declaration before the brace begins
    qsizetype open = 0;
    qsizetype close = 0;
    int parent = -1;
    QStringList classes; // a class: its name; a function: the classes it is a member of
    QStringList bases;   // a class: the classes it derives from
};

// The index of the bracket that closes the one at `at`, or -1.
qsizetype closing(const QString &s, qsizetype at, QChar open, QChar close)
{
    int depth = 0;
    for (qsizetype i = at; i >= 0 && i < s.size(); ++i) {
        if (s[i] == open)
            ++depth;
        else if (s[i] == close && --depth == 0)
            return i;
    }
    return -1;
}

// The text without template arguments: "ns::Base<T<U>>::f" is "ns::Base::f".
QString withoutTemplateArguments(QString s)
{
    static const QRegularExpression arguments(QStringLiteral(R"(<[^<>]*>)"));
    for (qsizetype before = -1; before != s.size();) {
        before = s.size();
        s.remove(arguments);
    }
    return s;
}

// The last word of a name, past its qualifiers and template arguments:
// "public ns::Base<T>" is "Base".
QString lastWord(const QString &s)
{
    static const QRegularExpression word(QStringLiteral(R"((\w+)\s*$)"));
    return word.match(withoutTemplateArguments(s)).captured(1);
}

// The head without what may stand before the declaration itself: access
// specifiers and a template's parameters.
QString declarationOf(QString head)
{
    static const QRegularExpression access(QStringLiteral(
        R"(^\s*(?:(?:public|protected|private)(?:\s+(?:slots|Q_SLOTS))?|signals|Q_SIGNALS)\s*:(?!:))"));
    for (qsizetype before = -1; before != head.size();) {
        before = head.size();
        head.remove(access);
        head = head.trimmed();
        if (head.startsWith(QStringLiteral("template"))
            && (head.size() == 8 || !isWordChar(head[8]))) {
            const qsizetype end = closing(head, head.indexOf(u'<'), u'<', u'>');
            if (end > 0)
                head.remove(0, end + 1);
        }
    }
    return head;
}

// The first ':' of the text that is not part of a "::", or -1.
qsizetype singleColon(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u':') {
            if (i + 1 == s.size() || s[i + 1] != u':')
                return i;
            ++i;
        }
    return -1;
}

// The parts of `s` between commas outside brackets.
QStringList topLevelParts(const QString &s)
{
    QStringList parts{QString()};
    int depth = 0;
    for (const QChar c : s) {
        if (c == u'<' || c == u'(')
            ++depth;
        else if (c == u'>' || c == u')')
            --depth;
        if (c == u',' && depth == 0)
            parts << QString();
        else
            parts.last() += c;
    }
    return parts;
}

// A class definition's head ("class QV_API Foo final : public Bar<T>"): its
// name and its bases.
bool classHead(const QString &head, QString *name, QStringList *bases)
{
    static const QRegularExpression key(QStringLiteral(R"(^(?:class|struct|union)\b)"));
    static const QRegularExpression declarator(QStringLiteral(R"(^[\w\s:]*$)"));
    const QRegularExpressionMatch m = key.match(head);
    if (!m.hasMatch())
        return false;
    const QString rest = head.mid(m.capturedEnd());
    const qsizetype colon = singleColon(rest);
    QString named = colon < 0 ? rest : rest.left(colon);
    if (!declarator.match(named).hasMatch())
        return false;
    named.replace(QRegularExpression(QStringLiteral(R"(\s*::\s*)")), QStringLiteral("::"));
    QStringList words = named.split(u' ', Qt::SkipEmptyParts);
    words.removeAll(QStringLiteral("final"));
    *name = words.isEmpty() ? QString() : lastWord(words.last());
    if (colon >= 0)
        for (const QString &base : topLevelParts(rest.mid(colon + 1)))
            *bases << lastWord(base);
    return true;
}

// Whether a brace after `head` at namespace or class scope opens a function's
// body, and if so the classes it is a member of by its name ("Foo::bar") or,
// for a test of a fixture, the fixture it derives from.
bool functionHead(const QString &head, QStringList *classes)
{
    static const QSet<QString> fixtureTests{QStringLiteral("TEST_F"), QStringLiteral("TEST_P")};
    static const QRegularExpression name(QStringLiteral(R"((~?\w+)\s*$)"));
    static const QRegularExpression operatorName(QStringLiteral(R"(\boperator\b)"));
    static const QRegularExpression qualifiers(QStringLiteral(R"(((?:\w+\s*::\s*)+)$)"));
    if (head.count(u'(') != head.count(u')'))
        return false; // a brace inside arguments
    const qsizetype parameters = head.indexOf(u'(');
    if (parameters < 0)
        return false;
    const QString before = head.left(parameters);
    const QRegularExpressionMatch op = operatorName.match(before);
    const QString after = head.mid(closing(head, parameters, u'(', u')') + 1);
    if (singleColon(after) >= 0 && !head.endsWith(u')') && !head.endsWith(u'}'))
        return false; // a braced initializer in a constructor's list
    const QRegularExpressionMatch n = name.match(before);
    const QString function = op.hasMatch() ? QStringLiteral("operator") : n.captured(1);
    if (fixtureTests.contains(function)) {
        *classes << lastWord(topLevelParts(head.mid(parameters + 1)).first());
        return true;
    }
    const QString qualified =
        withoutTemplateArguments(op.hasMatch() ? before.left(op.capturedStart())
                                               : before.left(n.hasMatch() ? n.capturedStart() : 0));
    for (const QString &part : qualifiers.match(qualified).captured(1).split(QStringLiteral("::")))
        if (!part.trimmed().isEmpty())
            *classes << part.trimmed();
    return true;
}

// The braces of the code (comments and literals already blanked).
std::vector<Scope> scopesOf(QString code)
{
    static const QRegularExpression directive(QStringLiteral(R"(^[ \t]*#(?:[^\n]*\\\n)*[^\n]*)"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression namespaceHead(
        QStringLiteral(R"(^(?:(?:inline\s+)?namespace\b|extern\s*"))"));
    for (auto it = directive.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (code[i] != u'\n')
                code[i] = u' ';
    }
    std::vector<Scope> all;
    std::vector<int> open;
    qsizetype head = 0;
    const auto kindAt = [&](int scope) { return scope < 0 ? Scope::Namespace : all[scope].kind; };
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] == u';') {
            head = i + 1;
        } else if (code[i] == u'{') {
            Scope s;
            s.head = head;
            s.open = i;
            s.parent = open.empty() ? -1 : open.back();
            const bool outside =
                kindAt(s.parent) == Scope::Namespace || kindAt(s.parent) == Scope::Class;
            const QString declaration = declarationOf(code.mid(head, i - head));
            QString name;
            if (outside && namespaceHead.match(declaration).hasMatch())
                s.kind = Scope::Namespace;
            else if (classHead(declaration, &name, &s.bases)) {
                s.kind = Scope::Class;
                s.classes << name;
            } else if (outside && functionHead(declaration, &s.classes))
                s.kind = Scope::Function;
            open.push_back(int(all.size()));
            all.push_back(s);
            head = i + 1;
        } else if (code[i] == u'}' && !open.empty()) {
            Scope &s = all[open.back()];
            s.close = i;
            open.pop_back();
            // A braced initializer at namespace or class scope is part of the
            // declaration around it (a constructor's "m{x}, n{y} {").
            if (s.kind == Scope::Other
                && (kindAt(s.parent) == Scope::Namespace || kindAt(s.parent) == Scope::Class))
                head = s.head;
            else
                head = i + 1;
        }
    }
    for (const int unclosed : open)
        all[unclosed].close = code.size();
    return all;
}

// The innermost scope around `at`, or -1 at file scope.
int innermost(const std::vector<Scope> &scopes, qsizetype at)
{
    int found = -1;
    for (int i = 0; i < int(scopes.size()) && scopes[i].open < at; ++i)
        if (at < scopes[i].close)
            found = i;
    return found;
}

// What the declarations of the rules' names in the code and the project's
// headers it includes hide from a call of the same name.
struct Declared
{
    QSet<QString> free;                    // at namespace scope: the project's own
    QHash<QString, QSet<QString>> members; // class: the names it declares
    QHash<QString, QSet<QString>> bases;   // class: the classes it derives from
    struct Local
    {
        QString name;
        qsizetype from, to;
    };
    std::vector<Local> locals; // the checked file's variables and parameters, where they live
};

// Any name of the rules' functions, where a declaration of it may stand.
const QRegularExpression &callNames(const std::vector<Rule> &all)
{
    static const QRegularExpression names = [&] {
        QStringList each;
        for (const Rule &rule : all)
            if (rule.kind == Call)
                each << rule.names;
        return QRegularExpression(QStringLiteral(R"((?<![\w.>:~])\b(%1)\b)").arg(each.join(u'|')));
    }();
    return names;
}

// Whether a parenthesis of the text is left open.
bool openParentheses(QStringView text)
{
    return text.count(u'(') > text.count(u')');
}

// Every declaration (or definition) of a name of `names` in the code, filed by
// where it stands; locals are kept only for the checked file itself.
void declarations(const QRegularExpression &names, const QString &code,
                  const std::vector<Scope> &scopes, bool checked, Declared &into)
{
    static const QRegularExpression alias(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*([^;]+);)"));
    for (const Scope &s : scopes)
        if (s.kind == Scope::Class)
            for (const QString &base : s.bases)
                into.bases[s.classes.first()].insert(base);
    // Another name of a class ("using Fixture = Base;") has its members.
    for (auto it = alias.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        into.bases[m.captured(1)].insert(lastWord(m.captured(2)));
    }
    for (auto it = names.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype at = m.capturedStart(1);
        if (!declaredAt(code, at))
            continue;
        const QString name = m.captured(1);
        const auto parameterOf = std::find_if(scopes.begin(), scopes.end(), [&](const Scope &s) {
            return s.kind == Scope::Function && s.head <= at && at < s.open
                   && openParentheses(QStringView(code).mid(s.head, at - s.head));
        });
        const int scope = innermost(scopes, at);
        if (parameterOf != scopes.end()) {
            if (checked)
                into.locals.push_back({name, parameterOf->head, parameterOf->close});
            continue;
        }
        if (scope >= 0 && scopes[scope].kind != Scope::Namespace
            && scopes[scope].kind != Scope::Class) {
            // A variable of a function, or of a lambda or initializer outside one.
            int outer = scope;
            while (scopes[outer].kind != Scope::Function && scopes[outer].parent >= 0
                   && scopes[scopes[outer].parent].kind != Scope::Namespace
                   && scopes[scopes[outer].parent].kind != Scope::Class)
                outer = scopes[outer].parent;
            if (checked)
                into.locals.push_back({name, scopes[outer].head, scopes[outer].close});
            continue;
        }
        const qsizetype from = scope < 0 ? 0 : scopes[scope].open + 1;
        if (openParentheses(QStringView(code).mid(from, at - from)))
            continue; // a parameter of a function declared without its body
        if (scope >= 0 && scopes[scope].kind == Scope::Class)
            into.members[scopes[scope].classes.first()].insert(name);
        else
            into.free.insert(name);
    }
}

// Whether an unqualified call of `name` at `at` is not the system's: the
// project's own function, a variable or parameter in scope there, or a member
// of the class (or a base of it) whose member function or body it stands in.
bool notTheSystems(const QString &name, qsizetype at, const std::vector<Scope> &scopes,
                   const Declared &declared)
{
    if (declared.free.contains(name))
        return true;
    for (const Declared::Local &l : declared.locals)
        if (l.name == name && l.from <= at && at <= l.to)
            return true;
    QStringList classes;
    for (int s = innermost(scopes, at); s >= 0; s = scopes[s].parent)
        if (scopes[s].kind == Scope::Class || scopes[s].kind == Scope::Function)
            classes << scopes[s].classes;
    QSet<QString> seen;
    while (!classes.isEmpty()) {
        const QString c = classes.takeFirst();
        if (seen.contains(c))
            continue;
        seen.insert(c);
        if (declared.members.value(c).contains(name))
            return true;
        classes << declared.bases.value(c).values();
    }
    return false;
}

// Every name of the rule the code uses, each at its first use; an unqualified
// call is the system's unless `notTheSystems` says otherwise.
std::vector<Use> uses(const Rule &rule, const QString &code, const std::vector<Scope> &scopes,
                      const Declared &declared)
{
    std::vector<Use> found;
    QSet<QString> seen;
    for (auto it = rule.use.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString qualifier = m.captured(1);
        const QString name = m.captured(2);
        const qsizetype at = m.capturedStart(2);
        if (seen.contains(name))
            continue;
        if (qualifier == QStringLiteral("std::") && !inStd.contains(name))
            continue;
        if (rule.kind == Call && qualifier.isEmpty()
            && (declaredAt(code, at)
                || (!noArguments.contains(name) && noArgumentsAt(code, m.capturedEnd() - 1))
                || notTheSystems(name, at, scopes, declared)))
            continue;
        seen.insert(name);
        found.push_back({rule.kind == Struct ? QStringLiteral("struct ") + name : name, at});
    }
    return found;
}

struct Finding
{
    QString file;
    int line;
    QString name;
};

std::vector<Finding> check(const QString &path, const QStringList &roots,
                           const std::vector<Rule> &all, QTextStream &out)
{
    const QString text = readAll(path);
    QSet<QString> have = includes(text, systemInclude);
    for (const QString &local : includes(text, localInclude)) {
        const QString found = resolve(local, QFileInfo(path), roots);
        if (!found.isEmpty())
            have.unite(includes(readAll(found), systemInclude));
    }
    const QString code = codeOnly(text);
    const std::vector<Scope> scopes = scopesOf(code);
    Declared declared;
    declarations(callNames(all), code, scopes, true, declared);
    QSet<QString> read{QFileInfo(path).absoluteFilePath()};
    QStringList pending{path};
    while (!pending.isEmpty()) {
        const QString file = pending.takeFirst();
        const QString fileText = file == path ? text : readAll(file);
        if (file != path) {
            const QString header = codeOnly(fileText);
            declarations(callNames(all), header, scopesOf(header), false, declared);
        }
        for (const QString &local : includes(fileText, localInclude)) {
            const QString found = resolve(local, QFileInfo(file), roots);
            if (!found.isEmpty() && !read.contains(QFileInfo(found).absoluteFilePath())) {
                read.insert(QFileInfo(found).absoluteFilePath());
                pending << found;
            }
        }
    }
    std::vector<Finding> findings;
    for (const Rule &rule : all) {
        const bool included = std::any_of(rule.headers.begin(), rule.headers.end(),
                                          [&](const QString &h) { return have.contains(h); });
        if (included)
            continue;
        for (const Use &use : uses(rule, code, scopes, declared)) {
            const int line = int(code.left(use.at).count(u'\n')) + 1;
            out << path << ':' << line << ": uses " << use.name << " without including <"
                << rule.headers.join(QStringLiteral("> or <")) << ">\n";
            findings.push_back({path, line, use.name});
        }
    }
    return findings;
}

// The checker's own test: every line of the files that ends in a comment
// "// falta: <name>, <name>..." must be found, nothing else may be, and every name of
// every rule must be tried by such a line.
int checkFixture(const QStringList &files, const std::vector<Finding> &findings,
                 const std::vector<Rule> &all, QTextStream &out)
{
    static const QRegularExpression expected(QStringLiteral(R"(//\s*falta:\s*(.+?)\s*$)"));
    QSet<QString> wanted;
    QSet<QString> tried;
    for (const QString &f : files) {
        const QStringList lines = readAll(f).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = expected.match(lines[i]);
            if (!m.hasMatch())
                continue;
            for (const QString &n : m.captured(1).split(u',')) {
                wanted.insert(f + u':' + QString::number(i + 1) + u' ' + n.trimmed());
                tried.insert(n.trimmed());
            }
        }
    }
    QSet<QString> got;
    for (const Finding &f : findings)
        got.insert(f.file + u':' + QString::number(f.line) + u' ' + f.name);
    int wrong = 0;
    for (const QString &w : wanted - got) {
        out << "not found: " << w << '\n';
        ++wrong;
    }
    for (const QString &g : got - wanted) {
        out << "found where it should not be: " << g << '\n';
        ++wrong;
    }
    for (const Rule &rule : all)
        for (const QString &n : rule.names) {
            const QString name = rule.kind == Struct ? QStringLiteral("struct ") + n : n;
            if (!tried.contains(name)) {
                out << "no line of the fixture tries " << name << '\n';
                ++wrong;
            }
        }
    out << (wrong == 0 ? "the checker finds what each fixture line expects\n"
                       : "the checker is not what its fixture expects\n");
    return wrong == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: qv_check_includes <folder or file>...\n";
        return 2;
    }
    // --fixture <folder>: the checker's own test against its fixture.
    const bool fixture = QString::fromLocal8Bit(argv[1]) == QStringLiteral("--fixture");
    QStringList roots;
    for (int i = fixture ? 2 : 1; i < argc; ++i)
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
            if (fixture
                || !QDir(QFileInfo(root).absoluteFilePath())
                        .relativeFilePath(QFileInfo(f).absoluteFilePath())
                        .split(u'/')
                        .contains(QStringLiteral("data")))
                files << f;
        }
    }
    files.sort();
    std::vector<Finding> findings;
    for (const QString &f : files)
        for (Finding &found : check(f, roots, all, out))
            findings.push_back(std::move(found));
    out << files.size() << " files read, " << findings.size() << " headers missing\n";
    if (fixture)
        return checkFixture(files, findings, all, out);
    return findings.empty() ? 0 : 1;
}
