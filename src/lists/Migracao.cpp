#include "lists/Migracao.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "shell/ModGeral.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>
#include <unistd.h>

namespace migracao {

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
const QString TrabalhoCondominio = QStringLiteral("AjMatrix.mdb");

QString nomeCurto(const QString &arquivo)
{
    return QFileInfo(arquivo).fileName();
}

// A database file and its rollback journal go together.
bool removeBanco(const QString &arquivo, QString *erro)
{
    QString motivo;
    if (db::removeDatabaseFile(arquivo, &motivo))
        return true;
    *erro = QStringLiteral("Erro número 0 Não foi possível remover %1: %2")
                .arg(nomeCurto(arquivo), motivo);
    return false;
}

// Renames over the destination in one step (the destination never goes
// missing). A file with a journal beside it is in the middle of a write and
// is not moved; a journal left under the destination's name would be rolled
// into the new file, so it must not be there either.
bool renomeiaBanco(const QString &de, const QString &para, QString *erro)
{
    for (const QString &j : {db::journalOf(de), db::journalOf(para)}) {
        if (QFile::exists(j)) {
            *erro = QStringLiteral("Erro número 0 O banco de dados %1 está em uso ou não foi "
                                   "fechado corretamente (existe %2).")
                        .arg(nomeCurto(j.chopped(8)), nomeCurto(j));
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(de).toStdString()),
                            std::filesystem::path(QFile::encodeName(para).toStdString()), ec);
    if (ec) {
        *erro = QStringLiteral("Erro número %1 Não foi possível renomear %2 para %3: %4")
                    .arg(ec.value())
                    .arg(nomeCurto(de), nomeCurto(para), QString::fromLocal8Bit(ec.message()));
        return false;
    }
    return true;
}

// Makes what was written under this name (a file, or the names in a folder)
// reach the disk before a later step counts on it.
bool sincroniza(const QString &caminho, QString *erro)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fsync(fd) == 0) {
        ::close(fd);
        return true;
    }
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    *erro = QStringLiteral("Erro número %1 Não foi possível gravar %2 no disco: %3")
                .arg(e)
                .arg(caminho, QString::fromLocal8Bit(std::strerror(e)));
    return false;
}

QString aspas(const QString &identificador)
{
    QString s = identificador;
    s.replace(u'"', QLatin1String("\"\""));
    return u'"' + s + u'"';
}

QString uriDe(const QString &arquivo)
{
    QString caminho = QFileInfo(arquivo).absoluteFilePath();
    caminho.replace(u'%', QLatin1String("%25"))
        .replace(u'?', QLatin1String("%3f"))
        .replace(u'#', QLatin1String("%23"));
    // Read-write so that a journal left by an interrupted write is rolled
    // back before the rows are read; never created.
    return QStringLiteral("file:") + caminho + QStringLiteral("?mode=rw");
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
// connection is the work copy's, but the file at fault is the old one.
QString textoDoMotor(const db::DbError &e, const QString &arquivo)
{
    if (e.inUse())
        return QStringLiteral("o banco de dados %1 está em uso por outra estação (%2)")
            .arg(arquivo, e.engineText());
    return e.engineText();
}

// Copies every row of one table of the attached old file into the table of
// the same name, columns matched by name. False with the reason when rows
// would be lost; a table the old file does not have is passed over.
bool copiaTabela(db::Connection &c, const QString &tabela, const QString &arquivo, QString *erro)
{
    const QString velha = nomeReal(c, QStringLiteral("velho"), tabela);
    if (velha.isEmpty())
        return true;
    const QString nova = nomeReal(c, QStringLiteral("main"), tabela);
    if (nova.isEmpty()) {
        const qint64 linhas =
            c.scalar(QStringLiteral("SELECT count(*) FROM velho.%1").arg(aspas(velha)))
                .toLongLong();
        if (linhas == 0)
            return true;
        *erro = QStringLiteral("A tabela %1 de %2 não existe na nova versão; suas %3 linhas "
                               "não podem ser copiadas.")
                    .arg(velha, arquivo)
                    .arg(linhas);
        return false;
    }
    const QStringList antigas = colunas(c, QStringLiteral("velho"), velha);
    const QStringList novas = colunas(c, QStringLiteral("main"), nova);
    QStringList lista;
    for (const QString &col : antigas) {
        if (!novas.contains(col, Qt::CaseInsensitive)) {
            *erro = QStringLiteral("A coluna %1 da tabela %2 de %3 não existe na nova versão.")
                        .arg(col, velha, arquivo);
            return false;
        }
        lista << aspas(col);
    }
    const QString cols = lista.join(QStringLiteral(", "));
    try {
        // A row of the template with the key of an old row gives way to it:
        // the installation's own settings win.
        c.exec(QStringLiteral("INSERT OR REPLACE INTO main.%1 (%2) SELECT %2 FROM velho.%3")
                   .arg(aspas(nova), cols, aspas(velha)));
    } catch (const db::DbError &e) {
        *erro = QStringLiteral("A tabela %1 de %2 não pôde ser copiada: %3")
                    .arg(velha, arquivo, textoDoMotor(e, arquivo));
        return false;
    }
    return true;
}

// Copies the named tables (then, when extras, every other table of the old
// file) from the old file into the database c is open on, in one transaction.
bool copiaDados(db::Connection &c, const QString &pastaArquivo, const QStringList &tabelas,
                bool extras, const QStringList &esvaziar, const std::function<void()> &aposTabela,
                QString *erro)
{
    const QString arquivo = nomeCurto(pastaArquivo);
    try {
        c.exec(QStringLiteral("ATTACH DATABASE ? AS velho"), {uriDe(pastaArquivo)});
    } catch (const db::DbError &e) {
        *erro =
            QStringLiteral("Não foi possível abrir %1: %2").arg(arquivo, textoDoMotor(e, arquivo));
        return false;
    }
    bool ok = true;
    try {
        db::Transaction t(c);
        // The template's settings rows give way to the old file's own.
        for (const QString &tabela : esvaziar) {
            const QString nome = nomeReal(c, QStringLiteral("main"), tabela);
            if (!nome.isEmpty() && !nomeReal(c, QStringLiteral("velho"), tabela).isEmpty())
                c.exec(QStringLiteral("DELETE FROM main.%1").arg(aspas(nome)));
        }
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
            if (!copiaTabela(c, tabela, arquivo, erro)) {
                ok = false;
                break;
            }
            if (aposTabela)
                aposTabela();
        }
        if (ok)
            t.commit();
    } catch (const db::DbError &e) {
        *erro = QStringLiteral("Não foi possível copiar os dados de %1: %2")
                    .arg(arquivo, textoDoMotor(e, arquivo));
        ok = false;
    }
    try {
        c.execRaw(QStringLiteral("DETACH DATABASE velho"));
    } catch (const db::DbError &) {
        // The connection is closed right after; the attachment goes with it.
    }
    return ok;
}

QString conexaoDe(const QString &pasta, const QString &arquivo)
{
    return db::connectionString(pasta, arquivo, QString());
}

QString mensagemDoMotor(const db::DbError &e)
{
    return QStringLiteral("Erro número %1 %2").arg(e.engineCode()).arg(e.text());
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
        *erro = QStringLiteral("Erro número %1 O banco de dados %2 está danificado: %3")
                    .arg(SQLITE_CORRUPT)
                    .arg(nomeCurto(caminho), achado);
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

Migracao::Migracao(QString pasta) : m_pasta(std::move(pasta)) {}

bool Migracao::pendente() const
{
    return QFileInfo(m_pasta + NovoSistema).isFile();
}

bool Migracao::passo(const std::function<bool(QString *)> &acao)
{
    for (;;) {
        QString mensagem;
        if (acao(&mensagem))
            return true;
        if (!falhaArquivo || falhaArquivo(mensagem) == Resposta::Interromper) {
            m_erro = mensagem;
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
    if (!removeBanco(arquivo, erro))
        return false;
    if (havia)
        marca(QStringLiteral("removido"), arquivo);
    return true;
}

// Renames over the destination in one step (the destination never goes
// missing), then makes the new name last.
bool Migracao::renomeiaArquivo(const QString &de, const QString &para, QString *erro)
{
    if (!renomeiaBanco(de, para, erro))
        return false;
    marca(QStringLiteral("renomeado"), para);
    if (!sincroniza(m_pasta, erro))
        return false;
    marca(QStringLiteral("pasta gravada"), para);
    return true;
}

// Copies a whole file under a temporary name, on disk, then renames it over
// the destination: an old copy stays until the new one is complete.
bool Migracao::copiaArquivo(const QString &de, const QString &para, QString *erro)
{
    const QString temporario = para + QStringLiteral(".tmp");
    QFile::remove(temporario);
    QFile origem(de);
    if (!origem.copy(temporario)) {
        *erro = QStringLiteral("Erro número %1 Não foi possível copiar %2 para %3: %4")
                    .arg(int(origem.error()))
                    .arg(nomeCurto(de), nomeCurto(para), origem.errorString());
        QFile::remove(temporario);
        return false;
    }
    marca(QStringLiteral("copiado"), temporario);
    if (!sincroniza(temporario, erro)) {
        QFile::remove(temporario);
        return false;
    }
    marca(QStringLiteral("gravado"), temporario);
    if (!renomeiaArquivo(temporario, para, erro)) {
        QFile::remove(temporario);
        return false;
    }
    return true;
}

// The work files of the run; none of them holds anything a later run needs.
void Migracao::removeTrabalho()
{
    for (const QString &arquivo : {TrabalhoSistema, TrabalhoCondominio}) {
        QString ignorado;
        removeBanco(m_pasta + arquivo, &ignorado);
        removeBanco(m_pasta + arquivo + QStringLiteral(".tmp"), &ignorado);
    }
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
            return false;
        }
    });
}

// Every database the run reads, checked before any file is changed; the
// condominium codes come from the system database in use.
bool Migracao::verificaArquivos(QList<int> *codigos)
{
    for (const QString &arquivo : {NovoSistema, Modelo, Sistema})
        if (!passo([&](QString *e) {
                return verificaBanco(m_pasta + arquivo, &m_esquemas[m_pasta + arquivo], e);
            }))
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

bool Migracao::preparaSistema(const QString &trabalho)
{
    // A fresh copy every time: a run interrupted here leaves nothing behind
    // that a second run would copy again.
    if (!passo([&](QString *e) { return removeArquivo(trabalho, e); })
        || !passo([&](QString *e) { return copiaArquivo(m_pasta + NovoSistema, trabalho, e); }))
        return false;
    QString erro;
    try {
        db::Connection c(conexaoDe(m_pasta, TrabalhoSistema));
        QStringList nomes;
        for (const TabelaSistema &t : TabelasSistema)
            nomes << QString::fromLatin1(t.nome);
        int i = 0;
        if (copiaDados(
                c, m_pasta + Sistema, nomes, false, {},
                [&] {
                    if (i == 0)
                        marca(QStringLiteral("em cópia"), trabalho);
                    avisa(progresso, TabelasSistema[i++].progresso);
                },
                &erro)) {
            marca(QStringLiteral("preenchido"), trabalho);
            return true;
        }
    } catch (const db::DbError &e) {
        erro = mensagemDoMotor(e);
    }
    m_erro = erro;
    return false;
}

bool Migracao::migraCondominio(int codigo)
{
    const QString arquivo = Arquivo_Condominio(codigo);
    const QString trabalho = m_pasta + TrabalhoCondominio;
    avisa(progresso, 0);
    if (!passo([&](QString *e) { return removeArquivo(trabalho, e); })
        || !passo([&](QString *e) { return copiaArquivo(m_pasta + Modelo, trabalho, e); }))
        return false;
    QString erro;
    bool ok = false;
    try {
        db::Connection c(conexaoDe(m_pasta, TrabalhoCondominio));
        QStringList nomes;
        for (const char *t : TabelasCondominio)
            nomes << QString::fromLatin1(t);
        int valor = 0;
        ok = copiaDados(
            c, m_pasta + arquivo, nomes, true,
            {QStringLiteral("Parametros"), QStringLiteral("Pjuridica"), QStringLiteral("RBalRec")},
            [&] {
                if (valor == 0)
                    marca(QStringLiteral("em cópia"), trabalho);
                avisa(progresso, valor = std::min(valor + 2, 66));
            },
            &erro);
    } catch (const db::DbError &e) {
        erro = mensagemDoMotor(e);
    }
    if (!ok) {
        m_erro = erro;
        return false;
    }
    marca(QStringLiteral("preenchido"), trabalho);
    avisa(progresso, 100);
    // The old file is copied to its backup before the finished copy takes
    // its name in one rename: the condominium never stands without its file.
    const QString backup = m_pasta + ArquivoBackupCondominio(codigo);
    return passo([&](QString *e) { return copiaArquivo(m_pasta + arquivo, backup, e); })
           && passo([&](QString *e) { return renomeiaArquivo(trabalho, m_pasta + arquivo, e); });
}

bool Migracao::executa()
{
    m_erro.clear();
    m_migrados.clear();
    m_esquemas.clear();
    avisa(progresso, 0);
    const bool ok = executaPassos();
    // Work copies are made afresh by every run: none is left behind.
    removeTrabalho();
    if (ok)
        avisa(progresso, 100);
    return ok;
}

bool Migracao::executaPassos()
{
    QList<int> codigos;
    if (!verificaArquivos(&codigos))
        return false;

    const QString trabalho = m_pasta + TrabalhoSistema;
    bool sistemaFeito = false;
    if (!jaAjustado(m_pasta + Sistema, m_pasta + NovoSistema, &sistemaFeito))
        return false;
    if (!sistemaFeito) {
        if (!preparaSistema(trabalho))
            return false;
        // The condominiums are those of the new system database, once filled.
        try {
            db::Connection c(conexaoDe(m_pasta, TrabalhoSistema));
            codigos.clear();
            for (const db::Row &r :
                 c.query(QStringLiteral("SELECT codigo FROM Clientes ORDER BY codigo")))
                codigos << int(r.integer(QStringLiteral("codigo")));
        } catch (const db::DbError &e) {
            m_erro = mensagemDoMotor(e);
            return false;
        }
    }
    avisa(progresso, 70);
    for (int codigo : codigos) {
        const QString arquivo = m_pasta + Arquivo_Condominio(codigo);
        if (!QFileInfo(arquivo).isFile())
            continue;
        bool feito = false;
        if (!jaAjustado(arquivo, m_pasta + Modelo, &feito))
            return false;
        if (feito)
            continue;
        if (!migraCondominio(codigo))
            return false;
        m_migrados << codigo;
    }
    if (!sistemaFeito && (!passo([&](QString *e) {
            return copiaArquivo(m_pasta + Sistema, m_pasta + BackupSistema, e);
        }) || !passo([&](QString *e) { return renomeiaArquivo(trabalho, m_pasta + Sistema, e); })))
        return false;
    // Only now is the migration done: without "Razozoz.mdb" it is not offered again.
    return passo([&](QString *e) { return removeArquivo(m_pasta + NovoSistema, e); })
           && passo([&](QString *e) { return sincroniza(m_pasta, e); });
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
