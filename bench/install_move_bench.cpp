// The move of an earlier installation into the data folder (20,000 small
// files in 200 folders and 200 MB of databases), next to `cp -a` of the same
// folder followed by `sync`, on the same disk. Run as root (the earlier
// folder is root's alone, as the installer asks):
//
//   bench_install_move_bench --benchmark_repetitions=3
//
// QV_BENCH_DIR may name a folder on the disk to measure (default: TMPDIR).

#include "BenchSupport.h"
#include "shell/MudancaInstalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 200 folders × 100 files gives 20,000 small files.
constexpr int Pastas = 200;
constexpr int ArquivosPorPasta = 100;
// 4 databases × 50 MiB gives 200 MiB.
constexpr int Bancos = 4;
constexpr qint64 TamanhoBanco = qint64(50) * 1024 * 1024;

// O_EXCL makes the open fail when the file already exists, so nothing is ever overwritten. The
// loop writes until every byte is out and stops on a write that returns 0 or less. Empty bytes
// leave an empty file and return true.
bool escreve(const QString &path, const QByteArray &bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype feitos = 0; ok && feitos < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + feitos, size_t(bytes.size() - feitos));
        ok = n > 0;
        feitos += n;
    }
    ::close(fd);
    return ok;
}

// The earlier installation, made once.
class Anterior
{
public:
    // QTemporaryDir replaces the XXXXXX with a unique name, under QV_BENCH_DIR or else the
    // temporary folder.
    Anterior()
        : m_base(qEnvironmentVariableIsSet("QV_BENCH_DIR")
                     ? qEnvironmentVariable("QV_BENCH_DIR") + QStringLiteral("/mudanca-XXXXXX")
                     : QDir::tempPath() + QStringLiteral("/mudanca-XXXXXX"))
    {
        pasta = m_base.filePath(QStringLiteral("antiga"));
        // Mode 0700 leaves the folder to its owner alone. The run stops if either the base or the
        // folder cannot be made.
        if (!m_base.isValid() || ::mkdir(QFile::encodeName(pasta).constData(), 0700) != 0)
            qFatal("no folder for the earlier installation");
        QByteArray pequeno(8192, 'r');
        for (int p = 0; p < Pastas; ++p) {
            const QString sub =
                pasta + QStringLiteral("/remessas%1").arg(p, 3, 10, QLatin1Char('0'));
            QDir().mkdir(sub);
            for (int a = 0; a < ArquivosPorPasta; ++a) {
                // Sizes run from 512 to 8,191 bytes, which always fits the 8,192-byte buffer. For
                // example, p = 0 and a = 5 give 517 bytes.
                const QByteArray bytes = pequeno.left(512 + (p * ArquivosPorPasta + a) % 7680);
                if (!escreve(sub + QStringLiteral("/SANTR%1.TXT").arg(a, 3, 10, QLatin1Char('0')),
                             bytes))
                    qFatal("could not write the earlier installation");
            }
        }
        QByteArray banco(TamanhoBanco, Qt::Uninitialized);
        // Each byte is computed from its index, and all four databases get the same content.
        for (qsizetype i = 0; i < banco.size(); ++i)
            banco[i] = char(i * 2654435761u >> 24);
        for (int b = 1; b <= Bancos; ++b)
            if (!escreve(pasta + QStringLiteral("/Con%1.mdb").arg(b, 3, 10, QLatin1Char('0')),
                         banco))
                qFatal("could not write the earlier installation");
        ::sync();
    }
    // Targets sit beside "antiga" under the same base, so copy and move stay on the same disk.
    QString destino(const char *nome) const { return m_base.filePath(QString::fromLatin1(nome)); }
    QString pasta;

private:
    QTemporaryDir m_base;
};

// Built on first use and shared by both benchmarks. The base folder goes away when the static is
// destroyed at exit.
Anterior &anterior()
{
    static Anterior a;
    return a;
}

// The sync keeps the write-back of the removal out of the next timed part.
void remove(const QString &pasta)
{
    QDir(pasta).removeRecursively();
    ::sync();
}

void BM_CpASync(benchmark::State &state)
{
    const QString destino = anterior().destino("copia");
    const QByteArray comando = "cp -a " + QFile::encodeName(anterior().pasta) + " "
                               + QFile::encodeName(destino) + " && sync";
    // The target is removed before each run, untimed, because `cp -a` into an existing folder
    // would put the copy inside it.
    for (auto _ : state) {
        state.PauseTiming();
        remove(destino);
        state.ResumeTiming();
        if (std::system(comando.constData()) != 0)
            state.SkipWithError("cp -a failed");
    }
    remove(destino);
}
// Real time is used because the copy runs in a child process and waits on the disk.
BENCHMARK(BM_CpASync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Mudanca(benchmark::State &state)
{
    // Without root the benchmark is skipped before any iteration.
    if (::geteuid() != 0) {
        state.SkipWithError("only root moves an earlier installation");
        return;
    }
    const QString dados = anterior().destino("dados");
    for (auto _ : state) {
        state.PauseTiming();
        remove(dados);
        // A fresh data folder is set to 02770 (setgid, with owner and group rwx) before each move.
        QDir().mkdir(dados);
        ::chmod(QFile::encodeName(dados).constData(), 02770);
        state.ResumeTiming();
        // The program folder and the lock over it are made inside the timed part.
        const QString programa = anterior().destino("programa");
        QDir().mkdir(programa);
        const TravaInstalacao trava(programa);
        MudancaInstalacao m(anterior().pasta, dados, trava);
        // The move counts as failed when it gives a refusal or its copy is not complete.
        if (!m.recusa().isEmpty() || !m.copia().completa())
            state.SkipWithError("the move failed");
    }
    remove(dados);
}
BENCHMARK(BM_Mudanca)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::roda(argc, argv);
}
