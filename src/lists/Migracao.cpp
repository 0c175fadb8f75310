#include "lists/Migracao.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "shell/ModGeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <filesystem>
#include <system_error>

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
const QString Andamento = QStringLiteral("Ajuste.andamento");
const QString MarcaSistema = QStringLiteral("sistema");

QString nomeCurto(const QString &arquivo)
{
    return QFileInfo(arquivo).fileName();
}

// A database file and its rollback journal go together.
bool removeBanco(const QString &arquivo, QString *erro)
{
    if (db::removeDatabaseFile(arquivo, erro))
        return true;
    erro->prepend(QStringLiteral("Erro número 0 "));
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

// Copies a whole file under a temporary name, then renames it over the
// destination: an old copy stays until the new one is complete.
bool copiaBanco(const QString &de, const QString &para, QString *erro)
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
    if (!renomeiaBanco(temporario, para, erro)) {
        QFile::remove(temporario);
        return false;
    }
    return true;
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
                    .arg(velha, arquivo, e.text());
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
        *erro = QStringLiteral("Não foi possível abrir %1: %2").arg(arquivo, e.text());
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
        *erro = QStringLiteral("Não foi possível copiar os dados de %1: %2").arg(arquivo, e.text());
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

QStringList Migracao::lidosDoAndamento() const
{
    QFile f(m_pasta + Andamento);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool Migracao::marcaAndamento(const QString &linha)
{
    return passo([&](QString *erro) {
        QSaveFile f(m_pasta + Andamento);
        QStringList linhas = lidosDoAndamento();
        linhas << linha;
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)
            && f.write((linhas.join(u'\n') + u'\n').toUtf8()) >= 0 && f.commit())
            return true;
        *erro = QStringLiteral("Erro número %1 Não foi possível gravar %2: %3")
                    .arg(int(f.error()))
                    .arg(Andamento, f.errorString());
        return false;
    });
}

static void avisa(const std::function<void(int)> &progresso, int valor)
{
    if (progresso)
        progresso(valor);
}

bool Migracao::preparaSistema(const QString &trabalho)
{
    // A fresh copy every time: a run interrupted here leaves nothing behind
    // that a second run would copy again.
    if (!passo([&](QString *e) { return removeBanco(trabalho, e); })
        || !passo([&](QString *e) { return copiaBanco(m_pasta + NovoSistema, trabalho, e); }))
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
                [&] { avisa(progresso, TabelasSistema[i++].progresso); }, &erro))
            return true;
    } catch (const db::DbError &e) {
        erro = e.text();
    }
    m_erro = erro;
    return false;
}

bool Migracao::migraCondominio(int codigo)
{
    const QString arquivo = Arquivo_Condominio(codigo);
    const QString trabalho = m_pasta + TrabalhoCondominio;
    avisa(progresso, 0);
    if (!passo([&](QString *e) { return removeBanco(trabalho, e); })
        || !passo([&](QString *e) { return copiaBanco(m_pasta + Modelo, trabalho, e); }))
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
            [&] { avisa(progresso, valor = std::min(valor + 2, 66)); }, &erro);
    } catch (const db::DbError &e) {
        erro = e.text();
    }
    if (!ok) {
        QString ignorado;
        removeBanco(trabalho, &ignorado);
        m_erro = erro;
        return false;
    }
    avisa(progresso, 100);
    // The old file is copied to its backup before the finished copy takes
    // its name in one rename: the condominium never stands without its file.
    const QString backup = m_pasta + ArquivoBackupCondominio(codigo);
    if (!passo([&](QString *e) { return copiaBanco(m_pasta + arquivo, backup, e); })
        || !passo([&](QString *e) { return renomeiaBanco(trabalho, m_pasta + arquivo, e); }))
        return false;
    return marcaAndamento(QString::number(codigo));
}

bool Migracao::executa()
{
    m_erro.clear();
    m_migrados.clear();
    avisa(progresso, 0);
    const QStringList feitos = lidosDoAndamento();
    const QString trabalho = m_pasta + TrabalhoSistema;

    if (!feitos.contains(MarcaSistema)) {
        if (!preparaSistema(trabalho))
            return false;
        QList<int> codigos;
        try {
            db::Connection c(conexaoDe(m_pasta, TrabalhoSistema));
            for (const db::Row &r :
                 c.query(QStringLiteral("SELECT codigo FROM Clientes ORDER BY codigo")))
                codigos << int(r.integer(QStringLiteral("codigo")));
        } catch (const db::DbError &e) {
            m_erro = e.text();
            return false;
        }
        avisa(progresso, 70);
        for (int codigo : codigos) {
            if (feitos.contains(QString::number(codigo)))
                continue;
            if (!QFileInfo(m_pasta + Arquivo_Condominio(codigo)).isFile())
                continue;
            if (!migraCondominio(codigo))
                return false;
            m_migrados << codigo;
        }
        if (!passo([&](QString *e) {
                return copiaBanco(m_pasta + Sistema, m_pasta + BackupSistema, e);
            })
            || !passo([&](QString *e) { return renomeiaBanco(trabalho, m_pasta + Sistema, e); })
            || !marcaAndamento(MarcaSistema))
            return false;
    }
    // Only now is the migration done: without "Razozoz.mdb" it is not offered again.
    if (!passo([&](QString *e) { return removeBanco(m_pasta + NovoSistema, e); }))
        return false;
    QFile::remove(m_pasta + Andamento);
    avisa(progresso, 100);
    return true;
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
