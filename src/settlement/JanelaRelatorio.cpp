/*
 * Builds the pieces the settlement report windows share and leaves the layout to each window.
 * Option frames and buttons are created under the parent they are given, so Qt's parent ownership
 * frees them with that widget. The chosen state is read back through estadoEscolhido. The
 * connection is opened per window, and a failure is reported before null is returned. escFecha
 * answers a key event with whether it took the key, so a key handler can fall back on the default
 * handling when it returns false.
 */
#include "settlement/JanelaRelatorio.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settlement {

OpcoesEstado criaEstados(QWidget *pai, const QString &titulo, bool lado_a_lado)
{
    OpcoesEstado o;
    o.quadro = new QGroupBox(titulo, pai);
    o.quadro->setObjectName(QStringLiteral("frmTrec"));
    // The cast gives both arms of the conditional one type; each layout's constructor installs it
    // on the frame.
    QBoxLayout *estados = lado_a_lado ? static_cast<QBoxLayout *>(new QHBoxLayout(o.quadro))
                                      : new QVBoxLayout(o.quadro);
    const auto opcao = [&](const QString &texto, const QString &nome) {
        auto *b = new QRadioButton(texto, o.quadro);
        b->setObjectName(nome);
        estados->addWidget(b);
        return b;
    };
    o.abertos = opcao(QStringLiteral("Abertos"), QStringLiteral("optA"));
    o.baixados = opcao(QStringLiteral("Baixados"), QStringLiteral("optB"));
    o.todos = opcao(QStringLiteral("Todos"), QStringLiteral("optT"));
    return o;
}

billing::ReceiptState estadoEscolhido(const QRadioButton *abertos, const QRadioButton *baixados)
{
    return abertos->isChecked()    ? billing::ReceiptState::Abertos
           : baixados->isChecked() ? billing::ReceiptState::Baixados
                                   : billing::ReceiptState::Todos;
}

OpcoesTipo criaTipos(QWidget *pai)
{
    OpcoesTipo o;
    o.quadro = new QGroupBox(QStringLiteral(" Tipo "), pai);
    o.quadro->setObjectName(QStringLiteral("fratip"));
    auto *tipos = new QVBoxLayout(o.quadro);
    const auto tipo = [&](const QString &texto, const QString &nome) {
        auto *c = new QCheckBox(texto, o.quadro);
        c->setObjectName(nome);
        tipos->addWidget(c);
        return c;
    };
    o.taxa = tipo(QStringLiteral("Taxa Condominial"), QStringLiteral("chkH"));
    o.receita = tipo(QStringLiteral("Receita"), QStringLiteral("chkR"));
    o.terceiros = tipo(QStringLiteral("Terceiros"), QStringLiteral("chkT"));
    o.desconto = tipo(QStringLiteral("Desconto"), QStringLiteral("chkD"));
    o.taxa->setChecked(true);
    return o;
}

QPushButton *botaoJanela(QWidget *pai, const QString &texto, const QString &nome,
                         const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *linhaBotoes(const QList<QPushButton *> &botoes)
{
    auto *linha = new QHBoxLayout;
    // The stretch comes first so the buttons sit at the right end; the row has no parent until the
    // caller adds it to a layout.
    linha->addStretch();
    for (QPushButton *b : botoes)
        linha->addWidget(b);
    return linha;
}

std::unique_ptr<db::Connection> abreConexao()
{
    // Only db::DbError is caught and shown; any other exception reaches the caller.
    try {
        return std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    return nullptr;
}

bool escFecha(QKeyEvent *event, QPushButton *cmdSair)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    if (cmdSair->isEnabled())
        cmdSair->click();
    // This is true even when the button is off: the key is swallowed without closing anything.
    return true;
}

} // namespace settlement
