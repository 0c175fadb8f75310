#include "lists/Migracao.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "shell/ModGeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace migracao {

const char *const ArquivoTrava = "Ajuste.trava";

const TabelaSistema TabelasSistema[4] = {
    {"Eventos", 10}, {"Clientes", 30}, {"Plano", 40}, {"Usuarios", 50}};

const char *const TabelasCondominio[33] = {
    "Aptos",      "Conarec",   "Contas",     "Eventos",    "Eventtot", "Grupos",  "Mobra",
    "Moradores",  "Mov00",     "Mov01",      "Mov02",      "Mov03",    "Mov04",   "Mov05",
    "Mov06",      "Mov07",     "Mov08",      "MovEnt",     "MovRazao", "MovSai",  "Padrao",
    "Parametros", "Pjuridica", "Plano",      "RBalancete", "RBalREc",  "Recibos", "RPcontas",
    "Saldini",    "TpAp",      "Tpveiculos", "Usuarios",   "Veiculos"};

namespace {

const QString Sistema = QStringLiteral("Con000.mdb");
const QString NovoSistema = QStringLiteral("Razozoz.mdb");
const QString TrabalhoSistema = QStringLiteral("AjRazozoz.mdb");
const QString BackupSistema = QStringLiteral("Seg1207.bak");
const QString Modelo = QStringLiteral("Matrix.mdb");

QString nomeCurto(const QString &arquivo)
{
    return QFileInfo(arquivo).fileName();
}

// A database file and its rollback journal go together. *sistema, when
// given, takes the system's error number of a failure.
bool removeBanco(const QString &arquivo, QString *erro, int *sistema = nullptr)
{
    QString motivo;
    if (db::removeDatabaseFile(arquivo, &motivo, sistema))
        return true;
    *erro = QStringLiteral("Não foi possível remover %1: %2.").arg(nomeCurto(arquivo), motivo);
    return false;
}

// Renames over the destination in one step (the destination never goes
// missing). A file with a journal beside it is in the middle of a write and
// is not moved; a journal left under the destination's name would be rolled
// into the new file, so it must not be there either.
bool renomeiaBanco(const QString &de, const QString &para, QString *erro, int *sistema = nullptr)
{
    for (const QString &j : {db::journalOf(de), db::journalOf(para)}) {
        if (QFile::exists(j)) {
            *erro = QStringLiteral("O banco de dados %1 está em uso ou não foi "
                                   "fechado corretamente (existe %2).")
                        .arg(nomeCurto(j.chopped(8)), nomeCurto(j));
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(de).toStdString()),
                            std::filesystem::path(QFile::encodeName(para).toStdString()), ec);
    if (ec) {
        *erro = QStringLiteral("Não foi possível renomear %1 para %2: %3.")
                    .arg(nomeCurto(de), nomeCurto(para), db::systemCause(ec.value()));
        if (sistema)
            *sistema = ec.value();
        return false;
    }
    return true;
}

// Makes what was written under this name (a file, or the names in a folder)
// reach the disk before a later step counts on it.
bool sincroniza(const QString &caminho, QString *erro, int *sistema = nullptr)
{
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fsync(fd) == 0) {
        ::close(fd);
        return true;
    }
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    const QString nome =
        caminho.endsWith(u'/') ? QStringLiteral("a pasta do sistema") : nomeCurto(caminho);
    *erro =
        QStringLiteral("Não foi possível gravar %1 no disco: %2.").arg(nome, db::systemCause(e));
    if (sistema)
        *sistema = e;
    return false;
}

// Something else than the very file open as fd stands under the name (a
// name left empty is the later steps' to find, as a copy gone).
bool outroSob(const QString &nome, int fd)
{
    struct stat visto;
    if (::lstat(QFile::encodeName(nome).constData(), &visto) != 0)
        return errno != ENOENT;
    return !db::leadsTo(nome, fd);
}

QString copiaTrocada(const QString &para)
{
    return QStringLiteral("A cópia %1 não foi feita: outro programa trocou o arquivo enquanto "
                          "ele era gravado, e o nome não leva à cópia que este ajuste fez.")
        .arg(nomeCurto(para));
}

QString copiaAlterada(const QString &para)
{
    return QStringLiteral("A cópia %1 não foi feita: outro programa escreveu no arquivo depois "
                          "que este ajuste o gravou, e ele não guarda mais o que foi copiado.")
        .arg(nomeCurto(para));
}

QString aspas(const QString &identificador)
{
    QString s = identificador;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

// The old file is read through a read-only attachment: the copy's write
// transaction then holds one file, so the engine never writes a super-journal
// beside the work copy, and the old file cannot change. A journal an
// interrupted write left on it was rolled back when the file was checked.
QString uriDe(const QString &arquivo)
{
    QString caminho = QFileInfo(arquivo).absoluteFilePath();
    caminho.replace(u'%', QLatin1String("%25"))
        .replace(u'?', QLatin1String("%3f"))
        .replace(u'#', QLatin1String("%23"));
    return QStringLiteral("file:") + caminho + QStringLiteral("?mode=ro");
}

// The table's real name in a schema ("main" or "velho"), compared without
// regard to case; empty when there is none.
QString nomeReal(db::Connection &c, const QString &schema, const QString &tabela)
{
    return c
        .scalar(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND "
                               "name = ? COLLATE NOCASE")
                    .arg(schema),
                {tabela})
        .toString();
}

QStringList colunas(db::Connection &c, const QString &schema, const QString &tabela)
{
    QStringList nomes;
    for (const db::Row &r :
         c.query(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, aspas(tabela))))
        nomes << r.text(QStringLiteral("name"));
    return nomes;
}

// The engine's failure while the old file is read through the work copy: the
// connection is the work copy's, but a file in use is the old one, and a full
// disk or a write that failed is the work copy's.
QString textoDoMotor(const db::DbError &e, const QString &arquivo)
{
    if (e.inUse())
        return QStringLiteral("o banco de dados %1 está em uso por outra estação").arg(arquivo);
    return db::engineCause(e);
}

// A row refused by one of the new file's rules (not a failure of the file).
bool recusadaPelaRegra(const db::DbError &e)
{
    return e.engineCode() == SQLITE_CONSTRAINT || e.engineCode() == SQLITE_MISMATCH;
}

qint64 contagem(db::Connection &c, const QString &schema, const QString &tabela)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, aspas(tabela)))
        .toLongLong();
}

// The columns the office knows a row of the new table by: its unique key
// other than codauto, else its code.
QStringList chaveDe(db::Connection &c, const QString &tabela, const QStringList &novas)
{
    for (const db::Row &i :
         c.query(QStringLiteral("PRAGMA main.index_list(%1)").arg(aspas(tabela)))) {
        if (!i.integer(QStringLiteral("unique")))
            continue;
        QStringList cols;
        for (const db::Row &k : c.query(QStringLiteral("PRAGMA main.index_info(%1)")
                                            .arg(aspas(i.text(QStringLiteral("name"))))))
            cols << k.text(QStringLiteral("name"));
        if (!cols.isEmpty() && !cols.contains(QStringLiteral("codauto"), Qt::CaseInsensitive))
            return cols;
    }
    for (const QString &col : novas)
        if (col.compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0)
            return {col};
    return {};
}

QString valorMostrado(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("(em branco)");
    return v.toString();
}

// "codigo 000101, codauto 15"; a table with neither is named by the row's
// place in the old table.
QString descreveLinha(const db::Row &linha, const QStringList &chave, qint64 posicao)
{
    QStringList partes;
    for (const QString &col : chave)
        if (linha.has(col))
            partes << col + u' ' + valorMostrado(linha.value(col));
    if (linha.has(QStringLiteral("codauto")))
        partes << QStringLiteral("codauto ")
                      + valorMostrado(linha.value(QStringLiteral("codauto")));
    if (partes.isEmpty())
        partes << QStringLiteral("linha %1").arg(posicao);
    return partes.join(QStringLiteral(", "));
}

// The rule a refused row breaks, in the office's words, from the engine's
// text; a rule this does not know is given as the engine states it.
QString regraDe(db::Connection &c, const QString &tabela, const db::DbError &e,
                const db::Row &linha)
{
    const QString texto = e.engineText();
    if (e.engineCode() == SQLITE_MISMATCH)
        return QStringLiteral("valor que não é um número inteiro na chave numérica");
    static const QRegularExpression unico(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    static const QRegularExpression nulo(
        QStringLiteral("^NOT NULL constraint failed: \\S+\\.(\\w+)$"));
    static const QRegularExpression maximo(
        QStringLiteral("^CHECK constraint failed: length\\((\\w+)\\) <= (\\d+)$"));
    static const QRegularExpression exato(
        QStringLiteral("^CHECK constraint failed: length\\((\\w+)\\) = (\\d+)$"));
    static const QRegularExpression umDe(
        QStringLiteral("^CHECK constraint failed: length\\((\\w+)\\) IN \\((\\d+), (\\d+)\\)$"));
    static const QRegularExpression faixa(
        QStringLiteral("^CHECK constraint failed: (\\w+) BETWEEN (\\d+) AND (\\d+)$"));
    static const QRegularExpression regra(QStringLiteral("^CHECK constraint failed: (.+)$"));
    const auto tamanho = [&](const QString &col) { return linha.text(col).size(); };
    QRegularExpressionMatch m;
    if ((m = unico.match(texto)).hasMatch()) {
        QStringList cols, condicoes;
        db::Params valores;
        for (const QString &qualificada : m.captured(1).split(QStringLiteral(", "))) {
            const QString col = qualificada.section(u'.', 1);
            cols << col;
            condicoes << aspas(col) + QStringLiteral(" IS ?");
            valores << linha.value(col);
        }
        QString motivo = cols.join(QStringLiteral(", ")) + QStringLiteral(" repetido");
        if (linha.has(QStringLiteral("codauto"))) {
            const QVariant outra =
                c.scalar(QStringLiteral("SELECT codauto FROM main.%1 WHERE %2")
                             .arg(aspas(tabela), condicoes.join(QStringLiteral(" AND "))),
                         valores);
            if (outra.isValid())
                motivo += QStringLiteral(" (já é o da linha de codauto %1)").arg(outra.toString());
        }
        return motivo;
    }
    if ((m = nulo.match(texto)).hasMatch())
        return m.captured(1) + QStringLiteral(" em branco (é obrigatório)");
    if ((m = maximo.match(texto)).hasMatch())
        return QStringLiteral("%1 com %2 caracteres (no máximo %3)")
            .arg(m.captured(1))
            .arg(tamanho(m.captured(1)))
            .arg(m.captured(2));
    if ((m = exato.match(texto)).hasMatch())
        return QStringLiteral("%1 com %2 caracteres (deve ter %3)")
            .arg(m.captured(1))
            .arg(tamanho(m.captured(1)))
            .arg(m.captured(2));
    if ((m = umDe.match(texto)).hasMatch())
        return QStringLiteral("%1 com %2 caracteres (deve ter %3 ou %4)")
            .arg(m.captured(1))
            .arg(tamanho(m.captured(1)))
            .arg(m.captured(2), m.captured(3));
    if ((m = faixa.match(texto)).hasMatch())
        return QStringLiteral("%1 igual a %2 (deve estar entre %3 e %4)")
            .arg(m.captured(1), valorMostrado(linha.value(m.captured(1))), m.captured(2),
                 m.captured(3));
    if ((m = regra.match(texto)).hasMatch())
        return QStringLiteral("não atende à regra %1").arg(m.captured(1));
    return texto;
}

// What one table's copy needs to know.
struct Tabela
{
    QString arquivo; // the old file, for messages
    QString velha;   // its name in the old file
    QString nova;    // its name in the new one
    QString colunas; // the old columns, quoted, in the statements
    QString valores; // what is read of each: the value, or the default in place of a Null
};

// Copies the old rows one at a time, after the copy of the whole table was
// refused: every row a rule refuses is named; the others go in, so that a
// repeated key is found against the row that holds it.
bool diagnostica(db::Connection &c, const Tabela &t, const QStringList &chave,
                 QList<Recusa> *recusas, QString *erro)
{
    QList<qint64> linhas;
    for (const db::Row &r :
         c.query(QStringLiteral("SELECT rowid FROM velho.%1 ORDER BY rowid").arg(aspas(t.velha))))
        linhas << r.value(0).toLongLong();
    db::Statement uma(c, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM velho.%4 WHERE "
                                        "rowid = ?")
                             .arg(aspas(t.nova), t.colunas, t.valores, aspas(t.velha)));
    qint64 posicao = 0;
    for (qint64 rowid : linhas) {
        ++posicao;
        try {
            uma.exec({rowid});
        } catch (const db::DbError &e) {
            if (!recusadaPelaRegra(e)) {
                *erro =
                    QStringLiteral("A tabela %1 de %2 não pôde ser copiada para %3: %4.")
                        .arg(t.velha, t.arquivo, nomeCurto(c.path()), textoDoMotor(e, t.arquivo));
                return false;
            }
            const db::Row linha = *c.first(
                QStringLiteral("SELECT * FROM velho.%1 WHERE rowid = ?").arg(aspas(t.velha)),
                {rowid});
            *recusas << Recusa{t.arquivo, t.velha, descreveLinha(linha, chave, posicao),
                               regraDe(c, t.nova, e, linha)};
        }
    }
    return true;
}

// A text with a NUL character inside reads, to the engine's length rules, as
// the text before it: such a row would pass a width it breaks. It is refused.
// The copy itself tells whether a table has one (contaNulos); only then are
// its rows read again here, to name them.
void recusaNulos(db::Connection &c, const Tabela &t, const QStringList &antigas,
                 const QStringList &chave, QList<Recusa> *recusas)
{
    QStringList condicoes;
    for (const QString &col : antigas)
        condicoes << QStringLiteral("(typeof(%1) = 'text' AND instr(CAST(%1 AS BLOB), x'00') > 0)")
                         .arg(aspas(col));
    if (condicoes.isEmpty())
        return;
    qint64 posicao = 0;
    for (const db::Row &linha :
         c.query(QStringLiteral("SELECT * FROM (SELECT row_number() OVER (ORDER BY rowid) AS "
                                "qv_posicao, * FROM velho.%1) WHERE %2")
                     .arg(aspas(t.velha), condicoes.join(QStringLiteral(" OR "))))) {
        posicao = linha.integer(QStringLiteral("qv_posicao"));
        QStringList com;
        for (const QString &col : antigas) {
            const QVariant v = linha.value(col);
            if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(u'\0')))
                com << col;
        }
        *recusas << Recusa{
            t.arquivo, t.velha, descreveLinha(linha, chave, posicao),
            QStringLiteral("%1 com um caractere nulo no meio do texto")
                .arg(com.isEmpty() ? QStringLiteral("texto") : com.join(QStringLiteral(", ")))};
    }
}

// Called by the copy for every row with its old columns: counts the rows
// that hold a text with a NUL inside, and lets every row through. It reads
// the values the copy reads anyway, without converting them.
void contaNulos(sqlite3_context *ctx, int n, sqlite3_value **valores)
{
    for (int i = 0; i < n; ++i) {
        if (sqlite3_value_type(valores[i]) != SQLITE_TEXT)
            continue;
        const unsigned char *texto = sqlite3_value_text(valores[i]);
        const int bytes = sqlite3_value_bytes(valores[i]);
        if (texto && std::memchr(texto, 0, size_t(bytes))) {
            ++*static_cast<qint64 *>(sqlite3_user_data(ctx));
            break;
        }
    }
    sqlite3_result_int(ctx, 1);
}

// The condition the copy's SELECT carries to count rows with a NUL inside a
// text: a call per row over every old column (in groups the engine takes).
QString condicaoNulos(const QStringList &antigas)
{
    constexpr int PorChamada = 100;
    QStringList chamadas;
    for (qsizetype i = 0; i < antigas.size(); i += PorChamada) {
        QStringList grupo;
        for (qsizetype j = i; j < std::min(antigas.size(), i + PorChamada); ++j)
            grupo << aspas(antigas[j]);
        chamadas << QStringLiteral("qv_conta_nulos(%1)").arg(grupo.join(QStringLiteral(", ")));
    }
    return chamadas.isEmpty() ? QStringLiteral("1") : chamadas.join(QStringLiteral(" AND "));
}

// Copies every row of one table of the attached old file into the table of
// the same name, columns matched by name. A row, column or table the new
// version cannot take goes to *recusas and the copy goes on, so that one run
// finds them all; false with the reason when the file itself fails. A table
// the old file does not have is passed over.
bool copiaTabela(db::Connection &c, const QString &tabela, const QString &arquivo, bool esvaziar,
                 QList<Recusa> *recusas, QString *erro)
{
    Tabela t{arquivo, nomeReal(c, QStringLiteral("velho"), tabela), {}, {}, {}};
    if (t.velha.isEmpty())
        return true;
    t.nova = nomeReal(c, QStringLiteral("main"), tabela);
    const qint64 velhas = contagem(c, QStringLiteral("velho"), t.velha);
    if (t.nova.isEmpty()) {
        if (velhas > 0)
            *recusas << Recusa{arquivo,
                               t.velha,
                               {},
                               QStringLiteral("a tabela não existe na nova versão; suas %1 "
                                              "linhas não podem ser copiadas")
                                   .arg(velhas)};
        return true;
    }
    // Legacy tables no window uses: empty, their columns do not matter, as
    // when they are missing.
    if (velhas == 0
        && (t.nova.compare(QLatin1String("MovEnt"), Qt::CaseInsensitive) == 0
            || t.nova.compare(QLatin1String("MovSai"), Qt::CaseInsensitive) == 0))
        return true;
    const QStringList antigas = colunas(c, QStringLiteral("velho"), t.velha);
    const QStringList novas = colunas(c, QStringLiteral("main"), t.nova);
    // A column the new version requires and gives a default takes the
    // default where the old row holds a Null.
    QHash<QString, QString> padroes;
    for (const db::Row &r :
         c.query(QStringLiteral("PRAGMA main.table_info(%1)").arg(aspas(t.nova))))
        if (r.integer(QStringLiteral("notnull")) && !r.isNull(QStringLiteral("dflt_value")))
            padroes[r.text(QStringLiteral("name")).toLower()] =
                r.text(QStringLiteral("dflt_value"));
    QStringList lista, valores, faltam;
    for (const QString &col : antigas) {
        if (!novas.contains(col, Qt::CaseInsensitive)) {
            faltam << col;
            continue;
        }
        lista << aspas(col);
        const QString padrao = padroes.value(col.toLower());
        valores << (padrao.isEmpty() ? aspas(col)
                                     : QStringLiteral("COALESCE(%1, %2)").arg(aspas(col), padrao));
    }
    if (!faltam.isEmpty()) {
        *recusas << Recusa{
            arquivo,
            t.velha,
            {},
            faltam.size() == 1
                ? QStringLiteral("a coluna %1 não existe na nova versão").arg(faltam.first())
                : QStringLiteral("as colunas %1 não existem na nova versão")
                      .arg(faltam.join(QStringLiteral(", ")))};
        // The rows are still checked against the columns both versions have,
        // so that the office sees every refusal of the table at once.
        if (lista.isEmpty())
            return true;
    }
    t.colunas = lista.join(QStringLiteral(", "));
    t.valores = valores.join(QStringLiteral(", "));
    const int recusadasAntes = int(recusas->size());
    try {
        // The template's own rows give way to the old file's: the settings
        // tables hold the old rows alone, and elsewhere a template row stays
        // only where no old row holds its key. Old rows never give way.
        const bool modelo = contagem(c, QStringLiteral("main"), t.nova) > 0;
        const bool guardaModelo = modelo && !esvaziar;
        if (guardaModelo)
            c.exec(QStringLiteral("CREATE TEMP TABLE qv_modelo AS SELECT * FROM main.%1")
                       .arg(aspas(t.nova)));
        if (modelo)
            c.exec(QStringLiteral("DELETE FROM main.%1").arg(aspas(t.nova)));
        qint64 comNulo = 0;
        sqlite3_create_function_v2(c.rawHandle(), "qv_conta_nulos", -1,
                                   SQLITE_UTF8 | SQLITE_DIRECTONLY, &comNulo, &contaNulos, nullptr,
                                   nullptr, nullptr);
        bool recusada = false;
        try {
            c.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM velho.%4 WHERE %5")
                       .arg(aspas(t.nova), t.colunas, t.valores, aspas(t.velha),
                            condicaoNulos(antigas)));
        } catch (const db::DbError &e) {
            if (!recusadaPelaRegra(e))
                throw;
            recusada = true;
            if (!diagnostica(c, t, chaveDe(c, t.nova, novas), recusas, erro))
                return false;
        }
        // The rows with a NUL are named before the table's other refusals.
        if (comNulo > 0 || recusada) {
            QList<Recusa> nulos;
            recusaNulos(c, t, antigas, chaveDe(c, t.nova, novas), &nulos);
            for (qsizetype i = 0; i < nulos.size(); ++i)
                recusas->insert(recusadasAntes + i, nulos[i]);
        }
        qint64 doModelo = 0;
        if (guardaModelo) {
            doModelo =
                c.exec(QStringLiteral("INSERT OR IGNORE INTO main.%1 SELECT * FROM temp.qv_modelo")
                           .arg(aspas(t.nova)));
            c.exec(QStringLiteral("DROP TABLE temp.qv_modelo"));
        }
        const qint64 copiadas = contagem(c, QStringLiteral("main"), t.nova) - doModelo;
        if (recusas->size() == recusadasAntes && copiadas != velhas) {
            *erro = QStringLiteral("A tabela %1 de %2 tem %3 linhas e a cópia ficou com %4.")
                        .arg(t.velha, arquivo)
                        .arg(velhas)
                        .arg(copiadas);
            return false;
        }
    } catch (const db::DbError &e) {
        *erro = QStringLiteral("A tabela %1 de %2 não pôde ser copiada para %3: %4.")
                    .arg(t.velha, arquivo, nomeCurto(c.path()), textoDoMotor(e, arquivo));
        return false;
    }
    return true;
}

// What the fill of a work copy tells and asks as it goes.
struct Preenchimento
{
    // Asked before every write into the copy (each table, the commit): false
    // when the run may no longer write, and the fill stops with nothing more
    // written.
    std::function<bool()> podeGravar;
    std::function<void(const QString &tabela)> aposTabela;
    std::function<void()> aposLeitura; // the old file's read is over
};

// Copies the named tables (then, when extras, every other table of the old
// file) from the old file into the database c is open on, in one transaction,
// committed only when nothing was refused; then checks the whole file. False
// with *erro empty when podeGravar stopped it.
bool copiaDados(db::Connection &c, const QString &pastaArquivo, const QStringList &tabelas,
                bool extras, const QStringList &esvaziar, const Preenchimento &avisos,
                QList<Recusa> *recusas, QByteArray *marca, qint32 identidade, qint32 *versaoModelo,
                QString *erro)
{
    const QString arquivo = nomeCurto(pastaArquivo);
    db::atWholeFileStep(db::WholeFileStep::Opening, pastaArquivo);
    // Looked at again just before the engine opens it: a pipe another
    // account put under the old file's journal name would keep the engine
    // (and the station) waiting for good on its check for a journal left.
    if (const QString causa = db::journalInTheWay(pastaArquivo); !causa.isEmpty()) {
        *erro = QStringLiteral("Não foi possível abrir %1: %2.").arg(arquivo, causa);
        return false;
    }
    try {
        c.execRaw(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // The copy's journal stays in memory: a journal under the copy's
        // fixed name would be taken by another run's copy of that name for
        // its own (and rolled into it), and a run that stops after losing
        // its lock would remove it. A copy a crash leaves half-written is
        // never used: the next run makes every copy afresh.
        c.execRaw(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
        c.exec(QStringLiteral("ATTACH DATABASE ? AS velho"), {uriDe(pastaArquivo)});
    } catch (const db::DbError &e) {
        *erro =
            QStringLiteral("Não foi possível abrir %1: %2.").arg(arquivo, textoDoMotor(e, arquivo));
        return false;
    }
    bool ok = true;
    const int recusadasAntes = int(recusas->size());
    try {
        db::Transaction t(c);
        QStringList todas = tabelas;
        if (extras) {
            const db::Rows velhas = c.query(QStringLiteral(
                "SELECT name FROM velho.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
            for (const db::Row &r : velhas) {
                const QString nome = r.text(QStringLiteral("name"));
                if (!todas.contains(nome, Qt::CaseInsensitive))
                    todas << nome;
            }
        }
        for (const QString &tabela : todas) {
            if (!avisos.podeGravar()
                || !copiaTabela(c, tabela, arquivo, esvaziar.contains(tabela, Qt::CaseInsensitive),
                                recusas, erro)) {
                ok = false;
                break;
            }
            if (avisos.aposTabela)
                avisos.aposTabela(tabela);
        }
        // Read while the old file is still held by this read, through the
        // engine's own descriptor: what was copied is exactly the file with
        // this mark, and no lock is dropped by reading it.
        *marca = db::databaseFileMark(c, QStringLiteral("velho"));
        if (ok && recusas->size() == recusadasAntes && !avisos.podeGravar())
            ok = false;
        if (ok && recusas->size() == recusadasAntes) {
            // The run's identity goes into the copy with its rows: before
            // the swap it tells this copy from any other file under its name.
            *versaoModelo = c.scalar(QStringLiteral("PRAGMA main.user_version")).toInt();
            c.execRaw(QStringLiteral("PRAGMA main.user_version = %1").arg(identidade));
            t.commit();
        }
    } catch (const db::DbError &e) {
        *erro = QStringLiteral("Não foi possível copiar os dados de %1 para %2: %3.")
                    .arg(arquivo, nomeCurto(c.path()), textoDoMotor(e, arquivo));
        ok = false;
    }
    // The old file is free again from here: a write another station makes
    // now is seen by the mark.
    if (ok && avisos.aposLeitura)
        avisos.aposLeitura();
    try {
        c.execRaw(QStringLiteral("DETACH DATABASE velho"));
    } catch (const db::DbError &) {
        // The connection is closed right after; the attachment goes with it.
    }
    if (!ok || recusas->size() != recusadasAntes)
        return ok;
    try {
        // Every page of the copy is checked; whether each index holds the
        // rows of its table is the engine's own work in this very run, and
        // checking it again would cost as much as the copy itself.
        const QString achado = c.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        if (achado != QLatin1String("ok")) {
            *erro = QStringLiteral("A cópia de %1 (%2) não passou na verificação do banco de "
                                   "dados: ela está danificada.")
                        .arg(arquivo, nomeCurto(c.path()));
            return false;
        }
    } catch (const db::DbError &e) {
        *erro = QStringLiteral("A cópia de %1 (%2) não pôde ser verificada: %3.")
                    .arg(arquivo, nomeCurto(c.path()), db::engineCause(e));
        return false;
    }
    return true;
}

QString conexaoDe(const QString &pasta, const QString &arquivo)
{
    return db::connectionString(pasta, arquivo, QString());
}

// The engine's failure in words: what was done, on which file, and why. Its
// own code means nothing to the operator and is not shown.
QString mensagemDoMotor(const db::DbError &e)
{
    return e.causeText();
}

// The system's cause behind a failure of the engine, for whether trying the
// step again can help.
int erroDoSistema(const db::DbError &e)
{
    switch (e.engineCode()) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_READONLY: return EROFS;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return e.systemError();
    default: return 0;
    }
}

// A failure that trying again cannot mend while nothing else changes (a
// full disk can be freed meanwhile; a file-size limit or a folder closed to
// this user cannot be changed from here): what the operator can do instead.
QString semRepeticao(int erro)
{
    switch (erro) {
    case EFBIG:
        return QStringLiteral("\n\nTentar de novo não adianta: o sistema limita o tamanho dos "
                              "arquivos que este usuário pode gravar. Peça ao administrador do "
                              "computador que aumente esse limite.");
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("\n\nTentar de novo não adianta enquanto a pasta do sistema não "
                              "permitir gravação a este usuário. Peça essa permissão ao "
                              "administrador do computador.");
    default: return {};
    }
}

// The tables, columns and indexes of a database, as the engine keeps them.
QStringList esquema(db::Connection &c)
{
    QStringList linhas;
    for (const db::Row &r : c.query(QStringLiteral(
             "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE "
             "'sqlite\\_%' ESCAPE '\\' ORDER BY type, name")))
        linhas << r.text(QStringLiteral("type")) + u'|' + r.text(QStringLiteral("name")) + u'|'
                      + r.text(QStringLiteral("tbl_name")) + u'|' + r.text(QStringLiteral("sql"));
    return linhas;
}

// A database the run will read must open, and the engine must find it sound:
// an empty file would read as a database without tables, and a damaged one
// would fail halfway through its copy.
// Its tables are kept in *tabelas.
bool verificaBanco(const QString &caminho, QStringList *tabelas, QString *erro)
{
    try {
        db::Connection c(conexaoDe(QString(), caminho));
        const QString achado = c.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        if (achado == QLatin1String("ok")) {
            *tabelas = esquema(c);
            return true;
        }
        *erro = QStringLiteral("O banco de dados %1 está danificado: a verificação do banco de "
                               "dados encontrou falhas nele.")
                    .arg(nomeCurto(caminho));
    } catch (const db::DbError &e) {
        *erro = mensagemDoMotor(e);
    }
    return false;
}

} // namespace

QString ArquivoBackupCondominio(int codigo)
{
    return QStringLiteral("Seg11%1.bak").arg(codigo, 3, 10, QChar(u'0'));
}

bool ArquivoDeTrabalho(const QString &nome)
{
    // The work copies, their copies under way, a copy under the name of the
    // run about to swap it in, the backups under way, and
    // what the engine writes beside each (its journal, a super-journal:
    // "-mj" + six hex digits + "9" + two).
    static const QRegularExpression trabalho(QStringLiteral(
        "^(?:(?:AjRazozoz|AjMatrix(?:[0-9]{3,})?)\\.mdb(?:\\.tmp|\\.[0-9a-f]{8})?"
        "|(?:Seg1207|Seg11[0-9]{3,})\\.bak\\.tmp)(?:-journal|-mj[0-9A-F]{6}9[0-9A-F]{2})?$"));
    return trabalho.match(nome).hasMatch();
}

namespace {
QString trabalhoCondominio(int codigo)
{
    return QStringLiteral("AjMatrix%1.mdb").arg(codigo, 3, 10, QChar(u'0'));
}

// One message for everything the new version refused, by file and table; a
// long list shows its first rows and says how many more there are.
QString mensagemRecusas(const QList<Recusa> &recusas)
{
    constexpr int Mostradas = 20;
    QString texto = QStringLiteral(
        "O ajuste não foi feito: a nova versão não aceita os dados abaixo. Nenhum arquivo foi "
        "alterado.\nCorrija-os na versão anterior do sistema e execute o ajuste novamente.\n");
    QString grupo;
    int mostradas = 0;
    for (const Recusa &r : recusas) {
        if (mostradas == Mostradas)
            break;
        ++mostradas;
        const QString deQuem = r.arquivo + QStringLiteral(", tabela ") + r.tabela;
        if (r.linha.isEmpty()) {
            texto += u'\n' + deQuem + QStringLiteral(": ") + r.motivo;
            grupo.clear();
            continue;
        }
        if (deQuem != grupo)
            texto += u'\n' + deQuem + u':';
        grupo = deQuem;
        texto += QStringLiteral("\n    ") + r.linha + QStringLiteral(": ") + r.motivo;
    }
    if (recusas.size() > mostradas)
        texto += QStringLiteral("\n\n... e mais %1, mostradas quando estas forem corrigidas.")
                     .arg(recusas.size() - mostradas);
    return texto;
}
} // namespace

Migracao::Migracao(QString pasta, QString modelos)
    : m_pasta(std::move(pasta)), m_modelos(modelos.isEmpty() ? m_pasta : std::move(modelos))
{}

bool Migracao::pendente() const
{
    if (!QFileInfo(m_modelos + NovoSistema).isFile())
        return false;
    if (m_modelos == m_pasta)
        return true;
    try {
        db::Connection novo(conexaoDe(m_modelos, NovoSistema));
        db::Connection vivo(conexaoDe(m_pasta, Sistema));
        return esquema(novo) != esquema(vivo);
    } catch (const db::DbError &) {
        // What cannot be read is for the run to check and tell.
        return true;
    }
}

// Without its lock file another run may work on the same files: this run
// takes no step more (the work files may be that run's), and a failure it
// met is told as that run, not as what it caused here. Checked before each
// step and again right before each write into a work copy (each table, each
// commit), each rename and removal inside it, as the lock file may be
// replaced at any instant of a step (just after a copy, before its rename):
// a step that finds it lost fails, and passo() stops the run.
bool Migracao::semTrava() const
{
    return m_trava.isLocked() && !m_trava.stillHeld() && QFileInfo(m_pasta).isDir();
}

bool Migracao::passo(const std::function<bool(QString *)> &acao)
{
    for (;;) {
        if (semTrava())
            return travaPerdida();
        QString mensagem;
        m_erroSistema = 0;
        if (acao(&mensagem))
            return true;
        if (semTrava())
            return travaPerdida();
        // Another program's doing: trying again cannot bring the copy back.
        if (m_copiaAlheia)
            return false;
        mensagem = semPasta(mensagem);
        // Nor can it mend a limit the operator cannot lift from here: the run
        // stops, saying what to do instead.
        if (const QString fazer = semRepeticao(m_erroSistema); !fazer.isEmpty()) {
            m_erro = mensagem + fazer;
            m_erroMostrado = false;
            return false;
        }
        if (!falhaArquivo) {
            m_erro = mensagem;
            return false;
        }
        if (falhaArquivo(mensagem) == Resposta::Interromper) {
            m_erro = mensagem;
            m_erroMostrado = true;
            return false;
        }
    }
}

void Migracao::marca(const QString &etapa, const QString &arquivo)
{
    if (aposPasso)
        aposPasso(etapa + u' ' + nomeCurto(arquivo));
}

static void avisa(const std::function<void(int)> &progresso, int valor)
{
    if (progresso)
        progresso(valor);
}

bool Migracao::removeArquivo(const QString &arquivo, QString *erro)
{
    const bool havia = QFile::exists(arquivo) || QFile::exists(db::journalOf(arquivo));
    if (semTrava())
        return false;
    if (!removeBanco(arquivo, erro, &m_erroSistema))
        return false;
    if (havia) {
        if (m_situacao == Situacao::Concluida)
            m_removidosNaLimpeza << nomeCurto(arquivo);
        marca(QStringLiteral("removido"), arquivo);
    }
    return true;
}

// Renames over the destination in one step (the destination never goes
// missing), then makes the new name last. *renomeado tells whether the rename
// happened, even when what follows it failed; a step tried again after that
// only makes the name last.
bool Migracao::renomeiaArquivo(const QString &de, const QString &para, bool *renomeado,
                               QString *erro)
{
    if (!*renomeado) {
        marca(QStringLiteral("renomeando"), para);
        if (semTrava() || !renomeiaBanco(de, para, erro, &m_erroSistema))
            return false;
        *renomeado = true;
        marca(QStringLiteral("renomeado"), para);
    }
    if (!sincroniza(m_pasta, erro, &m_erroSistema))
        return false;
    marca(QStringLiteral("pasta gravada"), para);
    return true;
}

// Copies a whole file under a temporary name, on disk, then renames it over
// the destination: an old copy stays until the new one is complete. The copy
// is made by `copia` into the name it is given, which hands back the
// descriptor that wrote it and the hash of the bytes it wrote: the copy is
// judged through that descriptor, never by a name. The copy is told made only
// when its name then leads to the very file written, with the content copied
// (`conteudo`, where given: the source's mark, read back through that
// descriptor) and every byte as it was written, both right before the rename
// and right after it (a member of the office writing into the temporary file
// meanwhile); a link, a pipe or another's file put under either name
// meanwhile, or a copy written into, is refused in words, and what it put
// under the destination is taken off it.
bool Migracao::copiaArquivo(
    const std::function<bool(const QString &, QString *, int *, int *, QByteArray *)> &copia,
    const QString &para, QString *erro, const QByteArray &conteudo)
{
    const QString temporario = para + QStringLiteral(".tmp");
    // The temporary name is fixed: once the lock is lost, what is under it
    // may be another run's, and it is left alone.
    const auto removeTemporario = [&] {
        if (!semTrava())
            QFile::remove(temporario);
    };
    removeTemporario();
    if (semTrava())
        return false;
    QString motivo;
    // The file written, held by its descriptor from here on: what the names
    // lead to later is judged against it.
    int feita = -1;
    QByteArray escrito;
    if (!copia(temporario, &motivo, &m_erroSistema, &feita, &escrito)) {
        removeTemporario();
        *erro = motivo;
        return false;
    }
    marca(QStringLiteral("copiado"), temporario);
    marca(QStringLiteral("gravado"), temporario);
    // What the copy holds now, read through the descriptor that wrote it.
    const auto alterada = [&] { return escrito.isEmpty() || db::writtenDigest(feita) != escrito; };
    const bool trocada = feita < 0
                         || (!conteudo.isEmpty() && db::databaseFileMark(feita) != conteudo)
                         || outroSob(temporario, feita);
    if (trocada || alterada()) {
        if (feita >= 0)
            ::close(feita);
        removeTemporario();
        *erro = trocada ? copiaTrocada(para) : copiaAlterada(para);
        return false;
    }
    bool renomeado = false;
    const bool ok = renomeiaArquivo(temporario, para, &renomeado, erro);
    const bool outro = renomeado && outroSob(para, feita);
    const bool mudou = renomeado && !outro && alterada();
    ::close(feita);
    if (outro || mudou) {
        struct stat st;
        if (::lstat(QFile::encodeName(para).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(QFile::encodeName(para).constData());
        *erro = outro ? copiaTrocada(para) : copiaAlterada(para);
        return false;
    }
    if (!ok && !renomeado)
        removeTemporario();
    return ok;
}

bool Migracao::copiaArquivo(const QString &de, const QString &para,
                            const std::optional<db::FileAccess> &acesso, QString *erro)
{
    return copiaArquivo(
        [&](const QString &tmp, QString *motivo, int *numero, int *feita, QByteArray *escrito) {
            if (!db::copyDatabaseFile(de, tmp, motivo, numero, nullptr, acesso, feita, escrito))
                return false;
            // A disk that keeps modes but refuses their change makes the copy
            // as a new file there (through the umask): it never takes the
            // place of a file that more people may use without a word.
            struct stat st;
            const mode_t faltam =
                acesso && ::fstat(*feita, &st) == 0 ? acesso->mode & ~st.st_mode & 0777 : 0;
            if (faltam == 0)
                return true;
            ::close(*feita);
            *feita = -1;
            *motivo = QStringLiteral("A cópia %1 não pôde receber o modo %2 do arquivo que vai "
                                     "substituir: o disco não permite mudar o modo de um arquivo, "
                                     "e ela ficaria com %3, fechada a quem hoje usa o arquivo. "
                                     "Execute o ajuste numa conta cuja máscara de criação "
                                     "(umask) dê %2 a um arquivo novo.")
                          .arg(nomeCurto(para),
                               QString::number(acesso->mode & 0777, 8).rightJustified(4, u'0'),
                               QString::number(st.st_mode & 0777, 8).rightJustified(4, u'0'));
            *numero = 0;
            return false;
        },
        para, erro);
}

// The work files of this run or of a stopped one; none of them holds anything
// a later run needs. Only names the run writes, in the program folder.
void Migracao::removeTrabalho() const
{
    const QFileInfoList arquivos =
        QDir(m_pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // By name, so that a database goes before its journal and super-journal.
    for (const QFileInfo &f : arquivos)
        if (ArquivoDeTrabalho(f.fileName()))
            QFile::remove(f.absoluteFilePath());
}

// Whether the file already has the new version's tables: it is then the
// finished copy of an earlier run (or was made by the new version).
bool Migracao::jaAjustado(const QString &arquivo, const QString &novo, bool *sim)
{
    return passo([&](QString *erro) {
        try {
            // Read before any file changed: a file keeps its tables until
            // its own step.
            for (const QString &f : {arquivo, novo})
                if (!m_esquemas.contains(f)) {
                    db::Connection c(conexaoDe(QString(), f));
                    m_esquemas[f] = esquema(c);
                }
            *sim = m_esquemas[arquivo] == m_esquemas[novo];
            return true;
        } catch (const db::DbError &e) {
            *erro = mensagemDoMotor(e);
            m_erroSistema = erroDoSistema(e);
            return false;
        }
    });
}

// Every database the run reads, checked before any file is changed; the
// condominium codes come from the system database in use.
bool Migracao::verificaArquivos(QList<int> *codigos)
{
    for (const QString &arquivo : {m_modelos + NovoSistema, m_modelos + Modelo, m_pasta + Sistema})
        if (!passo([&](QString *e) { return verificaBanco(arquivo, &m_esquemas[arquivo], e); }))
            return false;
    const bool lidos = passo([&](QString *erro) {
        codigos->clear();
        try {
            db::Connection c(conexaoDe(m_pasta, Sistema));
            for (const db::Row &r :
                 c.query(QStringLiteral("SELECT codigo FROM Clientes ORDER BY codigo")))
                *codigos << int(r.integer(QStringLiteral("codigo")));
            return true;
        } catch (const db::DbError &e) {
            *erro = mensagemDoMotor(e);
            return false;
        }
    });
    if (!lidos)
        return false;
    for (int codigo : *codigos) {
        const QString arquivo = Arquivo_Condominio(codigo);
        if (QFileInfo::exists(m_pasta + arquivo) && !passo([&](QString *e) {
                return verificaBanco(m_pasta + arquivo, &m_esquemas[m_pasta + arquivo], e);
            }))
            return false;
    }
    return true;
}

// Builds one new file in its work copy: a fresh copy of the new version's
// empty file, filled with the old file's rows and checked. Rows the new
// version refuses are gathered in m_recusas (the copy is then left empty);
// false only when a file fails.
bool Migracao::constroi(const QString &modelo, const QString &trabalho, const QString &velho,
                        bool condominio)
{
    // The copy will take the old file's place: it is made with who may use
    // that file.
    if (!passo([&](QString *e) { return removeArquivo(trabalho, e); }) || !passo([&](QString *e) {
            return copiaArquivo(modelo, trabalho, db::accessOf(velho), e);
        }))
        return false;
    QStringList nomes;
    QStringList esvaziar;
    if (condominio) {
        for (const char *t : TabelasCondominio)
            nomes << QString::fromLatin1(t);
        esvaziar = {QStringLiteral("Parametros"), QStringLiteral("Pjuridica"),
                    QStringLiteral("RBalRec")};
    } else {
        for (const TabelaSistema &t : TabelasSistema)
            nomes << QString::fromLatin1(t.nome);
    }
    int valor = 0;
    int i = 0;
    Preenchimento avisos;
    // The copy's name is fixed: once the lock is lost, what is under it may
    // be another run's, and not a row more goes into it.
    avisos.podeGravar = [this] { return !semTrava(); };
    avisos.aposTabela = [&](const QString &tabela) {
        marca(QStringLiteral("copiada a tabela %1 para").arg(tabela), trabalho);
        if (i++ == 0)
            marca(QStringLiteral("em cópia"), trabalho);
        avisa(progresso, condominio ? (valor = std::min(valor + 2, 66))
                                    : TabelasSistema[std::min(i, 4) - 1].progresso);
    };
    avisos.aposLeitura = [&] { marca(QStringLiteral("lido"), velho); };
    avisa(progresso, 0);
    QString erro;
    const int recusadasAntes = int(m_recusas.size());
    try {
        db::Connection c(conexaoDe(QString(), trabalho));
        if (!copiaDados(c, velho, nomes, condominio, esvaziar, avisos, &m_recusas, &m_marcas[velho],
                        m_identidade, &m_versoesModelo[trabalho], &erro)) {
            if (!avisos.podeGravar())
                return travaPerdida();
            m_erro = erro;
            return false;
        }
    } catch (const db::DbError &e) {
        if (copiaSumiu(trabalho))
            return copiaAlheia(velho, false);
        m_erro = mensagemDoMotor(e);
        return false;
    }
    if (m_recusas.size() == recusadasAntes)
        marca(QStringLiteral("preenchido"), trabalho);
    avisa(progresso, 100);
    return true;
}

// One old file and the copy that takes its place.
struct Migracao::Troca
{
    QString modelo;   // the new version's empty file the copy was made from
    QString trabalho; // the finished copy
    QString vivo;     // the old file
    QString backup;
    int codigo = 0; // the condominium's; 0 for the system
    // Found to have the new version's tables (read under the hold before
    // the swaps): passed over, held as the others until the last swap.
    bool feito = false;
    // Held from before the check that the old file is unchanged until it is
    // replaced: no other station writes it in between. Its mark and its
    // backup are read through this hold, never through a descriptor of
    // their own.
    db::HeldDatabaseFile velhoPreso;
    // The new file, held from before it takes the old one's name until the
    // last swap: while a swap may still be undone, no station writes it.
    db::HeldDatabaseFile novoPreso;
    bool anteriorAfastado = false; // an earlier backup was moved aside by this run
    bool backupEscrito = false;    // this run wrote the backup
    bool trocado = false;          // the copy took the old file's name

    QString anterior() const { return backup + QStringLiteral(".anterior"); }
    // The name of this run's own the copy takes to be held and proven.
    QString propria(qint32 identidade) const
    {
        return trabalho + QStringLiteral(".%1").arg(quint32(identidade), 8, 16, QChar(u'0'));
    }
};

namespace {
// Holds a database file so that no other connection reads or writes it: a
// station that tries is told the file is in use.
bool prende(const QString &arquivo, db::HeldDatabaseFile *preso, QString *erro, int *sistema)
{
    try {
        preso->hold(arquivo);
        return true;
    } catch (const db::DbError &e) {
        *erro = mensagemDoMotor(e);
        *sistema = erroDoSistema(e);
        return false;
    }
}
} // namespace

// Holds every old file and checks it is the file its copy was made from.
// False when the operator stopped the run at a file another station holds
// (nothing is held then).
bool Migracao::travaTodos(std::vector<Troca> &trocas)
{
    for (Troca &t : trocas)
        if (!passo([&](QString *e) { return prende(t.vivo, &t.velhoPreso, e, &m_erroSistema); })) {
            for (Troca &u : trocas)
                u.velhoPreso.release();
            return false;
        }
    return true;
}

// Puts one finished copy in the place of its old file, which is held: the old
// file is copied to its backup first (an earlier backup kept aside), then
// the copy takes its name in one rename, so the file is never missing. What
// the rollback reads follows the disk: a rename that happened counts, even
// when making it last failed.
bool Migracao::troca(Troca &t)
{
    if (QFileInfo(t.backup).isFile() && !QFileInfo::exists(t.anterior())) {
        const bool afastado = passo([&](QString *e) {
            return renomeiaArquivo(t.backup, t.anterior(), &t.anteriorAfastado, e);
        });
        if (!afastado)
            return false;
    }
    const bool haviaBackup = QFileInfo(t.backup).isFile();
    const bool copiado = passo([&](QString *e) {
        // The backup holds the old file's rows: the same people may use it.
        const std::optional<db::FileAccess> acesso = db::accessOf(t.vivo);
        return copiaArquivo(
            [&](const QString &tmp, QString *motivo, int *numero, int *feita, QByteArray *escrito) {
                return t.velhoPreso.copyTo(tmp, motivo, numero, acesso, feita, escrito);
            },
            t.backup, e, t.velhoPreso.mark());
    });
    t.backupEscrito = copiado || (!haviaBackup && QFileInfo(t.backup).isFile());
    if (!copiado || !prendeCopia(t))
        return false;
    const bool renomeado = passo([&](QString *e) {
        const QString propria = t.propria(m_identidade);
        if (renomeiaArquivo(propria, t.vivo, &t.trocado, e))
            return true;
        return t.trocado || !copiaSumiu(propria) ? false : copiaAlheia(t.vivo, true);
    });
    if (t.trocado)
        t.velhoPreso.release();
    return renomeado;
}

// Just before the swap, with the old file held: the file under the work name
// must be the copy this run made and checked. It is first given a name of
// this run's own, which no other run makes, so nothing can take its place
// between the proof and the swap; held there, it must carry the identity the
// run wrote into its copy. Otherwise nothing more is replaced.
bool Migracao::prendeCopia(Troca &t)
{
    const QString propria = t.propria(m_identidade);
    if (!m_trava.stillHeld())
        return travaPerdida();
    if (!QFileInfo(propria).isFile()) { // already there when this step is tried again
        const QFileInfo trabalho(t.trabalho);
        if (!trabalho.isFile() || trabalho.isSymLink())
            return copiaAlheia(t.vivo, true);
        bool movida = false;
        if (!passo([&](QString *e) {
                if (semTrava())
                    return false;
                if (renomeiaBanco(t.trabalho, propria, e, &m_erroSistema))
                    return movida = true;
                return !QFileInfo::exists(t.trabalho);
            }))
            return false;
        if (!movida)
            return copiaAlheia(t.vivo, true);
    }
    // A step on the copy that fails because the copy is gone or closed to
    // this run meanwhile is another program's doing.
    const auto naCopia = [&](const std::function<void()> &acao) {
        return passo([&](QString *e) {
            try {
                acao();
                return true;
            } catch (const db::DbError &erro) {
                if (copiaSumiu(propria))
                    return copiaAlheia(t.vivo, true);
                *e = mensagemDoMotor(erro);
                m_erroSistema = erroDoSistema(erro);
                return false;
            }
        });
    };
    if (!naCopia([&] { t.novoPreso.holdCopy(propria); }))
        return false;
    if (t.novoPreso.stamp() != m_identidade) {
        t.novoPreso.release();
        return copiaAlheia(t.vivo, true);
    }
    // The live file keeps the header the new version's empty file has.
    return naCopia([&] { t.novoPreso.restamp(m_versoesModelo.value(t.trabalho)); });
}

// Whether a copy this run made is no longer there for it: removed, something
// else than a plain file under its name, or closed to this run's user. Seen
// without opening it (a descriptor of a held file, closed, drops the hold).
bool Migracao::copiaSumiu(const QString &copia)
{
    const QByteArray nome = QFile::encodeName(copia);
    struct stat st;
    if (::lstat(nome.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISREG(st.st_mode))
        return true;
    return ::faccessat(AT_FDCWD, nome.constData(), R_OK | W_OK, AT_EACCESS) != 0
           && (errno == EACCES || errno == EPERM);
}

// The operator is told what happened to the copy of the old file (never the
// names only the run knows), and is not asked to try again: the copy is gone.
bool Migracao::copiaAlheia(const QString &vivo, bool conferida)
{
    m_erro = QStringLiteral("A cópia de %1 que este ajuste %2 foi removida ou substituída por "
                            "outro programa, talvez um ajuste executado em outra estação, "
                            "enquanto este ajuste era executado. Este ajuste parou sem substituir "
                            "mais nenhum arquivo. Confira se o ajuste está sendo executado em "
                            "outra estação, aguarde o fim dele e, se for preciso, execute o "
                            "ajuste novamente.")
                 .arg(nomeCurto(vivo),
                      conferida ? QStringLiteral("fez e conferiu") : QStringLiteral("fazia"));
    m_erroMostrado = false;
    m_copiaAlheia = true;
    return false;
}

// After a failed swap: every file this run touched is put back as it was
// before the run. A replaced file takes back its old content from its backup
// in one rename, a backup this run wrote goes, an earlier backup returns.
void Migracao::desfazTrocas(std::vector<Troca> &trocas)
{
    QStringList ficaram;
    // A name put back counts as put back even when the folder's write to
    // disk after it failed; that failure is told apart.
    bool pastaNaoGravada = false;
    const auto poeDeVolta = [&](const QString &de, const QString &para) {
        QString erro;
        if (!renomeiaBanco(de, para, &erro))
            return false;
        if (!sincroniza(m_pasta, &erro))
            pastaNaoGravada = true;
        return true;
    };
    for (auto it = trocas.rbegin(); it != trocas.rend(); ++it) {
        Troca &t = *it;
        QString erro;
        if (t.trocado) {
            if (!poeDeVolta(t.backup, t.vivo))
                ficaram << QStringLiteral("%1 (o arquivo antigo está em %2)")
                               .arg(nomeCurto(t.vivo), nomeCurto(t.backup));
            else
                t.trocado = t.backupEscrito = false;
        } else if (t.backupEscrito) {
            if (!removeBanco(t.backup, &erro))
                ficaram << QStringLiteral("%1 (cópia de %2 feita por este ajuste)")
                               .arg(nomeCurto(t.backup), nomeCurto(t.vivo));
            else
                t.backupEscrito = false;
        }
        if (t.anteriorAfastado && !t.trocado && !t.backupEscrito) {
            if (!poeDeVolta(t.anterior(), t.backup))
                ficaram << QStringLiteral("%1 (a cópia de segurança anterior está em %2)")
                               .arg(nomeCurto(t.backup), nomeCurto(t.anterior()));
            else
                t.anteriorAfastado = false;
        } else if (t.anteriorAfastado) {
            ficaram << QStringLiteral("%1 (a cópia de segurança anterior está em %2)")
                           .arg(nomeCurto(t.backup), nomeCurto(t.anterior()));
        }
        t.novoPreso.release();
        t.velhoPreso.release();
    }
    if (!ficaram.isEmpty()) {
        // The lost lock's account is no longer "nothing replaced".
        m_situacao = Situacao::Incompleta;
        if (m_travaPerdida)
            m_erro = semPasta(textoTravaPerdida());
    }
    if (pastaNaoGravada)
        m_erro += QStringLiteral("\n\nOs arquivos foram postos de volta, mas a pasta do sistema "
                                 "não pôde ser gravada no disco depois disso: confira o disco "
                                 "antes de usar o sistema.");
    if (ficaram.isEmpty())
        return;
    m_erro += QStringLiteral("\n\nNão foi possível pôr de volta: %1. Os demais arquivos voltaram "
                             "a ser como eram antes do ajuste.")
                  .arg(ficaram.join(QStringLiteral(", ")));
    m_erroMostrado = false;
}

bool Migracao::executa()
{
    m_erro.clear();
    m_erroMostrado = false;
    m_copiaAlheia = false;
    m_emOutraEstacao = false;
    m_situacao = Situacao::Intacta;
    m_travaPerdida = false;
    m_removidosNaLimpeza.clear();
    m_recusas.clear();
    m_migrados.clear();
    m_esquemas.clear();
    m_marcas.clear();
    m_versoesModelo.clear();
    do
        m_identidade = qint32(QRandomGenerator::system()->generate());
    while (m_identidade == 0);
    avisa(progresso, 0);
    // One run at a time: another station's run is never touched.
    db::ExclusiveFileLock &trava = m_trava;
    QString motivo;
    switch (trava.lock(m_pasta + QString::fromLatin1(ArquivoTrava), &motivo)) {
    case db::ExclusiveFileLock::Result::Locked: break;
    case db::ExclusiveFileLock::Result::HeldElsewhere:
        m_emOutraEstacao = true;
        m_erro = QStringLiteral("O ajuste dos arquivos já está sendo executado em outra estação. "
                                "Aguarde o fim dele; nenhum arquivo foi alterado por esta "
                                "estação.");
        return false;
    case db::ExclusiveFileLock::Result::Failed:
        m_erro = QStringLiteral("O arquivo %1, que impede dois ajustes ao mesmo tempo, %2. Nenhum "
                                "arquivo foi alterado.")
                     .arg(QString::fromLatin1(ArquivoTrava), motivo);
        return false;
    }
    // Let go however the run ends, a failure thrown through it included.
    struct Solta
    {
        db::ExclusiveFileLock &trava;
        ~Solta() { trava.unlock(); }
    } solta{trava};
    if (!pendente()) {
        // Finished at another station while this window stood open, or by
        // this station, whose stopped runs may have left their work files.
        removeTrabalho();
        trava.removeAndUnlock();
        m_erro = QStringLiteral("Este ajuste já foi feito !");
        return false;
    }
    // What a stopped run left is of no use: every copy is made afresh.
    removeTrabalho();
    bool ok = executaPassos();
    m_erro = semPasta(m_erro);
    if (!trava.stillHeld()) {
        // Another run may have started on a new lock file: its work files
        // are left alone, and a run that stopped before its swaps says why.
        if (m_situacao == Situacao::Intacta)
            ok = travaPerdida();
        trava.unlock();
        if (ok)
            avisa(progresso, 100);
        return ok;
    }
    removeTrabalho();
    trava.removeAndUnlock();
    if (ok)
        avisa(progresso, 100);
    return ok;
}

// The lock file is no longer the one this run locked (removed or replaced
// meanwhile): another run may be under way, so nothing is swapped.
bool Migracao::travaPerdida()
{
    m_erro = textoTravaPerdida();
    m_erroMostrado = false;
    m_travaPerdida = true;
    return false;
}

// What a run that lost its lock did, by how far it came.
QString Migracao::textoTravaPerdida() const
{
    QString texto = QStringLiteral("O arquivo %1, que impede dois ajustes ao mesmo tempo, foi "
                                   "removido ou substituído enquanto este ajuste era executado, "
                                   "e outro ajuste pode ter começado. ")
                        .arg(QString::fromLatin1(ArquivoTrava));
    // Once every file was swapped, only the last clean-up is left undone,
    // or what of it this run had not done yet; a swap that could not be
    // undone is named by the undo.
    switch (m_situacao) {
    case Situacao::Intacta:
        return texto
               + QStringLiteral("Este ajuste parou sem substituir nenhum arquivo. Aguarde o fim "
                                "do outro ajuste, se houver, e execute o ajuste novamente.");
    case Situacao::Incompleta:
        return texto
               + QStringLiteral("Este ajuste parou no meio da substituição dos arquivos e não "
                                "conseguiu desfazê-la por inteiro.");
    case Situacao::Concluida: break;
    }
    if (m_removidosNaLimpeza.isEmpty())
        return texto
               + QStringLiteral("Este ajuste parou antes da limpeza final, sem remover nenhum "
                                "arquivo.");
    return texto
           + QStringLiteral("Este ajuste parou durante a limpeza final, depois de remover %1.")
                 .arg(m_removidosNaLimpeza.join(QStringLiteral(", ")));
}

QString Migracao::paraOOperador() const
{
    if (!m_recusas.isEmpty() || (m_travaPerdida && m_situacao == Situacao::Intacta))
        return m_erro;
    switch (m_situacao) {
    case Situacao::Intacta:
        return m_erro
               + QStringLiteral("\n\nO ajuste foi interrompido e os arquivos continuam como "
                                "estavam; corrija o problema e execute o ajuste novamente.");
    case Situacao::Incompleta:
        return m_erro
               + QStringLiteral("\n\nO ajuste foi interrompido: ponha de volta os arquivos "
                                "indicados antes de usar o sistema.");
    case Situacao::Concluida: break;
    }
    return m_erro
           + QStringLiteral("\n\nTodos os arquivos já foram ajustados; execute o ajuste "
                            "novamente para concluí-lo.");
}

void Migracao::limpaTrava() const
{
    db::ExclusiveFileLock trava;
    QString motivo;
    if (trava.lock(m_pasta + QString::fromLatin1(ArquivoTrava), &motivo)
        != db::ExclusiveFileLock::Result::Locked)
        return;
    removeTrabalho();
    trava.removeAndUnlock();
}

// The folder of the program in a message: the operator reads file names.
QString Migracao::semPasta(QString texto) const
{
    return texto.replace(m_pasta, QString());
}

bool Migracao::executaPassos()
{
    QList<int> codigos;
    if (!verificaArquivos(&codigos))
        return false;

    // First every new file, in its work copy; the old files are only read.
    // A file found done is passed over for now: whether it is done is decided
    // again under the run's hold on it, right before the swaps.
    std::vector<Troca> trocas;
    const auto candidato = [&](const QString &vivo, const QString &modelo, const QString &trabalho,
                               const QString &backup, int codigo) {
        bool feito = false;
        if (!jaAjustado(vivo, modelo, &feito))
            return false;
        if (!feito && !constroi(modelo, trabalho, vivo, codigo > 0))
            return false;
        Troca t;
        t.modelo = modelo;
        t.trabalho = trabalho;
        t.vivo = vivo;
        t.backup = backup;
        t.codigo = codigo;
        t.feito = feito;
        trocas.push_back(std::move(t));
        return true;
    };
    // The system is replaced last: until then "Razozoz.mdb" and the old
    // system database let a stopped run be finished by the next one.
    Troca sistema;
    {
        if (!candidato(m_pasta + Sistema, m_modelos + NovoSistema, m_pasta + TrabalhoSistema,
                       m_pasta + BackupSistema, 0))
            return false;
        sistema = std::move(trocas.back());
        trocas.pop_back();
    }
    avisa(progresso, 70);
    for (int codigo : codigos) {
        const QString arquivo = m_pasta + Arquivo_Condominio(codigo);
        if (QFileInfo(arquivo).isFile()
            && !candidato(arquivo, m_modelos + Modelo, m_pasta + trabalhoCondominio(codigo),
                          m_pasta + ArquivoBackupCondominio(codigo), codigo))
            return false;
    }
    trocas.push_back(std::move(sistema));
    if (!m_recusas.isEmpty()) {
        m_erro = mensagemRecusas(m_recusas);
        return false;
    }

    // Every file held, and each decided from what it is under this hold: a
    // file passed over is still the new version's (another run may have put
    // the old one back since it was read), and each old file is the file its
    // copy was made from. One another station wrote since, or one that is no
    // longer what it was found to be, is copied (again), the others staying
    // free meanwhile.
    constexpr int Tentativas = 3;
    for (int vez = 1;; ++vez) {
        if (!travaTodos(trocas))
            return false;
        std::vector<Troca *> mudados;
        for (Troca &t : trocas) {
            bool ajustado = false;
            if (!passo([&](QString *e) {
                    try {
                        ajustado = esquema(t.velhoPreso.connection()) == m_esquemas[t.modelo];
                        return true;
                    } catch (const db::DbError &erro) {
                        *e = mensagemDoMotor(erro);
                        m_erroSistema = erroDoSistema(erro);
                        return false;
                    }
                })) {
                for (Troca &u : trocas)
                    u.velhoPreso.release();
                return false;
            }
            const bool eraFeito = t.feito;
            t.feito = ajustado;
            if (!ajustado && (eraFeito || t.velhoPreso.mark() != m_marcas.value(t.vivo)))
                mudados.push_back(&t);
        }
        if (mudados.empty())
            break;
        for (Troca &t : trocas)
            t.velhoPreso.release();
        if (vez == Tentativas) {
            m_erro = QStringLiteral("Outra estação continua gravando em %1 enquanto "
                                    "o ajuste copia esse arquivo. Feche o sistema nas outras "
                                    "estações e execute o ajuste novamente; nenhum arquivo foi "
                                    "alterado.")
                         .arg(nomeCurto(mudados.front()->vivo));
            return false;
        }
        for (Troca *t : mudados) {
            marca(QStringLiteral("alterado por outra estação"), t->vivo);
            if (!constroi(t->modelo, t->trabalho, t->vivo, t->codigo > 0))
                return false;
        }
        if (!m_recusas.isEmpty()) {
            m_erro = mensagemRecusas(m_recusas);
            return false;
        }
    }

    // Then the swap, with every copy ready and every file held, as long as
    // this run still keeps every other out. A file passed over stays held
    // until the last swap, as it was found.
    if (!m_trava.stillHeld()) {
        for (Troca &t : trocas)
            t.velhoPreso.release();
        return travaPerdida();
    }
    QList<int> trocados;
    for (Troca &t : trocas) {
        if (t.feito)
            continue;
        if (!troca(t)) {
            desfazTrocas(trocas);
            return false;
        }
        if (t.codigo > 0)
            trocados << t.codigo;
    }
    for (Troca &t : trocas) {
        t.novoPreso.release();
        t.velhoPreso.release();
    }
    m_migrados = trocados;
    m_situacao = Situacao::Concluida;
    return finaliza(codigos);
}

// Every file is the new version's: the backups kept aside go, and only then
// "Razozoz.mdb", without which the migration is not offered again. An
// earlier run stopped after its swaps may have left its own aside. Without
// the lock nothing more is removed: another run may be reading these files,
// and it (or the next one) finishes the clean-up.
bool Migracao::finaliza(const QList<int> &codigos)
{
    QStringList anteriores{m_pasta + BackupSistema + QStringLiteral(".anterior")};
    for (int codigo : codigos)
        anteriores << m_pasta + ArquivoBackupCondominio(codigo) + QStringLiteral(".anterior");
    for (const QString &a : anteriores)
        if (QFileInfo(a).isFile() && !passo([&](QString *e) { return removeArquivo(a, e); }))
            return false;
    return passo([&](QString *e) { return removeArquivo(m_pasta + NovoSistema, e); })
           && passo([&](QString *e) { return sincroniza(m_pasta, e, &m_erroSistema); });
}

bool VinculaEmailCodigoInterno(const QString &pasta, const QString &conexaoSistema, int codigo)
{
    if (codigo < 1 || codigo > 999)
        return false;
    try {
        {
            db::Connection sistema(conexaoSistema);
            if (!sistema.first(QStringLiteral("SELECT codigo FROM Clientes WHERE codigo = ?"),
                               {codigo}))
                return false;
        }
        db::Connection c(conexaoDe(pasta, Arquivo_Condominio(codigo)));
        db::Transaction t(c);
        c.exec(QStringLiteral("UPDATE Aptos SET codinterno = emailpro"));
        c.exec(QStringLiteral("UPDATE Aptos SET emailpro = '' WHERE NOT codinterno = ''"));
        t.commit();
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

} // namespace migracao
