#include "shell/Sessao.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Startup.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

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
    const QString finalName = gPath + Arquivo_Condominio(codigo);
    const QString tmpName = finalName + QStringLiteral(".novo");
    // The operator reads the file he knows (never the temporary name) and the
    // cause in words.
    const auto fail = [&](const QString &why) {
        QString ignored;
        db::removeDatabaseFile(tmpName, &ignored);
        *erro = QStringLiteral("Não foi possível criar o banco de dados do condomínio %1 (%2): %3.")
                    .arg(codigo)
                    .arg(Arquivo_Condominio(codigo), why);
        return false;
    };
    if (QFileInfo::exists(finalName))
        return fail(QStringLiteral("o arquivo %1 já existe").arg(Arquivo_Condominio(codigo)));
    // A leftover of an attempt that died halfway, with its journal: never
    // opened again, as the journal would roll old pages into the new copy.
    QString why;
    if (!db::removeDatabaseFile(tmpName, &why) || !db::clearStaleJournal(tmpName, &why))
        return fail(why);
    // Every write checked and synced: a full disk or a file-size limit is
    // told by its cause, never taken for a copy.
    int systemError = 0;
    bool reading = false;
    if (!db::copyDatabaseFile(gPath + QStringLiteral("Matrix.mdb"), tmpName, &why, &systemError,
                              &reading))
        return fail(reading ? QStringLiteral("o modelo Matrix.mdb não pôde ser lido (%1)")
                                  .arg(db::systemCause(systemError ? systemError : EIO))
                            : db::systemCause(systemError ? systemError : EIO));
    QFile::setPermissions(tmpName, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    try {
        db::Connection c(db::connectionString(QString(), tmpName, gSenhaBanco));
        db::Transaction tx(c);
        const QString insert =
            QStringLiteral("INSERT INTO Pjuridica(codigo,nome,tipo) VALUES(0,?,?)");
        c.exec(insert, {QStringLiteral("(Nenhum)"), QStringLiteral("0")});
        c.exec(insert, {QStringLiteral("(Nenhum)"), QStringLiteral("1")});
        tx.commit();
    } catch (const db::DbError &e) {
        return fail(db::engineCause(e));
    }
    // The rename moves aside a journal left under the final name by a
    // database that is gone.
    if (!db::renameDatabaseFile(tmpName, finalName, &why))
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
