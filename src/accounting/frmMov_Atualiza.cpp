/*
 * Runs contab::atualizaSaldos up to a chosen month and year, reporting its four steps on two
 * progress bars. carrega opens a connection that the window keeps for its whole life and shows the
 * month stored in Parametros. Closing writes the month back only if the field was edited and holds
 * a valid date, then releases the connection. Sair closes the enclosing MDI subwindow when there
 * is one and otherwise the widget itself, and Esc acts as Sair.
 */
#include "accounting/frmMov_Atualiza.h"

#include "accounting/AtualizaSaldos.h"
#include "accounting/Contabilidade.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Indexed by step minus one in the progress callback; a step outside 1..4 gives an empty label,
// through value.
const QStringList Passos = {
    QStringLiteral("Passo 1/4: Ajustando Saldo Anterior..."),
    QStringLiteral("Passo 2/4: Somando e Agrupando Débitos e Créditos..."),
    QStringLiteral("Passo 3/4: Calculando Saldos Sintéticos..."),
    QStringLiteral("Passo 4/4: Calculando Saldos Sintéticos..."),
};
} // namespace

frmMov_Atualiza::frmMov_Atualiza(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMov_Atualiza"));
    setWindowTitle(QStringLiteral("Atualização de Saldos"));
    auto *Label4 = new QLabel(QStringLiteral("Mês/Ano base Atualização:"), this);
    tdbAnomesfim = new ui::DateEdit(ui::DateEdit::Format::MesAno, this);
    tdbAnomesfim->setObjectName(QStringLiteral("tdbAnomesfim"));
    tdbAnomesfim->setLimits(QDate(contab::anoMinimo(), 1, 1), QDate(contab::anoMaximo(), 12, 31));
    tdbAnomesfim->setFixedWidth(80);
    Label4->setBuddy(tdbAnomesfim);
    cmdAtualiza = new QPushButton(QStringLiteral("&Atualizar os Saldos"), this);
    cmdAtualiza->setObjectName(QStringLiteral("cmdAtualiza"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    lblProgresso = new QLabel(this);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso->setMinimumWidth(340);
    pbrProgressoG = new QProgressBar(this);
    pbrProgressoG->setObjectName(QStringLiteral("pbrProgressoG"));
    // Steps 1 to 4 set their own value and the end sets the maximum, 5, so a full bar means the
    // update is finished.
    pbrProgressoG->setRange(1, 5);
    pbrProgressoG->setVisible(false);
    pbrprogresso = new QProgressBar(this);
    pbrprogresso->setObjectName(QStringLiteral("pbrprogresso"));
    pbrprogresso->setVisible(false);

    auto *mes = new QHBoxLayout;
    mes->addWidget(Label4);
    mes->addWidget(tdbAnomesfim);
    mes->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdAtualiza);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(mes);
    layout->addWidget(lblProgresso);
    layout->addWidget(pbrProgressoG);
    layout->addWidget(pbrprogresso);
    layout->addLayout(botoes);

    new ui::WindowKit(this);
    // Any text change sets the flag, including the one from setDate in carrega, which is why
    // carrega clears it afterwards.
    connect(tdbAnomesfim, &QLineEdit::textChanged, this, [this] { m_mesAlterado = true; });
    connect(cmdAtualiza, &QPushButton::clicked, this, &frmMov_Atualiza::Atualiza);
    connect(cmdSair, &QPushButton::clicked, this, [this] {
        // Climbs through the parents so that the whole MDI frame is closed, not just the widget
        // inside it.
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
                sub->close();
                return;
            }
        close();
    });
}

frmMov_Atualiza::~frmMov_Atualiza() = default;

bool frmMov_Atualiza::carrega()
{
    try {
        // If this throws, carrega returns false and abre deletes the window.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        const QDate mes = db::dateFromStorage(m_conexao->scalar(
            QStringLiteral("SELECT mes_movSaldfin FROM Parametros WHERE codigo = 1")));
        // No month stored yet: the field starts empty.
        tdbAnomesfim->setDate(mes);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // Cleared after setDate, whose textChanged would otherwise mark the loaded month as edited.
    m_mesAlterado = false;
    tdbAnomesfim->setFocus();
    return true;
}

QWidget *frmMov_Atualiza::abre()
{
    auto *janela = new frmMov_Atualiza;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

bool frmMov_Atualiza::Atualiza()
{
    // There is no connection before carrega succeeds or after the window has closed.
    if (!m_conexao)
        return false;
    const QDate mes = tdbAnomesfim->date();
    if (!mes.isValid()) {
        ui::msgBox(QStringLiteral("Informe o mês e o ano base da atualização !"), ui::Buttons::Ok,
                   ui::Icon::Exclamation, std::nullopt, contab::msg::Titulo);
        tdbAnomesfim->setFocus();
        return false;
    }
    pbrProgressoG->setVisible(true);
    pbrprogresso->setVisible(true);
    pbrProgressoG->setValue(1);
    ui::setBusy(true);
    try {
        contab::atualizaSaldos(
            *m_conexao, mes.year(), mes.month(), [this](int passo, int atual, int total) {
                lblProgresso->setText(Passos.value(passo - 1));
                pbrProgressoG->setValue(passo);
                // max keeps the range non-empty, so a step with a total of 0 shows 0..1 instead of
                // a busy bar.
                pbrprogresso->setRange(0, std::max(total, 1));
                pbrprogresso->setValue(atual);
                // Repaints the bars while skipping user input, so nothing can be clicked during
                // the update.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        lblProgresso->setText(QStringLiteral("Atualização de Saldos não realizada."));
        pbrProgressoG->setVisible(false);
        pbrprogresso->setVisible(false);
        ui::msgBox(e.text() + QStringLiteral("\nNenhum saldo foi alterado."), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        return false;
    }
    ui::setBusy(false);
    pbrProgressoG->setValue(pbrProgressoG->maximum());
    lblProgresso->setText(QStringLiteral("Atualização de Saldos Finalizada !!!"));
    cmdSair->setFocus();
    return true;
}

void frmMov_Atualiza::closeEvent(QCloseEvent *event)
{
    // An edited, valid month is stored as its first day.
    if (m_conexao && m_mesAlterado && tdbAnomesfim->date().isValid()) {
        const QDate d = tdbAnomesfim->date();
        try {
            m_conexao->exec(
                QStringLiteral("UPDATE Parametros SET mes_movSaldfin = ? WHERE codauto = 1"),
                {QDate(d.year(), d.month(), 1)});
        } catch (const db::DbError &e) {
            ui::msgCritical(e.text(), QStringLiteral("Erro"));
        }
    }
    // Releasing the connection here makes a later Atualiza return false without doing anything.
    m_conexao.reset();
    event->accept();
}

// Esc closes the window as a click on "&Sair" would.
void frmMov_Atualiza::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc counts, and only while Sair is enabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
