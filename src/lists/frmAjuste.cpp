/*
 * Drives the version-upgrade window. On opening it asks a Migracao whether the upgrade is pending;
 * if not, it clears a stopped run's lock and work files and disables the button. The button runs a
 * Migracao, feeds its progress to the bar while the window repaints, and lets the operator retry
 * or cancel each failed file step. Afterwards it reports the upgrade done, a run at another
 * station, or a failure once. A mouse release on the thank-you label opens a hidden prompt that
 * links owners' e-mails to the internal codes of one condominium.
 */
#include "lists/frmAjuste.h"

#include "lists/Migracao.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString TituloAtencao = QStringLiteral("Atenção");
// One message covers every refusal of the hidden utility: a code above 999 and a repair that
// VinculaEmailCodigoInterno turns down.
const QString ProblemaCondominio =
    QStringLiteral("Problemas com o condomínio escolhido, ajuste não realizado");

// The input box of the hidden utility; empty when cancelled.
QString perguntaCondominio(QWidget *parent)
{
    // The dialog lives on the stack; the label, field and buttons are its children and end with
    // it.
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlgCondominio"));
    dlg.setWindowTitle(TituloAtencao);
    auto *texto = new QLabel(QStringLiteral("Indique o Número do Condomínio que terá o e-mail "
                                            "vinculado ao código interno:"),
                             &dlg);
    texto->setWordWrap(true);
    auto *campo = new QLineEdit(&dlg);
    campo->setObjectName(QStringLiteral("txtResposta"));
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(texto);
    layout->addWidget(campo);
    layout->addWidget(botoes);
    // Cancel or closing the box gives an empty text, which Vincula_Email reads as no number and
    // ends quietly.
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return {};
    return campo->text();
}
} // namespace

frmAjuste::frmAjuste(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAjuste"));
    setWindowTitle(QStringLiteral("Ajuste dos Arquivos"));

    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    QFont grande = lbl1->font();
    // The first label's text is shown bold and 15% larger than the window's font.
    grande.setPointSizeF(grande.pointSizeF() * 1.15);
    grande.setBold(true);
    lbl1->setFont(grande);
    lbl2 = new QLabel(this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    Label3 = new QLabel(QStringLiteral("Clique no Botão Abaixo Para Iniciar o Ajuste !"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    cmdAjuste = new QPushButton(this);
    cmdAjuste->setObjectName(QStringLiteral("cmdAjuste"));
    cmdAjuste->setText(QStringLiteral("Ajuste Versão %1.%2.%3 Janeiro/2008")
                           .arg(VersaoMaior)
                           .arg(VersaoMenor)
                           .arg(VersaoRevisao));
    prbBarra = new QProgressBar(this);
    prbBarra->setObjectName(QStringLiteral("prbBarra"));
    prbBarra->setRange(0, 100);
    prbBarra->setValue(0);
    lblFeliz = new QLabel(QStringLiteral("Obrigado por prestigiar nossos sistemas !!!"), this);
    lblFeliz->setObjectName(QStringLiteral("lblFeliz"));
    // The label has no click signal, so the filter lets eventFilter catch the mouse on it.
    lblFeliz->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addWidget(lbl2);
    layout->addWidget(Label3);
    layout->addWidget(cmdAjuste);
    layout->addWidget(prbBarra);
    layout->addWidget(lblFeliz);
    setFixedWidth(600);

    connect(cmdAjuste, &QPushButton::clicked, this, &frmAjuste::Ajuste);

    // Each check uses its own Migracao; limpaTrava leaves everything alone while a run holds the
    // lock.
    if (!migracao::Migracao(Pasta_Dados(), gPath).pendente()) {
        // A run stopped after its last step may have left its lock file.
        migracao::Migracao(Pasta_Dados(), gPath).limpaTrava();
        ui::msgBox(QStringLiteral("Este ajuste já foi feito !"), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, QStringLiteral("Atenção..."));
        cmdAjuste->setEnabled(false);
        lbl1->setText(QStringLiteral("Ajuste já Efetuado !"));
        lbl2->setText(QString());
    } else {
        lbl1->setText(QStringLiteral(
            "FELIZ 2008 ! É um prazer tê-lo em nossa companhia... Ajuste de Virada de Ano, "
            "Abertura de 2008 ! Mantenha suas cópias de segurança em dia... em caso de problemas "
            "ou dúvidas sobre como  fazê-la entre em contato com o nosso suporte, nunca deixe de "
            "proteger seus dados !!!"));
    }
    // A wrapped label does not ask for its height by itself in a window of fixed width.
    lbl1->setMinimumHeight(lbl1->heightForWidth(600 - 2 * layout->contentsMargins().left()));
}

bool frmAjuste::eventFilter(QObject *watched, QEvent *event)
{
    // The event is consumed after the hidden utility runs, so the label itself does nothing more
    // with the release.
    if (watched == lblFeliz && event->type() == QEvent::MouseButtonRelease) {
        Vincula_Email();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmAjuste::Ajuste()
{
    // The button stays disabled for the whole run. It comes back only when the run stopped with
    // the upgrade still pending.
    cmdAjuste->setEnabled(false);
    prbBarra->setValue(0);
    ui::setBusy(true);
    migracao::Migracao m(Pasta_Dados(), gPath);
    // executa() calls this during a long run. Processing events without user input repaints the
    // bar, while clicks and keys are held for later.
    m.progresso = [this](int valor) {
        prbBarra->setValue(valor);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // m is captured by reference; this is only called inside m.executa(), while m exists. The busy
    // cursor is lifted while the box is up and set again after it.
    m.falhaArquivo = [&m](const QString &mensagem) {
        ui::setBusy(false);
        // Once every file is swapped (Concluida), cancelling leaves the step undone instead of
        // putting files back, so the two cases explain Cancel differently.
        const QString consequencia =
            m.situacao() == migracao::Situacao::Concluida
                ? QStringLiteral("\n\nTodos os arquivos já foram ajustados. Repetir tenta este "
                                 "passo de novo. Cancelar deixa-o por fazer.")
                : QStringLiteral("\n\nRepetir tenta este passo de novo. Cancelar interrompe o "
                                 "ajuste: o programa tentará pôr os arquivos de volta como "
                                 "estavam antes dele e dirá se não conseguir.");
        const ui::Answer a = ui::msgBox(mensagem + consequencia, ui::Buttons::RetryCancel,
                                        ui::Icon::None, std::nullopt, QStringLiteral("Erro Fatal"));
        ui::setBusy(true);
        // Any answer but Retry, including closing the box, stops the run.
        return a == ui::Answer::Retry ? migracao::Resposta::TentarDeNovo
                                      : migracao::Resposta::Interromper;
    };
    const bool ok = m.executa();
    ui::setBusy(false);
    if (!ok) {
        // Pending is asked again after the failure: another station, or this run up to its last
        // step, may have finished the upgrade.
        if (!m.pendente()) {
            // Done meanwhile, by another station or by this run up to its
            // last step.
            if (!m.erroMostrado())
                ui::msgBox(m.situacao() == migracao::Situacao::Concluida
                               ? m.erro()
                                     + QStringLiteral("\n\nTodos os arquivos já foram "
                                                      "ajustados.")
                               : QStringLiteral("Este ajuste já foi feito !"),
                           ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                           QStringLiteral("Atenção..."));
            lbl1->setText(QStringLiteral("Ajuste já Efetuado !"));
            lbl2->setText(QString());
            return;
        }
        // A run at another station is always shown, as a warning rather than a fatal error.
        if (m.emOutraEstacao()) {
            ui::msgBox(m.erro(), ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                       QStringLiteral("Atenção..."));
        } else if (!m.erroMostrado()) {
            // Stopped at a failure the operator has not read yet: said once.
            ui::msgBox(m.paraOOperador(), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                       QStringLiteral("Erro Fatal"));
        }
        // Re-enabled so the operator can run again after mending what the message asked.
        cmdAjuste->setEnabled(true);
        return;
    }
    ui::msgInfo(QStringLiteral("Ajuste Finalizado !"), TituloAtencao);
    // Only a run that finished closes the window.
    fecha();
}

void frmAjuste::Vincula_Email()
{
    const QString resposta = perguntaCondominio(this).trimmed();
    bool numero = false;
    // The answer is read as a Brazilian number and rounded, e.g. "7,6" becomes 8. Text that is not
    // a number, or that rounds to zero or less, ends quietly.
    const double valor = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(resposta, &numero);
    const double redondo = numero ? std::round(valor) : 0;
    if (!numero || redondo <= 0)
        return;
    if (redondo > 999) {
        ui::msgBox(ProblemaCondominio);
        return;
    }
    const int codigo = int(redondo);
    // The code is shown padded to three digits, and nothing is changed unless the operator
    // confirms.
    if (!ui::msgYesNo(QStringLiteral("O código interno de todas as unidades do condomínio %1 será "
                                     "substituído pelo e-mail do proprietário. Confirma ?")
                          .arg(Zeros_Esquerda(codigo, 3)),
                      TituloAtencao, ui::Icon::Question, ui::Answer::No))
        return;
    // Any refusal of the repair (code not registered, no database file, a failing statement) gets
    // the same message.
    if (!migracao::VinculaEmailCodigoInterno(Pasta_Dados(), gConexaoSistema, codigo))
        ui::msgBox(ProblemaCondominio);
}

void frmAjuste::fecha()
{
    ui::closeWindow(this);
}
