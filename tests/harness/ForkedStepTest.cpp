#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

// A step that throws, as another user where this one may start one: its
// answer says so, and its process ends there. It never unwinds through the
// test's frames, whose folder (emptied by its destructor) stays as it was,
// nor goes on to run the program's further tests beside the parent.
TEST(ForkedStep, AStepThatThrowsAnswersSoAndEndsInItsOwnProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("ALVO.TXT"));
    ASSERT_TRUE(qvtest::writeBytes(kept, "do teste\n"));
    const pid_t parent = ::getpid();

    qvtest::ForkedStep step([](QString *) -> int { throw std::runtime_error("o passo quebrou"); },
                            qvtest::ForkedStep::canRunAsAnotherUser());
    step.release();
    const auto answer = step.answer();
    step.finish();

    // Had the step's process come back here, it would not be the parent.
    ASSERT_EQ(::getpid(), parent);
    EXPECT_FALSE(answer.killed);
    EXPECT_TRUE(answer.failed);
    EXPECT_EQ(answer.text, QStringLiteral("o passo lançou uma exceção: o passo quebrou"));
    EXPECT_EQ(qvtest::readBytes(kept), QByteArray("do teste\n"));
}
