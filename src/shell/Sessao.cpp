#include "shell/Sessao.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Startup.h"

#include <QFileInfo>
#include <QStringList>

QString Titulo_Principal()
{
    QString t = startupTitle(gNomeCliente);
    if (gAdministrador)
        return t + QStringLiteral("  -  Usuário: Administrador");
    return t + QStringLiteral("  -  Usuário: ") + gUsuario + QStringLiteral("  -  Empresa Ativa: ")
           + QString::number(gEmpat) + QStringLiteral(" - ") + gNomeEmpat;
}

bool Cria_Banco_Condominio(int codigo, QString *erro)
{
    const QString finalName = Pasta_Dados() + Arquivo_Condominio(codigo);
    // The operator reads the file he knows and the cause in words.
    const auto fail = [&](const QString &why) {
        *erro = QStringLiteral("Não foi possível criar o banco de dados do condomínio %1 (%2): %3.")
                    .arg(codigo)
                    .arg(Arquivo_Condominio(codigo), why);
        return false;
    };
    if (QFileInfo::exists(finalName))
        return fail(QStringLiteral("o arquivo %1 já existe").arg(Arquivo_Condominio(codigo)));
    // The copy of the model with its two companies is made whole before it
    // reaches the disk, through a file nobody else can open or replace, with
    // the access of the folder's databases from its first byte: every write
    // checked and synced, so a full disk or a file-size limit is told by its
    // cause, never taken for a copy.
    const QString insert = QStringLiteral("INSERT INTO Pjuridica(codigo,nome,tipo) VALUES(0,?,?)");
    QString why;
    if (!db::createDatabaseFile(gPath + QStringLiteral("Matrix.mdb"), finalName,
                                db::databaseAccess(Pasta_Dados()),
                                {{insert, {QStringLiteral("(Nenhum)"), QStringLiteral("0")}},
                                 {insert, {QStringLiteral("(Nenhum)"), QStringLiteral("1")}}},
                                &why))
        return fail(why);
    return true;
}

ResultadoLogin Confere_Login(const QString &login, const QString &senha)
{
    const Instalacao &inst = instalacaoAtual();
    if (!inst.adminLogin.isEmpty() && login == inst.adminLogin
        && Confere_Mestre(senha, inst.adminSenha)) {
        gUsuario = QStringLiteral("Administrador");
        gAdministrador = true;
        return ResultadoLogin::Administrador;
    }
    if (login.isEmpty() || senha.isEmpty())
        return ResultadoLogin::Vazio;

    db::Connection c(gConexaoSistema);
    // Names compare without regard to case; where names repeat, the lowest code wins.
    const auto row = c.first(
        QStringLiteral("SELECT * FROM Usuarios WHERE nome = ? ORDER BY codigo LIMIT 1"), {login});
    if (!row || !Confere_Senha(senha, row->text(QStringLiteral("senha"))))
        return ResultadoLogin::Recusado;

    gAdministrador = false;
    gUsuario = row->text(QStringLiteral("nome"));
    gCodUsuario = int(row->integer(QStringLiteral("codigo")));
    gImpressora = row->text(QStringLiteral("impressora"));
    gEmpat = int(row->integer(QStringLiteral("empat")));
    const auto cliente =
        c.first(QStringLiteral("SELECT nome FROM Clientes WHERE codigo = ?"), {gEmpat});
    gNomeEmpat = cliente && !cliente->text(QStringLiteral("nome")).trimmed().isEmpty()
                     ? cliente->text(QStringLiteral("nome"))
                     : QString();
    gSaidaDireta = false;
    return ResultadoLogin::Usuario;
}

bool Tem_Direito(const QString &coluna)
{
    static const QStringList rights = {QStringLiteral("cfcon"), QStringLiteral("cfadi"),
                                       QStringLiteral("cfexc"), QStringLiteral("cfalt"),
                                       QStringLiteral("cfbai")};
    if (!rights.contains(coluna) || gAdministrador)
        return false;
    try {
        db::Connection c(gConexaoSistema);
        const auto row = c.first(QStringLiteral("SELECT ") + coluna
                                     + QStringLiteral(" FROM Usuarios WHERE codigo = ?"),
                                 {gCodUsuario});
        return row && row->yesNo(coluna);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
}

bool Verifica_Direito(const QString &coluna, const QString &recusa)
{
    ui::setBusy(true);
    const bool ok = Tem_Direito(coluna);
    ui::setBusy(false);
    if (!ok)
        ui::msgCritical(recusa, QStringLiteral("Atenção..."));
    return ok;
}

void Grava_Empresa_Ativa(int codigo)
{
    db::Connection c(gConexaoSistema);
    c.exec(QStringLiteral("UPDATE Usuarios SET empat = ? WHERE codigo = ?"), {codigo, gCodUsuario});
}
