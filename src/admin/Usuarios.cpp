/*
 * Reads and writes Usuarios rows through the caller's db::Connection, mapping each row to a
 * Usuario and back. The nine right columns are handled through one table of column names and
 * member pointers, so reading a row, the parameters of the insert and the update, and the card's
 * fields all follow one order. Printer letters pass through Tipo_Impressora both on reading and on
 * writing, so only "M", "J", "L" or "S" reach the caller or the stored row from these functions.
 */
#include "admin/Usuarios.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

namespace {

// The nine rights, in the order of the table and of the card.
struct Direito
{
    const char *coluna;
    bool Usuario::*campo;
};
// The order matters: valoresDireitos appends values in this order, and the INSERT and UPDATE
// column lists name bdcon to cfbai in the same order, so a new entry also needs its column in both
// statements at the matching place.
constexpr Direito direitos[] = {
    {"bdcon", &Usuario::bdcon}, {"bdadi", &Usuario::bdadi}, {"bdexc", &Usuario::bdexc},
    {"bdalt", &Usuario::bdalt}, {"cfcon", &Usuario::cfcon}, {"cfadi", &Usuario::cfadi},
    {"cfexc", &Usuario::cfexc}, {"cfalt", &Usuario::cfalt}, {"cfbai", &Usuario::cfbai},
};

// The password column is never read into the Usuario, and a stored printer value outside M, J and
// L comes back as "S".
Usuario deLinha(const db::Row &r)
{
    Usuario u;
    u.codigo = int(r.integer(QStringLiteral("codigo")));
    u.nome = r.text(QStringLiteral("nome"));
    u.impressora = Tipo_Impressora(r.text(QStringLiteral("impressora")));
    u.dsenha = r.date(QStringLiteral("dsenha"));
    u.empat = int(r.integer(QStringLiteral("empat")));
    for (const Direito &d : direitos)
        u.*d.campo = r.yesNo(QString::fromLatin1(d.coluna));
    return u;
}

db::Params valoresDireitos(const Usuario &u)
{
    db::Params p;
    for (const Direito &d : direitos)
        p << (u.*d.campo);
    return p;
}

} // namespace

QString Tipo_Impressora(const QString &letra)
{
    // The comparison is exact and case-sensitive, so "m" or " M" also gives "S".
    if (letra == u"M" || letra == u"J" || letra == u"L")
        return letra;
    return QStringLiteral("S");
}

std::optional<Usuario> Le_Usuario(db::Connection &c, int codigo)
{
    const auto row = c.first(QStringLiteral("SELECT * FROM Usuarios WHERE codigo = ?"), {codigo});
    if (!row)
        return std::nullopt;
    return deLinha(*row);
}

QStringList Confere_Usuario(db::Connection &c, const Usuario &u, bool novo)
{
    QStringList erros;
    // Only a new user is checked for a taken code; an edit keeps the code it already has.
    if (novo && c.first(QStringLiteral("SELECT codigo FROM Usuarios WHERE codigo = ?"), {u.codigo}))
        erros << QStringLiteral("Código Já Cadastrado, Troque o Número !");
    // The reserved-name check uses the trimmed name, while the duplicate query sends the name as
    // typed. In that query the second parameter is novo: for a new user it is true and any row
    // with the name matches; in an edit it is false, so only a row with another code counts, e.g.
    // user 5 saving his own name finds nothing, but finds user 6 if he has it.
    const QString nome = u.nome.trimmed();
    if (nome.isEmpty()) {
        erros << QStringLiteral("O nome do usuário é obrigatório !");
        // The early return skips both name checks, so an empty name yields at most two findings.
        return erros;
    }
    // Being the administrator is a flag of his own login, but a row with his
    // name would still pass for him wherever a name is shown or typed.
    if (nome.compare(QStringLiteral("Administrador"), Qt::CaseInsensitive) == 0)
        erros << QStringLiteral("O nome Administrador é reservado ao sistema, Troque o Nome !");
    // The login finds a user by name with the column's own comparison, so two
    // names it takes for one must not both be stored. A new user's code is
    // not his yet: any row with the name belongs to someone else.
    else if (c.first(QStringLiteral(
                         "SELECT codigo FROM Usuarios WHERE nome = ? AND (? OR codigo <> ?)"),
                     {u.nome, novo, u.codigo}))
        erros << QStringLiteral("Nome Já Cadastrado para outro usuário, Troque o Nome !");
    return erros;
}

void Inclui_Usuario(db::Connection &c, const Usuario &u, const QString &senha)
{
    // The transform is computed before anything is written, so a transform that fails, answered as
    // an empty string, throws and no row is inserted.
    const QString transformada = Transforma_Senha(senha);
    if (transformada.isEmpty())
        throw db::DbError(QStringLiteral("Não foi possível transformar a senha; o usuário não "
                                         "foi incluído."));
    // The parameters follow the column list: the six plain columns, then the nine rights from
    // valoresDireitos. The printer letter is normalised, and dsenha is always today.
    db::Params p{
        u.codigo, u.nome, transformada, Tipo_Impressora(u.impressora), QDate::currentDate(),
        u.empat};
    p << valoresDireitos(u);
    c.exec(QStringLiteral("INSERT INTO Usuarios(codigo,nome,senha,impressora,dsenha,empat,"
                          "bdcon,bdadi,bdexc,bdalt,cfcon,cfadi,cfexc,cfalt,cfbai) "
                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           p);
}

int Altera_Usuario(db::Connection &c, const Usuario &u)
{
    // The code is appended after the rights because it is the WHERE parameter; senha and dsenha
    // are absent from the SET list, so an edit keeps both.
    db::Params p{u.nome, Tipo_Impressora(u.impressora), u.empat};
    p << valoresDireitos(u) << u.codigo;
    return c.exec(QStringLiteral("UPDATE Usuarios SET nome = ?,impressora = ?,empat = ?,"
                                 "bdcon = ?,bdadi = ?,bdexc = ?,bdalt = ?,"
                                 "cfcon = ?,cfadi = ?,cfexc = ?,cfalt = ?,cfbai = ? "
                                 "WHERE codigo = ?"),
                  p);
}

int Exclui_Usuario(db::Connection &c, int codigo)
{
    return c.exec(QStringLiteral("DELETE FROM Usuarios WHERE codigo = ?"), {codigo});
}

// The empty check is repeated here because the transform arrives already computed by the caller;
// an empty one throws, and the stored password and its date stay as they were.
int Grava_Senha(db::Connection &c, int codigo, const QString &transformada)
{
    if (transformada.isEmpty())
        throw db::DbError(
            QStringLiteral("Não foi possível transformar a senha; a senha não foi alterada."));
    return c.exec(QStringLiteral("UPDATE Usuarios SET senha = ?,dsenha = ? WHERE codigo = ?"),
                  {transformada, QDate::currentDate(), codigo});
}

std::optional<QString> Le_Impressora(db::Connection &c, int codigo)
{
    const auto row =
        c.first(QStringLiteral("SELECT impressora FROM Usuarios WHERE codigo = ?"), {codigo});
    if (!row)
        return std::nullopt;
    return Tipo_Impressora(row->text(QStringLiteral("impressora")));
}

int Grava_Impressora(db::Connection &c, int codigo, const QString &letra)
{
    // The letter is normalised before storing, so an unknown letter is saved as "S".
    return c.exec(QStringLiteral("UPDATE Usuarios SET impressora = ? WHERE codigo = ?"),
                  {Tipo_Impressora(letra), codigo});
}

std::optional<report::Report> Cartao_Usuario(db::Connection &c, int codigo)
{
    // The inner join keeps the rule that only a user whose active condominium
    // is registered has a card.
    const auto row = c.first(QStringLiteral("SELECT Usuarios.*,Clientes.nome AS nomecli "
                                            "FROM Usuarios INNER JOIN Clientes "
                                            "ON Usuarios.empat = Clientes.codigo "
                                            "WHERE Usuarios.codigo = ?"),
                             {codigo});
    if (!row)
        return std::nullopt;

    using report::FieldKind;
    report::Report r = Abre_Relatorio(QStringLiteral("Usuario.rpt"));
    // Every fixed field is declared as text and the card gets a single row; the values list must
    // keep the same order as campos, which the loop below preserves by appending a field and its
    // value together.
    QList<report::Field> campos = {
        {QStringLiteral("codigo"), FieldKind::Text},  {QStringLiteral("nome"), FieldKind::Text},
        {QStringLiteral("data"), FieldKind::Text},    {QStringLiteral("codcli"), FieldKind::Text},
        {QStringLiteral("nomecli"), FieldKind::Text}, {QStringLiteral("imp"), FieldKind::Text},
    };
    // Code and active condominium go to the card as text, and the password date is formatted
    // "dd/MM/yyyy" before it is stored in the row.
    QVariantList valores = {
        row->text(QStringLiteral("codigo")),
        row->text(QStringLiteral("nome")),
        row->date(QStringLiteral("dsenha")).toString(QStringLiteral("dd/MM/yyyy")),
        row->text(QStringLiteral("empat")),
        row->text(QStringLiteral("nomecli")),
        row->text(QStringLiteral("impressora")), // the letter as stored
    };
    // For each right, e.g. column "cfbai", a YesNo field "Cfbai" is declared and the yes/no value
    // of the same column is added, so the nine rights follow the six fixed fields in table order.
    for (const Direito &d : direitos) {
        QString nome = QString::fromLatin1(d.coluna);
        nome[0] = nome[0].toUpper(); // the card's fields are "Bdcon" .. "Cfbai"
        campos << report::Field{nome, FieldKind::YesNo};
        valores << row->yesNo(QString::fromLatin1(d.coluna));
    }
    r.table().setFields(campos);
    r.table().addRow(valores);
    // Formulas_Padrao runs before the uEmpat setting below, so that setting is the last one made.
    // The test reads the global gEmpat, not the empat of the user on the card.
    Formulas_Padrao(r);
    // No condominium active (the administrator): no "Condomínio: 0 - " line.
    if (gEmpat <= 0)
        r.setFormula(QStringLiteral("uEmpat"), QString());
    return r;
}

void Imprime_Cartao_Usuario(int codigo)
{
    // The busy state is cleared on both paths before any message box or preview appears.
    ui::setBusy(true);
    std::optional<report::Report> cartao;
    try {
        // The connection lives only inside the try block, so it is destroyed before the preview
        // opens.
        db::Connection c(gConexaoSistema);
        cartao = Cartao_Usuario(c, codigo);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    if (cartao)
        cartao->preview(QStringLiteral("Cadastro de Usuário"));
}
