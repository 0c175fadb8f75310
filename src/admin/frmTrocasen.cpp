/*
 * A modal dialog that changes the stored password of the user whose code is in gChave. The
 * constructor reads that row's transformed password and date through a connection kept until
 * done(). Leaving the first box runs Confere_Anterior, which enables cmdGravaR only for the right
 * password, and Grava stores the transform of the new one. done() is where the dialog always ends,
 * by accept, reject or the third wrong try: it turns m_gravou into gCancela and drops the
 * connection.
 */
#include "admin/frmTrocasen.h"

#include "admin/Usuarios.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PasswordField.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *campoSenha(const QString &nome, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(TamanhoSenha);
    ui::makePasswordField(e);
    return e;
}
} // namespace

frmTrocasen::frmTrocasen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTrocasen"));
    setWindowTitle(QStringLiteral("Alteração de Senha"));
    setModal(true);

    auto *fraAnterior = new QGroupBox(QStringLiteral(" Senha Anterior "), this);
    txtsenha = campoSenha(QStringLiteral("txtsenha"), fraAnterior);
    (new QVBoxLayout(fraAnterior))->addWidget(txtsenha);

    auto *fraNova = new QGroupBox(QStringLiteral(" Nova Senha / Confirmação "), this);
    txtNova = campoSenha(QStringLiteral("txtNova"), fraNova);
    txtConfirma = campoSenha(QStringLiteral("txtConfirma"), fraNova);
    auto *novaLayout = new QVBoxLayout(fraNova);
    novaLayout->addWidget(txtNova);
    novaLayout->addWidget(txtConfirma);

    lblAlt = new QLabel(QStringLiteral("Última Alteração"), this);
    lblAlt->setObjectName(QStringLiteral("lblAlt"));
    lblData = new QLabel(this);
    lblData->setObjectName(QStringLiteral("lblData"));

    cmdGravaR = new QPushButton(QStringLiteral("&Gravar"), this);
    cmdGravaR->setObjectName(QStringLiteral("cmdGravaR"));
    cmdGravaR->setToolTip(QStringLiteral("Grava as Alterações"));
    // Saving stays off until Confere_Anterior accepts the current password.
    cmdGravaR->setEnabled(false);
    cmdcancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    cmdcancelar->setToolTip(QStringLiteral("Cancela as Alterações"));
    // Without auto-default neither button becomes the dialog's default when focused, so Enter in a
    // password box presses neither.
    for (QPushButton *b : {cmdGravaR, cmdcancelar})
        b->setAutoDefault(false);

    auto *data = new QHBoxLayout;
    data->addWidget(lblAlt);
    data->addWidget(lblData, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdGravaR);
    botoes->addWidget(cmdcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraAnterior);
    layout->addWidget(fraNova);
    layout->addLayout(data);
    layout->addLayout(botoes);
    setTabOrder(txtsenha, txtNova);
    setTabOrder(txtNova, txtConfirma);
    setTabOrder(txtConfirma, cmdGravaR);
    setTabOrder(cmdGravaR, cmdcancelar);

    m_kit = new ui::WindowKit(this);
    m_kit->onLeave(txtsenha, [this] { return Confere_Anterior(); });
    m_kit->setLeavesUnchecked(cmdcancelar);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmTrocasen::Grava);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);

    // gCancela starts false and becomes true below when the row could not be read, so a dialog
    // that is never shown still leaves a cancel for its caller.
    gCancela = false;
    // The code is read once; later changes to gChave do not reach this dialog.
    m_codigo = gChave.toInt();
    try {
        m_sistema = std::make_unique<db::Connection>(gConexaoSistema);
        const auto row = m_sistema->first(
            QStringLiteral("SELECT senha,dsenha FROM Usuarios WHERE codigo = ?"), {m_codigo});
        if (row) {
            m_senha = row->text(QStringLiteral("senha"));
            lblData->setText(row->date(QStringLiteral("dsenha")).toString(u"dd/MM/yyyy"));
            m_carregado = true;
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    if (!m_carregado)
        gCancela = true;
    txtsenha->setFocus();
}

frmTrocasen::~frmTrocasen() = default;

void frmTrocasen::mostra(QWidget *parent)
{
    frmTrocasen janela(parent);
    // An unread row ends here before showing; done() is never called, so the true set by the
    // constructor stays in gCancela.
    if (!janela.carregado())
        return;
    ui::execModal(&janela);
}

void frmTrocasen::done(int result)
{
    // QDialog::accept and reject both end here, so gCancela is false only after Grava stored a
    // password.
    gCancela = !m_gravou;
    m_sistema.reset();
    QDialog::done(result);
}

bool frmTrocasen::Confere_Anterior()
{
    const QString digitada = txtsenha->text();
    // Right password: the try count resets and saving is enabled. Wrong: saving is disabled again
    // and the count grows; the first and second wrong tries clear the box and keep the focus
    // there, and the third shows the message and rejects the dialog.
    if (Confere_Senha(digitada, m_senha)) {
        m_tentativas = 0;
        cmdGravaR->setEnabled(true);
        return true;
    }
    if (digitada.isEmpty()) {
        // Not a try: the operator may just want to leave.
        cmdcancelar->setFocus();
        return true;
    }
    cmdGravaR->setEnabled(false);
    if (++m_tentativas < 3) {
        txtsenha->clear();
        return false;
    }
    ui::msgBox(QStringLiteral("Superada três tentativas... pense e retorne depois !"),
               ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro Fatal..."));
    reject();
    // True lets the focus leave the box while the rejected dialog closes.
    return true;
}

void frmTrocasen::Grava()
{
    // Nothing happens unless the current password was accepted and the connection exists.
    if (!cmdGravaR->isEnabled() || !m_sistema)
        return;
    // An empty new password, or a confirmation that differs, clears both boxes and puts the focus
    // back on the first; nothing is counted.
    if (txtNova->text().isEmpty() || txtConfirma->text() != txtNova->text()) {
        txtNova->clear();
        txtConfirma->clear();
        txtNova->setFocus();
        return;
    }
    // The transform is also left in gSenhaTransformada. Grava_Senha throws on an empty transform
    // and sets the row's dsenha to today.
    gSenhaTransformada = Transforma_Senha(txtNova->text());
    try {
        // A count of 0 means the row is gone; the dialog stays open and gCancela will stay true.
        if (Grava_Senha(*m_sistema, m_codigo, gSenhaTransformada) == 0) {
            ui::msgCritical(QStringLiteral("Usuário não encontrado, a senha não foi alterada !"),
                            QStringLiteral("Erro"));
            return;
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // m_gravou is set before accept, so done() reports the success through gCancela.
    m_gravou = true;
    accept();
}
