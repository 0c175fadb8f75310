// A database write that meets a full disk or the file-size limit is told by
// its cause in the operator's words, naming the file, and leaves every row
// and file as it was: the disk is a small one of the test's own (a tmpfs),
// the limit is set in a process of its own.

#include "billing/EmissaoAutomatica.h"
#include "billing/IssueParameters.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "settlement/Baixa.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

const QString Cheio = q("Não foi possível gravar no banco de dados Con001.mdb: o disco está cheio");

// A condominium database on the small disk: 3000 units with their fees and
// one open receipt each, and the settings of an automatic issue over them.
QString montaCondominio(const qvtest::SmallDisk &disco)
{
    const QString arquivo = disco.file(q("Con001.mdb"));
    if (!QFile::copy(qvtest::appDir() + q("Matrix.mdb"), arquivo))
        return {};
    const QString cs = db::connectionString(disco.path(), q("Con001.mdb"), QString());
    db::Connection c(cs);
    c.execRaw(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1);"
                "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
                "('001', 'Taxa Condominial', 'H', 0, 1, 0);"
                "INSERT INTO Aptos (codigo, nome, tapto, situ, honor, diavcto, tipcob, nemis, "
                "demis, nrecibo) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                "WHERE i < 3000) SELECT printf('%06d', 100000 + i), printf('Condômino %d', i), "
                "'1', 'A', 3500000, '10', '1', '0', '2003-01-01', '000000' FROM n;"
                "INSERT INTO Recibos (codigo, codap, demis, dvencto, Tipcob, situacao, vtotal) "
                "SELECT codigo, codigo, '2024-01-01', '2024-01-10', '1', 'A', 3500000 "
                "FROM Aptos;"));
    billing::IssueParameters p = billing::readIssueParameters(c);
    p.fnemis = q("1");
    p.fdemis = QDate(2024, 2, 1);
    p.fmvcto = q("02/2024");
    p.fnreci = q("200000");
    p.fordem = q("N");
    p.fsempr = q("T");
    p.fhonor = true;
    p.fautom = true;
    p.fEvTc = q("1");
    p.fCpTc = q("Fev/2024  ");
    billing::writeIssueParameters(c, p);
    return cs;
}

// Everything the routes below write, as text.
QString estado(const QString &cs)
{
    db::Connection c(cs);
    QString s;
    for (const char *sql : {"SELECT * FROM Recibos ORDER BY codauto",
                            "SELECT codigo, nemis, demis, nrecibo FROM Aptos ORDER BY codigo",
                            "SELECT fnreci FROM Parametros"})
        for (const db::Row &r : c.query(q(sql)))
            for (int i = 0; i < r.size(); ++i)
                s += r.value(i).toString() + u'|';
    return s;
}

} // namespace

// A settlement and an automatic issue on a full disk, and with a little room
// left: the operator reads that the disk is full and which file, never the
// engine's words; every row stays as it was, the file is sound and no
// journal is left beside it.
TEST(DiscoCheio, ADatabaseWriteOnAFullDiskIsToldInWordsAndChangesNoRow)
{
    using Rota = std::function<QString(db::Connection &)>; // what the operator read
    const Rota baixa = [](db::Connection &c) {
        const db::Row lido = *c.first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q("100007")});
        try {
            settlement::baixaRecibo(c, lido, QDate(2024, 2, 9), q("BRUNA"));
        } catch (const db::DbError &e) {
            return e.text();
        }
        return q("(gravado)");
    };
    const Rota emissao = [](db::Connection &c) {
        ui::ScriptedResponder r({ui::Answer::Yes, ui::Answer::Ok, ui::Answer::Ok});
        billing::Emissao_Automatica(c);
        return r.texts().join(u'\n');
    };
    const struct
    {
        const char *nome;
        Rota rota;
        qint64 livres; // bytes left free on the disk
    } casos[] = {
        {"baixa, disco cheio", baixa, 0},
        {"emissão automática, disco cheio", emissao, 0},
        {"emissão automática, 8 KB livres", emissao, 8 * 1024},
        {"emissão automática, 400 KB livres", emissao, 400 * 1024},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        qvtest::SmallDisk disco;
        if (!disco.mounted())
            GTEST_SKIP() << disco.why().toStdString();
        const QString cs = montaCondominio(disco);
        ASSERT_FALSE(cs.isEmpty());
        const QString antes = estado(cs);
        QString lido;
        {
            db::Connection c(cs);
            disco.fill(caso.livres);
            lido = caso.rota(c);
            disco.empty();
        }
        EXPECT_TRUE(lido.contains(Cheio)) << lido.toStdString();
        EXPECT_FALSE(lido.contains(q("full"))) << lido.toStdString();
        EXPECT_EQ(estado(cs), antes);
        EXPECT_EQ(qvtest::integrityCheck(disco.file(q("Con001.mdb"))), q("ok"));
        EXPECT_FALSE(QFileInfo::exists(disco.file(q("Con001.mdb-journal"))));
    }
}

// A condominium's new database on a full disk or past the file-size limit:
// the cause in words with the file's name, and neither the file nor its
// temporary copy left behind.
TEST(DiscoCheio, ANewCondominiumDatabaseThatDoesNotFitIsToldAndLeavesNoFile)
{
    const qint64 modelo = QFileInfo(qvtest::appDir() + q("Matrix.mdb")).size();
    const struct
    {
        const char *nome;
        qint64 livres; // bytes left free on a small disk (-1: a plain folder)
        qint64 limite; // the file-size limit (0: none)
        const char *causa;
    } casos[] = {
        {"limite de 8 KB", -1, 8 * 1024, "o arquivo é grande demais"},
        {"limite logo abaixo do modelo", -1, modelo - 1, "o arquivo é grande demais"},
        {"disco cheio", 0, 0, "o disco está cheio"},
        {"8 KB livres", 8 * 1024, 0, "o disco está cheio"},
        {"metade do modelo livre", modelo / 2, 0, "o disco está cheio"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        qvtest::SmallDisk disco;
        qvtest::ProgramFolder pasta;
        if (caso.livres >= 0 && !disco.mounted())
            GTEST_SKIP() << disco.why().toStdString();
        const QString folder = caso.livres >= 0 ? disco.path() : pasta.path();
        ASSERT_TRUE(caso.livres < 0
                    || QFile::copy(qvtest::appDir() + q("Matrix.mdb"), folder + q("Matrix.mdb")));
        Reinicia_Variaveis();
        gPath = folder;
        const auto cria = [](QString *texto) { return Cria_Banco_Condominio(7, texto) ? 1 : 0; };
        qvtest::ForkedStep::Answer resposta;
        if (caso.limite > 0) {
            resposta = qvtest::underFileSizeLimit(caso.limite, cria);
        } else {
            disco.fill(caso.livres);
            resposta.code = cria(&resposta.text);
            disco.empty();
        }
        ASSERT_FALSE(resposta.killed) << "ended by the file-size limit";
        EXPECT_EQ(resposta.code, 0);
        EXPECT_EQ(resposta.text.toStdString(),
                  q("Não foi possível criar o banco de dados do condomínio 7 (Con007.mdb): %1.")
                      .arg(q(caso.causa))
                      .toStdString());
        for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.startsWith(q("Con007"))) << f.toStdString();
    }
}
