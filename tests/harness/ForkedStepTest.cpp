#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a step may end, and what the test must be told of it: never a
// returned code when it did not return.
struct StepEnd
{
    const char *name;
    std::function<int(QString *)> step;
    bool failed, killed;
    const char *says; // part of the text
};

const StepEnd StepEnds[] = {
    {"Throws", [](QString *) -> int { throw std::runtime_error("o passo quebrou"); }, true, false,
     "o passo lançou uma exceção: o passo quebrou"},
    {"FailsACheck",
     [](QString *) {
         ADD_FAILURE() << "verificação do passo";
         return 0;
     },
     true, false, "verificação do passo"},
    {"ExitsWithZero",
     [](QString *) {
         ::_exit(0);
         return 0;
     },
     true, false, "sem responder"},
    {"Aborts",
     [](QString *) {
         std::abort();
         return 0;
     },
     false, true, "sinal 6"},
    {"IsKilled",
     [](QString *) {
         ::raise(SIGKILL);
         return 0;
     },
     false, true, "sinal 9"},
};

class ForkedStepEnd : public ::testing::TestWithParam<StepEnd>
{
};

// The copy of the program folder the steps read is made once for the test
// program, by its first step, in the temporary folder of its own: made by a
// step that does nothing else.
void makeTheProgramCopy()
{
    qvtest::ForkedStep first([](QString *) { return 0; }, true);
    first.release();
    ASSERT_EQ(first.answer().code, 0);
}

// A step that throws, fails a check or ends its process itself, as another
// user where this one may start one: its answer says so, never a code it
// returned, and its process ends there. It never unwinds through the test's
// frames, whose folder (emptied by its destructor) stays as it was, nor goes
// on to run the program's further tests beside the parent.
TEST_P(ForkedStepEnd, IsToldAsItHappenedAndNeverRunsTheParentsTests)
{
    const StepEnd &k = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("ALVO.TXT"));
    ASSERT_TRUE(qvtest::writeBytes(kept, "do teste\n"));
    const pid_t parent = ::getpid();

    qvtest::ForkedStep step(k.step, qvtest::ForkedStep::canRunAsAnotherUser());
    step.release();
    const auto answer = step.answer();
    step.finish();

    // Had the step's process come back here, it would not be the parent.
    ASSERT_EQ(::getpid(), parent);
    EXPECT_EQ(answer.killed, k.killed) << answer.text.toStdString();
    EXPECT_EQ(answer.failed, k.failed) << answer.text.toStdString();
    EXPECT_FALSE(answer.timedOut);
    EXPECT_EQ(answer.code, -1);
    EXPECT_TRUE(answer.text.contains(QString::fromUtf8(k.says))) << answer.text.toStdString();
    EXPECT_EQ(qvtest::readBytes(kept), QByteArray("do teste\n"));
}

INSTANTIATE_TEST_SUITE_P(Ends, ForkedStepEnd, ::testing::ValuesIn(StepEnds),
                         [](const auto &info) { return std::string(info.param.name); });

// A step that returns is told by what it returned and wrote, 0 included.
TEST(ForkedStep, AStepThatReturnsAnswersItsCodeAndText)
{
    for (const int code : {0, 3, -2}) {
        SCOPED_TRACE(code);
        qvtest::ForkedStep step(
            [code](QString *text) {
                *text = QStringLiteral("texto\ncom linhas");
                return code;
            },
            qvtest::ForkedStep::canRunAsAnotherUser());
        step.release();
        const auto answer = step.answer();
        step.finish();
        EXPECT_FALSE(answer.failed || answer.killed || answer.timedOut);
        EXPECT_EQ(answer.code, code);
        EXPECT_EQ(answer.text, QStringLiteral("texto\ncom linhas"));
    }
}

// A step, as another user, never outlives the test's process: when the
// process that started it ends, so does the step, however long it meant to
// run.
TEST(ForkedStep, AStepEndsWithTheProcessThatStartedIt)
{
    QV_REQUIRE_ANOTHER_USER();
    // The copy of the program folder is this process's, made before the
    // process below forks (it would otherwise make one of its own).
    ASSERT_NO_FATAL_FAILURE(makeTheProgramCopy());
    // The step's own temporary folder is made in here, removed by the test.
    const QString temp = qvtest::makePrivateFolder(QDir::tempPath(), QStringLiteral("qv-passo-"));
    ASSERT_FALSE(temp.isEmpty());
    int told[2], running[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(running), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        // A test process that starts a step and ends once it runs.
        ::close(told[0]);
        qputenv("TMPDIR", QFile::encodeName(temp));
        auto *step = new qvtest::ForkedStep(
            [out = told[1], up = running[1]](QString *) {
                const pid_t self = ::getpid();
                (void)!::write(out, &self, sizeof self);
                (void)!::write(up, "x", 1);
                for (;;)
                    ::pause();
                return 0;
            },
            true);
        ::close(running[1]);
        step->release();
        struct pollfd up
        {
            running[0], POLLIN, 0
        };
        char c;
        ::_exit(::poll(&up, 1, qvtest::kEventWaitMs) == 1 && ::read(running[0], &c, 1) == 1 ? 0
                                                                                            : 1);
    }
    ::close(running[0]);
    ::close(running[1]);
    ::close(told[1]);
    pid_t stepPid = -1;
    struct pollfd p
    {
        told[0], POLLIN, 0
    };
    ASSERT_EQ(::poll(&p, 1, qvtest::kEventWaitMs), 1);
    ASSERT_EQ(::read(told[0], &stepPid, sizeof stepPid), ssize_t(sizeof stepPid));
    ::close(told[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    EXPECT_EQ(status, 0);
    // Its end, whoever reaps it.
    const int watch = int(::syscall(SYS_pidfd_open, stepPid, 0));
    if (watch >= 0) {
        struct pollfd end
        {
            watch, POLLIN, 0
        };
        EXPECT_EQ(::poll(&end, 1, qvtest::kEventWaitMs), 1) << "the step outlived its test";
        ::close(watch);
    } else {
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_TRUE(qvtest::removeOwnFolder(temp));
}

// The folder a step as another user finds as its temporary one is its own,
// even where the test's temporary folder is one only this user may write
// in; and the copy of the program folder it finds only that user may read.
TEST(ForkedStep, AStepAsAnotherUserHasATemporaryFolderOfItsOwn)
{
    QV_REQUIRE_ANOTHER_USER();
    // Made here first, so the folder below holds only the step's.
    ASSERT_NO_FATAL_FAILURE(makeTheProgramCopy());
    const QByteArray previous = qgetenv("TMPDIR");
    const QString closed = qvtest::makePrivateFolder(QDir::tempPath(), QStringLiteral("qv-tmp-"));
    ASSERT_FALSE(closed.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0);
    qputenv("TMPDIR", QFile::encodeName(closed));
    QString made;
    qvtest::ForkedStep step(
        [](QString *text) {
            QTemporaryDir dir;
            *text = dir.path();
            struct stat st;
            const QByteArray programs = QFile::encodeName(qvtest::appDir());
            if (!dir.isValid() || ::stat(programs.constData(), &st) != 0)
                return 1;
            // Neither the copy nor its files for every user.
            if (st.st_mode & S_IRWXO)
                return 2;
            for (const QString &f : QDir(qvtest::appDir()).entryList(QDir::Files))
                if (::stat(QFile::encodeName(qvtest::appDir() + f).constData(), &st) != 0
                    || (st.st_mode & (S_IRWXO | S_IWGRP)))
                    return 3;
            return qvtest::readBytes(qvtest::appDir() + QStringLiteral("Matrix.mdb")).isEmpty() ? 4
                                                                                                : 0;
        },
        true);
    step.release();
    const auto answer = step.answer();
    step.finish();
    qputenv("TMPDIR", previous);
    EXPECT_EQ(answer.code, 0) << answer.text.toStdString();
    EXPECT_TRUE(answer.text.startsWith(closed + u'/')) << answer.text.toStdString();
    // Gone with the step.
    EXPECT_EQ(qvtest::otherEntries(closed, {}), QStringList());
    EXPECT_TRUE(qvtest::removeOwnFolder(closed));
}

} // namespace

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The ways a step's process may be kept from answering or from ending, and
// how the test's waits must come out of each: a program the step started
// holds none of its pipes (its answer is read as soon as it returns), and a
// process that never answers or never ends is ended at the bound, told as
// such.
struct Hold
{
    const char *name;
    // The step; `held` is the read end of a pipe the test keeps open while
    // whatever the step leaves should live.
    std::function<int(QString *, int held)> step;
    // After the answer: a process forked from the test meanwhile holds the
    // test's end of the step's pipes (as a second station may), so that the
    // step never sees the test let it go.
    bool holdTheEnd;
    bool timedOut;
};

// Starts a program that reads the pipe `held` to its end: it lives until the
// test lets it go.
int startReader(int held)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(held, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl("/bin/cat", "cat", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return pid > 0 ? 0 : 1;
}

const Hold Holds[] = {
    {"AProgramItStartedOutlivesIt",
     [](QString *text, int held) {
         *text = q("respondeu");
         return startReader(held) == 0 ? 7 : -1;
     },
     false, false},
    {"ItNeverAnswers",
     [](QString *, int held) {
         char c;
         while (::read(held, &c, 1) > 0) {
         }
         return 7;
     },
     false, true},
    {"ItsEndIsHeldByAnotherProcess", [](QString *, int) { return 7; }, true, false},
};

class ForkedStepHeld : public ::testing::TestWithParam<Hold>
{
};

void PrintTo(const Hold &hold, std::ostream *out)
{
    *out << hold.name;
}

// Runs `waits` in a process of its own that an alarm ends after `seconds`:
// what it said, or nothing when the alarm ended it (a wait under test that
// has no bound), so that such a wait fails the test rather than holding it.
std::optional<QByteArray> withinAlarm(unsigned seconds, const std::function<QByteArray()> &waits)
{
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0)
        return QByteArray("sem pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        std::signal(SIGALRM, SIG_DFL);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
        ::alarm(seconds);
        const QByteArray words = waits();
        (void)!::write(said[1], words.constData(), size_t(words.size()));
        ::_exit(0);
    }
    ::close(said[1]);
    int status = 0;
    const bool ended = child > 0 && ::waitpid(child, &status, 0) == child;
    // What a process it left behind may still hold open is not waited for.
    QByteArray words;
    ::fcntl(said[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
        words.append(buffer, n);
    ::close(said[0]);
    if (ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return std::nullopt;
    return ended ? words : QByteArray("sem processo");
}

TEST_P(ForkedStepHeld, AnswersAsItDidAndEndsWithinTheBound)
{
    const Hold &hold = GetParam();
    // A bound far below the suite's: the waits under test are the bound.
    constexpr int Bound = 3000;
    // The waits run in a process that an alarm ends far past the bound: one
    // without a bound fails the test, saying so, rather than holding it.
    constexpr unsigned Alarm = 60;
    const std::optional<QByteArray> told = withinAlarm(Alarm, [&] {
        int held[2];
        if (::pipe2(held, O_CLOEXEC) != 0)
            return QByteArray("sem pipe");
        pid_t holder = -1;
        qvtest::ForkedStep::Answer answer;
        {
            qvtest::ForkedStep step([&](QString *text) { return hold.step(text, held[0]); });
            step.setBound(Bound);
            step.release();
            answer = step.answer();
            if (hold.holdTheEnd) {
                holder = ::fork();
                if (holder == 0) {
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                    ::close(held[1]);
                    char c;
                    while (::read(held[0], &c, 1) > 0) {
                    }
                    ::_exit(0);
                }
            }
            step.finish();
        }
        ::close(held[1]);
        ::close(held[0]);
        if (hold.holdTheEnd && (holder <= 0 || ::waitpid(holder, nullptr, 0) != holder))
            return QByteArray("sem o processo que segura o fim");
        return QByteArray::number(answer.timedOut) + ' ' + QByteArray::number(answer.failed) + ' '
               + QByteArray::number(answer.code) + '\n' + answer.text.toUtf8();
    });
    ASSERT_TRUE(told) << "answer() or finish() never came back within " << Alarm
                      << " s, with a bound of " << Bound << " ms";
    const qsizetype line = told->indexOf('\n');
    const QList<QByteArray> head = told->left(line).split(' ');
    ASSERT_TRUE(line > 0 && head.size() == 3) << told->toStdString();
    const bool timedOut = head[0] == "1", failed = head[1] == "1";
    const std::string text = told->mid(line + 1).toStdString();
    EXPECT_EQ(timedOut, hold.timedOut) << text;
    if (!hold.timedOut) {
        EXPECT_EQ(head[2].toInt(), 7) << text;
        EXPECT_FALSE(failed) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(When, ForkedStepHeld, ::testing::ValuesIn(Holds),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
