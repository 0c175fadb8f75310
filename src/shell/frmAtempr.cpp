/*
 * A modal dialog for choosing the active condominium. The constructor builds the code box, the
 * name label and three buttons, and opens its own connection to the system database from
 * gConexaoSistema. It then fills both fields from gEmpat when that code is registered. Leaving the
 * code box runs Confere_Codigo, which shows the registered name or empties the box. Pesquisar
 * fills the box through the shared search dialog and its globals. Ativar writes the code into the
 * user's row, makes sure the condominium's database file exists, and only then sets gEmpat,
 * gNomeEmpat and gConexao and accepts.
 */
#include "shell/frmAtempr.h"

#include "platform/db/Database.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/frmPesqGeral.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmAtempr::frmAtempr(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAtempr"));
    setWindowTitle(QStringLiteral("Ativação de Condomínio"));
    setModal(true);

    auto *frame = new QGroupBox(QStringLiteral("Ativação de Condomínio "), this);
    auto *grid = new QGridLayout(frame);
    auto *lblCodigo = new QLabel(QStringLiteral("Código: "), frame);
    mskCodcli = new ui::MaskedEdit(QStringLiteral("###"), frame);
    mskCodcli->setObjectName(QStringLiteral("mskCodcli"));
    mskCodcli->setMaximumWidth(mskCodcli->fontMetrics().horizontalAdvance(QStringLiteral("00000"))
                               + 16);
    lblCodigo->setBuddy(mskCodcli);
    auto *lblAtivo = new QLabel(QStringLiteral("Condomínio Ativo: "), frame);
    lblNome = new QLabel(frame);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setMinimumWidth(280);
    grid->addWidget(lblCodigo, 0, 0);
    grid->addWidget(mskCodcli, 0, 1);
    grid->addWidget(lblAtivo, 1, 0);
    grid->addWidget(lblNome, 1, 1);

    cmdGravaR = new QPushButton(QStringLiteral("&Ativar"), this);
    cmdGravaR->setObjectName(QStringLiteral("cmdGravaR"));
    cmdPesqCli = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesqCli->setObjectName(QStringLiteral("cmdPesqCli"));
    cmdPesqCli->setToolTip(QStringLiteral("Pesquisa Empresas"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    // No button is auto-default, so focus on a button does not make it the dialog's default for
    // Enter.
    for (QPushButton *b : {cmdGravaR, cmdPesqCli, cmdSair})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdGravaR);
    buttons->addWidget(cmdPesqCli);
    buttons->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setTabOrder(mskCodcli, cmdGravaR);
    setTabOrder(cmdGravaR, cmdPesqCli);
    setTabOrder(cmdPesqCli, cmdSair);

    m_kit = new ui::WindowKit(this);
    m_kit->setCaption(mskCodcli, lblCodigo);
    m_kit->setDigitsOnly(mskCodcli);
    m_kit->setSelectOnEntry(mskCodcli);
    // Leaving is always allowed, even when the lookup has just emptied the box.
    m_kit->onLeave(mskCodcli, [this] {
        Confere_Codigo();
        return true;
    });

    connect(cmdGravaR, &QPushButton::clicked, this, &frmAtempr::Ativar);
    connect(cmdPesqCli, &QPushButton::clicked, this, &frmAtempr::Pesquisar);
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::reject);

    // m_sistema stays null only if opening the connection throws. Confere_Codigo and Ativar then
    // do nothing. A failed lookup after a good connection only leaves the fields empty.
    try {
        m_sistema = std::make_unique<db::Connection>(gConexaoSistema);
        if (gEmpat > 0) {
            const auto row = m_sistema->first(
                QStringLiteral("SELECT nome FROM Clientes WHERE codigo = ?"), {gEmpat});
            if (row) {
                // Padded to three digits to match the "###" mask: gEmpat 7 shows as "007".
                mskCodcli->setMaskedText(QStringLiteral("%1").arg(gEmpat, 3, 10, QChar(u'0')));
                lblNome->setText(row->text(QStringLiteral("nome")));
            }
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    mskCodcli->setFocus();
}

frmAtempr::~frmAtempr() = default;

int frmAtempr::codigo() const
{
    // Text that is not a number, such as an empty box, reads as 0 (toInt's failure value), and
    // Ativar refuses 0.
    return mskCodcli->clipText().toInt();
}

void frmAtempr::Confere_Codigo()
{
    if (!m_sistema)
        return;
    try {
        const auto row = m_sistema->first(
            QStringLiteral("SELECT nome FROM Clientes WHERE codigo = ?"), {codigo()});
        // An unregistered code is wiped, so a later Ativar reads 0 and stops instead of activating
        // it.
        if (!row) {
            mskCodcli->clearToPrompts();
            lblNome->clear();
            return;
        }
        lblNome->setText(row->text(QStringLiteral("nome")));
    } catch (const db::DbError &e) {
        // A database error leaves the box and the label as they were.
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

void frmAtempr::Pesquisar()
{
    // The search dialog takes its title and table from these globals. It answers through gCancela,
    // or through gChave with the chosen key.
    gTituloPesquisa = QStringLiteral("Pesquisa de Condomínios");
    gTabelaPesquisa = QStringLiteral("Clientes");
    frmPesqGeral::mostra(this);
    if (gCancela) {
        // Reset here so that the cancel does not reach the next reader of gCancela.
        gCancela = false;
        mskCodcli->setFocus();
        ui::selectWholeText(mskCodcli);
        return;
    }
    // The chosen key is padded like the stored code: "12" becomes "012".
    mskCodcli->setMaskedText(QStringLiteral("%1").arg(gChave.toInt(), 3, 10, QChar(u'0')));
    mskCodcli->setFocus();
    ui::selectWholeText(mskCodcli);
    // Moving on looks the chosen code up, as leaving the box by hand does.
    QTimer::singleShot(0, m_kit, &ui::WindowKit::focusNext);
}

void frmAtempr::Ativar()
{
    // "&Ativar" by its shortcut leaves no field: the code is looked up here
    // too, so an unregistered code is emptied instead of activated.
    m_kit->checkFields();
    const int code = codigo();
    // A code of 0 means the box is empty or was just emptied by the lookup.
    if (code <= 0 || !m_sistema) {
        mskCodcli->setFocus();
        return;
    }
    // The name shown, filled by the lookup that checkFields has just run.
    const QString nome = lblNome->text();
    try {
        // The next login of this user starts with this condominium.
        m_sistema->exec(QStringLiteral("UPDATE Usuarios SET empat = ? WHERE codigo = ?"),
                        {code, gCodUsuario});
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    const QString file = Arquivo_Condominio(code);
    gTabelaPesquisa = file;
    // The file is looked for in the data folder after the user's row already names this code.
    if (!QFileInfo::exists(Pasta_Dados() + file)) {
        // The hourglass is turned off so the question is not shown under it.
        ui::setBusy(false);
        if (ui::msgBox(QStringLiteral("Não existe banco de dados para este cliente, criar ? "),
                       ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes,
                       QStringLiteral("Criar Arquivo..."))
            != ui::Answer::Yes) {
            // A result apart from Accepted and Rejected, by which the caller knows the program
            // must end.
            done(FimDoPrograma);
            return;
        }
        QString erro;
        if (!Cria_Banco_Condominio(code, &erro)) {
            // The dialog stays open and the globals keep the previous condominium.
            ui::msgCritical(erro, QStringLiteral("Erro"));
            return;
        }
    }
    // The session globals change only once the database file is known to exist.
    gEmpat = code;
    gNomeEmpat = nome;
    gConexao = Conexao_Condominio(code);
    accept();
}
