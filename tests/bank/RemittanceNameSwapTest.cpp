// The remittance run keeps the file under the name it replaces by reading it
// first. Another program swapping that name between a pipe and a plain file
// while it looks never makes it refuse without a cause, nor in words of its
// own: what stood there is told as every route that writes a file tells it.

#include "bank/RemittanceRecovery.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(RemittanceNameSwap, ARefusalUnderASwappedNameNamesItsCauseAsEveryRoute)
{
    const qvtest::ProgramFolder folder;
    db::Connection c(folder.makeCondominium(7));
    const QString path = folder.file(q("SANTR007.TXT"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray fifo = QFile::encodeName(folder.file(q("troca-canal")));
    const QByteArray plain = QFile::encodeName(folder.file(q("troca-arquivo")));
    ASSERT_TRUE(qvtest::writeBytes(path, "remessa anterior\r\n"));

    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // Puts a pipe, then a plain file, under the name, each in one rename,
    // until told to stop: the number of swaps.
    qvtest::ForkedStep swapper([&](QString *) {
        ::close(stop[1]);
        int swaps = 0;
        for (pollfd p{stop[0], POLLIN, 0}; ::poll(&p, 1, 0) == 0; ++swaps) {
            if (::mkfifo(fifo.constData(), 0600) != 0
                || std::rename(fifo.constData(), name.constData()) != 0)
                return -1;
            const int fd = qvtest::createNewFile(QFile::decodeName(plain));
            if (fd < 0 || ::write(fd, "outra\r\n", 7) != 7 || ::close(fd) != 0
                || std::rename(plain.constData(), name.constData()) != 0)
                return -1;
        }
        return swaps;
    });
    ::close(stop[0]);
    swapper.release();

    const QSet<QString> told = {
        db::cannotWrite(path, q("o nome não é um arquivo comum, e sim um canal de comunicação "
                                "(pipe)")),
        // Changed at every look: another program is at it.
        db::cannotWrite(path, q("o arquivo está em uso")),
    };
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        bank::RemittanceCommit commit(c);
        ASSERT_TRUE(commit.name(path, 10, QByteArray(64, 'a')));
        if (const std::optional<QString> refusal = commit.keepPrevious(path)) {
            ++refused;
            ASSERT_TRUE(told.contains(*refusal)) << refusal->toStdString();
        }
    }
    ::close(stop[1]);
    const qvtest::ForkedStep::Answer answer = swapper.answer();
    swapper.finish();
    EXPECT_GT(answer.code, 0) << "the name was never swapped";
    EXPECT_GT(refused, 0) << "no look met the pipe";
}
