/*
 * One window class serves three unit lists: each subclass passes a Desenho naming the window, its
 * caption, its default title, the caption and object name of the third order option, the list to
 * build and where the title sits in the Tab chain. Imprimir maps the checked option to
 * listas::Ordem, opens a connection for the query alone and previews the report under the text of
 * the title field. An empty result shows a message that no units are registered.
 */
#include "lists/frmRelacoes.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Only the list kind is kept; the strings of the Desenho are used here in the constructor and not
// afterwards.
frmRelacaoUnidades::frmRelacaoUnidades(const Desenho &d, QWidget *parent)
    : QWidget(parent), m_lista(d.lista)
{
    // Object names are taken as Latin-1, captions as UTF-8.
    setObjectName(QString::fromLatin1(d.nome));
    setWindowTitle(QString::fromUtf8(d.titulo));
    lblTitu = new QLabel(QStringLiteral("Título:"), this);
    txtTitu = new QLineEdit(QString::fromUtf8(d.tituloPadrao), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMinimumWidth(300);
    lblTitu->setBuddy(txtTitu);

    frmTrec = new QGroupBox(QStringLiteral(" Ordem: "), this);
    frmTrec->setObjectName(QStringLiteral("frmTrec"));
    optApto = new QRadioButton(QStringLiteral("Apto"), frmTrec);
    optApto->setObjectName(QStringLiteral("optApto"));
    optPro = new QRadioButton(QStringLiteral("Proprietário"), frmTrec);
    optPro->setObjectName(QStringLiteral("optPro"));
    // The third option's caption and object name come from the Desenho, e.g. "Conjuge" and
    // "optCon" for frmRAptos.
    optTerceira = new QRadioButton(QString::fromUtf8(d.terceira), frmTrec);
    optTerceira->setObjectName(QString::fromLatin1(d.nomeTerceira));
    optApto->setChecked(true);
    auto *ordens = new QHBoxLayout(frmTrec);
    for (QRadioButton *o : {optApto, optPro, optTerceira})
        ordens->addWidget(o);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdImprimir->setAutoDefault(false);
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    cmdSair->setAutoDefault(false);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRelacaoUnidades::Imprimir);
    // Inside an MDI area the subwindow is closed so its frame goes with the form.
    connect(cmdSair, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitu);
    layout->addWidget(txtTitu);
    layout->addWidget(frmTrec);
    layout->addLayout(botoes);

    // The three order options stay together in the chain: the group's Tab
    // stop is the option that is on, whichever of them that is.
    const QList<QWidget *> ordem =
        d.tituloPrimeiro
            ? QList<QWidget *>{txtTitu, optApto, optPro, optTerceira, cmdImprimir, cmdSair}
            : QList<QWidget *>{optApto, optPro, optTerceira, txtTitu, cmdImprimir, cmdSair};
    // Each pair links one widget to the next; with tituloPrimeiro true Tab runs txtTitu, optApto,
    // optPro, optTerceira, cmdImprimir, cmdSair.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));
    new ui::WindowKit(this);
}

void frmRelacaoUnidades::Imprimir()
{
    // optTerceira is the fallback when neither of the first two is checked.
    const auto ordem = optApto->isChecked()  ? listas::Ordem::Apartamento
                       : optPro->isChecked() ? listas::Ordem::Proprietario
                                             : listas::Ordem::Terceira;
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        db::Connection c(gConexao);
        // The current title is passed to the list builder and read again below as the preview
        // caption.
        relatorio = listas::Relacao_Unidades(c, m_lista, ordem, txtTitu->text());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // An empty result ends here with the message and no preview.
    if (!relatorio) {
        ui::msgBox(QStringLiteral("Não Há Apartamentos Cadastrados !"));
        return;
    }
    relatorio->preview(txtTitu->text());
}

frmRAptos::frmRAptos(QWidget *parent)
    : frmRelacaoUnidades({"frmRAptos", "Relação de Aptos", "Relação de Aptos", "Conjuge", "optCon",
                          listas::Lista::Aptos, false},
                         parent)
{}

frmRelEnd::frmRelEnd(QWidget *parent)
    : frmRelacaoUnidades({"frmRelEnd", "Relação de Endereços", "Relação de Endereços", "Endereço",
                          "optEnd", listas::Lista::Enderecos, false},
                         parent)
{}

// This list alone puts the title first in the Tab chain.
frmRTelefonica::frmRTelefonica(QWidget *parent)
    : frmRelacaoUnidades({"frmRTelefonica", "Listagem Telefonica", "Listagem Telefônica",
                          "Fone Apto", "Option1", listas::Lista::Telefones, true},
                         parent)
{}

// Esc closes the window as a click on "&Sair" would.
void frmRelacaoUnidades::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc counts, and only while "&Sair" is enabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
