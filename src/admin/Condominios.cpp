/*
 * Reads, checks, inserts, updates and deletes condominium rows in Clientes, and removes each
 * condominium's own database file together with its row. colunas and nomes pair each Condominio
 * member with its column, so reading, inserting and updating share one order. File renames and
 * removals go through ArquivosCondominio::atual(), which answers the default instance until
 * substitui installs another. Exclui_Condominio moves the file aside, deletes the row and then
 * deletes the file, undoing the earlier steps when a later one fails.
 */
#include "admin/Condominios.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "shell/ModGeral.h"

#include <QFileInfo>
#include <iterator>

namespace {

// The columns after the code, in the order of the insert.
constexpr QString Condominio::*colunas[] = {
    &Condominio::nome,   &Condominio::endereco, &Condominio::numero, &Condominio::complemento,
    &Condominio::bairro, &Condominio::cidade,   &Condominio::uf,     &Condominio::cep,
    &Condominio::cgc,    &Condominio::cpf,      &Condominio::ddd,    &Condominio::fone1,
    &Condominio::fone2,  &Condominio::fax,      &Condominio::email,  &Condominio::homepage,
    &Condominio::obs,
};
// Must stay aligned index by index with colunas; the static_assert below catches only a difference
// in count, not a swapped pair.
constexpr const char *nomes[] = {"nome",  "endereco", "numero", "complemento", "bairro", "cidade",
                                 "uf",    "cep",      "cgc",    "cpf",         "ddd",    "fone1",
                                 "fone2", "fax",      "email",  "homepage",    "obs"};
static_assert(std::size(colunas) == std::size(nomes));

// Gives seventeen parameters in colunas order, without the code. Inclui puts the code before them,
// and Altera puts it after them for its WHERE clause.
db::Params valores(const Condominio &k)
{
    db::Params p;
    for (const auto campo : colunas)
        p << k.*campo;
    return p;
}

ArquivosCondominio padrao;
// padrao is the default instance and emUso the one in use; substitui(nullptr) points emUso back at
// padrao.
ArquivosCondominio *emUso = &padrao;

} // namespace

bool ArquivosCondominio::renomeia(const QString &de, const QString &para, QString *erro)
{
    return db::renameDatabaseFile(de, para, erro);
}

bool ArquivosCondominio::remove(const QString &arquivo, QString *erro)
{
    return db::removeDatabaseFile(arquivo, erro);
}

ArquivosCondominio &ArquivosCondominio::atual()
{
    return *emUso;
}

void ArquivosCondominio::substitui(ArquivosCondominio *outro)
{
    emUso = outro ? outro : &padrao;
}

std::optional<Condominio> Le_Condominio(db::Connection &c, int codigo)
{
    const auto row = c.first(QStringLiteral("SELECT * FROM Clientes WHERE codigo = ?"), {codigo});
    // A code with no row gives an empty optional rather than an error.
    if (!row)
        return std::nullopt;
    Condominio k;
    k.codigo = int(row->integer(QStringLiteral("codigo")));
    for (std::size_t i = 0; i < std::size(colunas); ++i)
        k.*colunas[i] = row->text(QString::fromLatin1(nomes[i]));
    return k;
}

QStringList Confere_Condominio(db::Connection &c, const QString &codigo, const QString &nome,
                               bool novo)
{
    QStringList erros;
    bool numero = false;
    // The code is trimmed and then parsed: " 12 " passes, while "0", "1000" and "12a" fail. The
    // duplicate lookup runs only for a new record with a valid code, and all messages are
    // collected rather than stopping at the first one.
    const int valor = codigo.trimmed().toInt(&numero);
    if (!numero || valor < 1 || valor > 999)
        erros << QStringLiteral("Todo registro deve ter um código numérico válido !");
    else if (novo
             && c.first(QStringLiteral("SELECT codigo FROM Clientes WHERE codigo = ?"), {valor}))
        erros << QStringLiteral("Código Já Cadastrado, Troque o Número !");
    if (nome.trimmed().isEmpty())
        erros << QStringLiteral("O campo Empresa é obrigatório !");
    return erros;
}

void Inclui_Condominio(db::Connection &c, const Condominio &k)
{
    db::Params p{k.codigo};
    p << valores(k);
    // Eighteen placeholders: the code, then the seventeen columns from valores.
    c.exec(QStringLiteral("INSERT INTO Clientes(codigo,nome,endereco,numero,complemento,bairro,"
                          "cidade,uf,cep,cgc,cpf,ddd,fone1,fone2,fax,email,homepage,obs) "
                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           p);
}

int Altera_Condominio(db::Connection &c, const Condominio &k)
{
    db::Params p = valores(k);
    p << k.codigo;
    // Returns whatever c.exec gives for the update; a code with no row is not treated as an error
    // here.
    return c.exec(QStringLiteral("UPDATE Clientes SET nome = ?,endereco = ?,numero = ?,"
                                 "complemento = ?,bairro = ?,cidade = ?,uf = ?,cep = ?,cgc = ?,"
                                 "cpf = ?,ddd = ?,fone1 = ?,fone2 = ?,fax = ?,email = ?,"
                                 "homepage = ?,obs = ? WHERE codigo = ?"),
                  p);
}

bool Existe_Banco_Condominio(int codigo)
{
    // Looks for the file named by Arquivo_Condominio inside Pasta_Dados, joining the two by plain
    // concatenation.
    return QFileInfo::exists(Pasta_Dados() + Arquivo_Condominio(codigo));
}

// Every false return writes the message through erro, so callers must pass a valid pointer. A
// condominium with no file only loses its row.
bool Exclui_Condominio(db::Connection &c, int codigo, QString *erro)
{
    ArquivosCondominio &fs = ArquivosCondominio::atual();
    const QString nome = Arquivo_Condominio(codigo);
    const QString nomeAparte = nome + QStringLiteral(".excluir");
    const QString arquivo = Pasta_Dados() + nome;
    const QString aparte = Pasta_Dados() + nomeAparte;
    const auto falha = [&](const QString &motivo, const QString &situacao) {
        *erro = QStringLiteral("Não foi possível excluir o condomínio %1: %2. %3")
                    .arg(codigo)
                    .arg(motivo, situacao);
        return false;
    };
    const QString nadaAlterado = QStringLiteral("Nada foi alterado.");

    // Kept so that the row can be written again if the file stays.
    std::optional<Condominio> linha;
    try {
        // The row is read first so that a later failure can restore it; a missing row leaves linha
        // empty, and the deletion still goes on.
        linha = Le_Condominio(c, codigo);
    } catch (const db::DbError &e) {
        return falha(e.text(), nadaAlterado);
    }

    const bool temArquivo = QFileInfo::exists(arquivo);
    if (temArquivo) {
        // A leftover of an interrupted removal is never overwritten: it may
        // be the only copy of some condominium's data.
        if (QFileInfo::exists(aparte))
            return falha(QStringLiteral("já existe o arquivo %1, deixado por uma exclusão "
                                        "anterior; verifique-o e remova-o antes")
                             .arg(nomeAparte),
                         nadaAlterado);
        // Renaming the file instead of deleting it keeps it recoverable until the row is gone.
        QString por;
        if (!fs.renomeia(arquivo, aparte, &por))
            return falha(QStringLiteral("o arquivo %1 está em uso ou não pôde ser renomeado (%2)")
                             .arg(nome, por),
                         nadaAlterado);
    }

    // Undoes the rename; says where the file is when even that fails.
    const auto devolveArquivo = [&]() -> QString {
        // There is nothing to undo when there was no file; an empty answer means the file is back
        // under its own name.
        if (!temArquivo)
            return {};
        QString por;
        if (fs.renomeia(aparte, arquivo, &por))
            return {};
        return QStringLiteral("O arquivo foi mantido com o nome %1 (%2): renomeie-o para %3.")
            .arg(nomeAparte, por, nome);
    };

    try {
        // A failed row delete puts the file back, and the message then says either that nothing
        // changed or where the file was left.
        c.exec(QStringLiteral("DELETE FROM Clientes WHERE codigo = ?"), {codigo});
    } catch (const db::DbError &e) {
        const QString arquivoPerdido = devolveArquivo();
        return falha(e.text(), arquivoPerdido.isEmpty() ? nadaAlterado : arquivoPerdido);
    }
    if (!temArquivo)
        return true;

    // The file is removed only at this point; success here completes the deletion.
    QString por;
    if (fs.remove(aparte, &por))
        return true;
    // The file stays, so its row comes back with it.
    QString situacao = devolveArquivo();
    QString cadastro;
    // The row is written again only if it was read at the start.
    if (linha) {
        try {
            Inclui_Condominio(c, *linha);
        } catch (const db::DbError &e) {
            cadastro = QStringLiteral("O cadastro do condomínio não pôde ser refeito (%1): "
                                      "inclua-o de novo com o mesmo código.")
                           .arg(e.text());
        }
    }
    // Worked cases: with the file back and the row back, the message is "Nada foi alterado."; with
    // the file back but not the row, it is "O arquivo X foi mantido. " followed by the row
    // message; when the file could not be renamed back, the row message, if any, follows the
    // rename message.
    if (situacao.isEmpty() && cadastro.isEmpty())
        situacao = nadaAlterado;
    else if (situacao.isEmpty())
        situacao = QStringLiteral("O arquivo %1 foi mantido. ").arg(nome) + cadastro;
    else if (!cadastro.isEmpty())
        situacao += u' ' + cadastro;
    return falha(QStringLiteral("o arquivo %1 não pôde ser apagado (%2)").arg(nome, por), situacao);
}
