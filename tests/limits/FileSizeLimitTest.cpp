// A write past the file-size limit (ulimit -f) is refused and told like a
// full disk, and the program goes on: each case runs in a process of its own
// that starts as the program starts, with the system's default for the
// limit's signal (which ends the process) until the program's start-up
// changes it.

#include "bank/BankRuns.h"
#include "bank/Remittance.h"
#include "billing/ReceiptFilter.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/report/Painter.h"
#include "platform/report/PdfFile.h"
#include "shell/ModGeral.h"
#include "support/Paginas.h"
#include "support/Remessa.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using qvtest::readBytes;
using qvtest::writeBytes;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Files a failed write may not leave behind.
QStringList leftovers(const QString &folder, const QStringList &kept)
{
    QStringList left;
    for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!kept.contains(f))
            left << f;
    return left;
}

qvtest::ForkedStep::Answer underLimit(rlim_t limit, const std::function<int(QString *)> &step)
{
    return qvtest::underFileSizeLimit(limit, step);
}

} // namespace

// "Salvar como PDF" (and a print into a file) past the limit: told as a
// file too large, the file already under the name kept, no partial file.
TEST(FileSizeLimit, APdfPastTheLimitIsToldAndKeepsTheFileThere)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("Relação de Aptos.pdf"));
    ASSERT_TRUE(writeBytes(target, "o de antes"));
    const auto answer = underLimit(64 * 1024, [&](QString *text) {
        return report::writePdf(qvtest::numberedPages(60, 40), target, text) ? 1 : 0;
    });
    ASSERT_FALSE(answer.killed) << "ended by the file-size limit";
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text.toStdString(),
              q("Não foi possível gravar o arquivo \"%1\": o arquivo é grande demais.")
                  .arg(QDir::toNativeSeparators(target))
                  .toStdString());
    EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
    EXPECT_EQ(leftovers(dir.path(), {q("Relação de Aptos.pdf")}), QStringList());
}

// A database write past the limit, through each way the program writes:
// told as a file too large (not as a disk error), nothing of it stored.
TEST(FileSizeLimit, ADatabaseWritePastTheLimitIsToldAndStoresNothing)
{
    qvtest::ProgramFolder folder;
    const QString cs = folder.makeCondominium(7);
    const QString file = db::dataSourceOf(cs);
    const qint64 size = QFileInfo(file).size();
    // Forty thousand units with full names: far more than the file holds now.
    const QString insert =
        q("INSERT INTO Aptos (codigo, nome) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
          "i + 1 FROM n WHERE i < 40000) SELECT printf('%06d', 100000 + i), printf('%.40c', "
          "'x') FROM n");
    enum Way { Raw, Qt, Prepared };
    for (const Way way : {Raw, Qt, Prepared}) {
        SCOPED_TRACE(int(way));
        const auto answer = underLimit(rlim_t(size), [&](QString *text) {
            try {
                db::Connection c(cs);
                if (way == Raw) {
                    c.execRaw(insert);
                } else if (way == Qt) {
                    c.exec(insert);
                } else {
                    db::Statement st(c, insert);
                    st.exec({});
                }
                return 1;
            } catch (const db::DbError &e) {
                *text = e.text() + u'|' + e.causeText() + u'|' + db::engineCause(e);
                return 0;
            }
        });
        ASSERT_FALSE(answer.killed) << "ended by the file-size limit";
        EXPECT_EQ(answer.code, 0);
        const QString told = q("Não foi possível gravar no banco de dados Con007.mdb: o arquivo é "
                               "grande demais");
        EXPECT_EQ(answer.text.toStdString(),
                  (told + u'|' + told + q("|o arquivo é grande demais")).toStdString());
        db::Connection c(cs);
        EXPECT_EQ(c.scalar(q("SELECT count(*) FROM Aptos")).toInt(), 0);
        EXPECT_EQ(qvtest::integrityCheck(file), q("ok"));
    }
}

// A rewrite of every row cut by the limit wherever it falls (in the journal,
// in the file itself once the journal is whole, at its very end): told as a
// file too large each time, though the engine's own clean-up after the
// failure leaves it no error number of the system's; nothing of it stored.
TEST(FileSizeLimit, ARewriteCutAnywhereByTheLimitIsToldAsTheLimit)
{
    qvtest::ProgramFolder folder;
    const QString cs = folder.makeCondominium(7);
    const QString file = db::dataSourceOf(cs);
    {
        db::Connection c(cs);
        c.execRaw(q("INSERT INTO Aptos (codigo, nome) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                    "SELECT i + 1 FROM n WHERE i < 20000) SELECT printf('%06d', 100000 + i), "
                    "printf('%.20c', 'x') FROM n"));
    }
    const qint64 size = QFileInfo(file).size();
    const QString update = q("UPDATE Aptos SET nome = printf('%.40c', 'y')");
    for (const qint64 limit : {size / 20, size * 4 / 5, size - 1})
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(limit);
            SCOPED_TRACE(raw);
            const auto answer = underLimit(rlim_t(limit), [&](QString *text) {
                try {
                    db::Connection c(cs);
                    if (raw)
                        c.execRaw(update);
                    else
                        c.exec(update);
                    return 1;
                } catch (const db::DbError &e) {
                    *text = e.text();
                    return 0;
                }
            });
            ASSERT_FALSE(answer.killed) << "ended by the file-size limit";
            EXPECT_EQ(answer.code, 0);
            EXPECT_EQ(answer.text.toStdString(), q("Não foi possível gravar no banco de dados "
                                                   "Con007.mdb: o arquivo é grande demais")
                                                     .toStdString());
            db::Connection c(cs);
            EXPECT_EQ(c.scalar(q("SELECT count(*) FROM Aptos WHERE nome LIKE 'y%'")).toInt(), 0);
            EXPECT_EQ(qvtest::integrityCheck(file), q("ok"));
        }
}

// The remittance run past the limit: told, no receipt marked, the remittance
// file already there kept, nothing of the run left beside it.
TEST(FileSizeLimit, ARemittancePastTheLimitIsToldAndMarksNothing)
{
    qvtest::ProgramFolder folder;
    Reinicia_Variaveis();
    gPath = folder.path();
    gConexao = folder.makeCondominium(7);
    gConexaoSistema = folder.systemConnection();
    gEmpat = 7;
    {
        db::Connection c(gConexao);
        c.execRaw(
            q("INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, numeropro, bairropro, "
              "ceppro, cidadepro, ufpro, inquilino) VALUES ('010101', 'José Conceição', '1', "
              "'123.456.789-01', 'Rua Dom Pedro II', '120', 'Jardim Botânico', '12345-678', "
              "'São Paulo', 'SP', '');"
              "INSERT INTO Recibos (codigo, codap, demis, dvencto, Tipcob, Tipbolbco, situacao, "
              "vtotal) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
              "400) SELECT printf('%06d', i), '010101', '2025-07-01', '2025-08-10', '1', '1', 'A', "
              "12345000 FROM n;"));
    }
    const QString path = folder.file(q("REMESSA.TXT"));
    ASSERT_TRUE(writeBytes(path, "remessa anterior\r\n"));
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    const RemittanceParams p = qvtest::itauParams();
    billing::ReceiptFilter filter;
    filter.onlyNotSentToBank = true;
    const bank::Selecao selection = bank::selectionOf(filter);

    // 400 records of 402 bytes: the file alone passes 128 KB.
    const auto answer = underLimit(128 * 1024, [&](QString *text) {
        db::Connection c(gConexao);
        const auto r = bank::runRemittance(c, p, false, selection.recibos, path, true);
        if (const auto *e = std::get_if<bank::RunError>(&r)) {
            *text = e->message;
            return 0;
        }
        return 1;
    });
    ASSERT_FALSE(answer.killed) << "ended by the file-size limit";
    EXPECT_EQ(answer.code, 0);
    EXPECT_TRUE(answer.text.contains(q("o arquivo é grande demais"))) << answer.text.toStdString();
    EXPECT_EQ(readBytes(path), QByteArray("remessa anterior\r\n"));
    db::Connection c(gConexao);
    EXPECT_EQ(c.scalar(q("SELECT count(*) FROM Recibos WHERE demisbco IS NOT NULL OR nrbco IS "
                         "NOT NULL"))
                  .toInt(),
              0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// The installer past the limit (its settings file is larger than the limit
// allows): it ends saying why it could not write, never killed by the limit
// and never keeping the part of the settings that fitted.
TEST(FileSizeLimit, TheInstallerPastTheLimitEndsInWords)
{
    // Where programs run whatever the temporary folder allows.
    const qvtest::RunnableFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(q("quintavela-instalar"));
    ASSERT_TRUE(QFile::copy(q(QV_INSTALLER), program));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("QV_EMPRESA"), q("Administradora Exemplo"));
    env.insert(q("QV_ADMIN_LOGIN"), q("admin"));
    env.insert(q("QV_ADMIN_SENHA"), q("segredo-teste1"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] { qvtest::limitFileSize(64); });
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the file-size limit";
    EXPECT_EQ(p.exitCode(), 1);
    const QString told = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(told.toStdString(), q("Não foi possível gravar o arquivo \"%1\": o arquivo é grande "
                                    "demais.\n")
                                      .arg(dir.filePath(q("Quintavela.cfg")))
                                      .toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{q("quintavela-instalar")});
}
