/*
 * Shows the logged-in user's printer kind as four options and stores the chosen letter in his row,
 * found by gCodUsuario. The constructor opens a system connection, kept in m_sistema, and checks
 * the stored kind. Ativar reuses that connection, or opens one if the first attempt failed, writes
 * the letter, and only after a write that changed a row updates gImpressora and closes the window.
 */
#include "admin/frmAtImpr.h"

#include "admin/OpcoesImpressora.h"
#include "admin/Usuarios.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

frmAtImpr::frmAtImpr(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAtImpr"));
    setWindowTitle(QStringLiteral("Impressora Ativa"));

    lblTit = new QLabel(QStringLiteral("Usuário"), this);
    lblTit->setObjectName(QStringLiteral("lblTit"));
    lblUsuario = new QLabel(gUsuario, this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));

    fraImp = new QGroupBox(QStringLiteral(" Impressora Ativa "), this);
    fraImp->setObjectName(QStringLiteral("fraImp"));
    m_opcoes = Cria_Opcoes_Impressora(fraImp);
    // std::tuple_cat turns the array into a tuple of four pointers, and std::tie assigns them to
    // the named members in array order: optIm, OptIj, optIl, optIn.
    std::tie(optIm, OptIj, optIl, optIn) = std::tuple_cat(m_opcoes);

    cmdGravaR = new QPushButton(QStringLiteral("&Ativar"), this);
    cmdGravaR->setObjectName(QStringLiteral("cmdGravaR"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));

    auto *usuario = new QHBoxLayout;
    usuario->addWidget(lblTit);
    usuario->addWidget(lblUsuario, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdGravaR);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(usuario);
    layout->addWidget(fraImp);
    layout->addLayout(botoes);
    setTabOrder(optIm, OptIj);
    setTabOrder(OptIj, optIl);
    setTabOrder(optIl, optIn);
    setTabOrder(optIn, cmdGravaR);
    setTabOrder(cmdGravaR, cmdSair);

    new ui::WindowKit(this);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmAtImpr::Ativar);
    connect(cmdSair, &QPushButton::clicked, this, &frmAtImpr::fecha);

    try {
        // The connection is kept for Ativar. If opening it or reading throws, m_sistema may stay
        // empty, and the options keep the "Jato de Tinta" choice made by Cria_Opcoes_Impressora.
        m_sistema = std::make_unique<db::Connection>(gConexaoSistema);
        // A user whose row is gone has no printer on record.
        Mostra_Impressora(m_opcoes,
                          Le_Impressora(*m_sistema, gCodUsuario).value_or(QStringLiteral("S")));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    // The window opens on the option that is on, never where Space would
    // switch the kind: its frame, shown, focuses the control the window last
    // focused, else the first in the chain (an option that is off).
    for (QRadioButton *o : m_opcoes) {
        if (o->isChecked()) {
            ui::setFirstField(this, o);
            o->setFocus();
        }
    }
}

frmAtImpr::~frmAtImpr() = default;

QString frmAtImpr::tipo() const
{
    return Impressora_Escolhida(m_opcoes);
}

void frmAtImpr::Ativar()
{
    const QString letra = tipo();
    try {
        if (!m_sistema)
            m_sistema = std::make_unique<db::Connection>(gConexaoSistema);
        // A count of 0 means the update matched no row with gCodUsuario.
        if (Grava_Impressora(*m_sistema, gCodUsuario, letra) == 0) {
            // His row was removed meanwhile: nothing to change, and no success to report.
            ui::msgCritical(
                QStringLiteral("O usuário %1 não está mais cadastrado, nada foi gravado !")
                    .arg(gCodUsuario),
                QStringLiteral("Erro"));
            return;
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // gImpressora changes only after a write that changed the row, so the session value and the
    // stored one agree; on any failure the window stays open.
    gImpressora = letra;
    fecha();
}

void frmAtImpr::fecha()
{
    ui::closeWindow(this);
}
