/*
 * Lets the operator print a range of receipts already stored, as a spooled run leaves them. Two
 * six-digit fields give the first and last receipt numbers, each padded to six digits when left
 * and again when "&Imprimir" is pressed. Imprimir reads the receipts of the range through a
 * connection of its own, builds the receipt report and previews it. The window closes when the
 * preview ends with Done, or on "&Cancelar" or Esc.
 */
#include "billing/frmSpool.h"

#include "billing/ImpressaoRecibo.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Six digit positions for each receipt-number field.
const QString Mascara = QStringLiteral("######");

// The number the field's leading digits make, six digits ("12____" → "000012").
void completa(ui::MaskedEdit *campo)
{
    campo->setMaskedText(Zeros_Esquerda(units::leadingNumber(campo->maskedText()), 6));
}
} // namespace

frmSpool::frmSpool(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSpool"));
    setWindowTitle(QStringLiteral("Emissão de Recibos Via Spool"));

    const char *legendas[] = {"Nr. Primeiro Recibo",
                              "Nr. Último Recibo",
                              "Número de Vias",
                              "1a. Via",
                              "2a. Via",
                              "3a. Via"};
    // Captions 0 to 2 go beside the range and copies fields, and 3 to 5 beside the three title
    // fields.
    for (int i = 0; i < 6; ++i) {
        lblTit[i] = new QLabel(QString::fromUtf8(legendas[i]), this);
        lblTit[i]->setObjectName(QStringLiteral("lblTit%1").arg(i));
    }
    const auto numero = [this](const QString &nome) {
        auto *e = new ui::MaskedEdit(Mascara, this);
        e->setObjectName(nome);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
        return e;
    };
    mskPRecibo = numero(QStringLiteral("mskPRecibo"));
    mskURecibo = numero(QStringLiteral("mskURecibo"));
    txtNvias = new QLineEdit(this);
    txtNvias->setObjectName(QStringLiteral("txtNvias"));
    txtNvias->setMaxLength(1);
    txtNvias->setMaximumWidth(30);
    txtNvias->setEnabled(false);

    fraTit = new QGroupBox(QStringLiteral("Títulos"), this);
    auto *titulos = new QGridLayout(fraTit);
    for (int i = 0; i < 3; ++i) {
        // The title captions are moved into the "Títulos" box, each on the row of its field.
        lblTit[3 + i]->setParent(fraTit);
        txtTit[i] = new QLineEdit(fraTit);
        txtTit[i]->setObjectName(QStringLiteral("txtTit%1").arg(i));
        txtTit[i]->setMaxLength(17);
        titulos->addWidget(lblTit[3 + i], i, 0);
        titulos->addWidget(txtTit[i], i, 1);
    }
    txtTit[2]->setEnabled(false);
    Frame1 = new QGroupBox(QStringLiteral("Mensagem: "), this);
    txtMsg = new QLineEdit(Frame1);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setMaxLength(65);
    txtMsg->setMinimumWidth(txtMsg->fontMetrics().averageCharWidth() * 66);
    auto *msg = new QVBoxLayout(Frame1);
    msg->addWidget(txtMsg);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprimi Recibo(s)"));
    cmdImprimir->setAutoDefault(false);
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setToolTip(QStringLiteral("Cancela"));
    cmdCancelar->setAutoDefault(false);

    auto *faixa = new QGridLayout;
    faixa->addWidget(lblTit[0], 0, 0);
    faixa->addWidget(mskPRecibo, 0, 1);
    faixa->addWidget(lblTit[1], 1, 0);
    faixa->addWidget(mskURecibo, 1, 1);
    faixa->addWidget(lblTit[2], 2, 0);
    faixa->addWidget(txtNvias, 2, 1);
    faixa->setColumnStretch(2, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(faixa);
    layout->addWidget(fraTit);
    layout->addWidget(Frame1);
    layout->addLayout(botoes);

    setTabOrder(mskPRecibo, mskURecibo);
    setTabOrder(mskURecibo, txtNvias);
    setTabOrder(txtNvias, txtTit[0]);
    setTabOrder(txtTit[0], txtTit[1]);
    setTabOrder(txtTit[1], txtTit[2]);
    setTabOrder(txtTit[2], txtMsg);
    setTabOrder(txtMsg, cmdImprimir);
    setTabOrder(cmdImprimir, cmdCancelar);
    ui::setFirstField(this, mskPRecibo);

    m_kit = new ui::WindowKit(this);
    m_kit->setDigitsOnly(mskPRecibo);
    m_kit->setDigitsOnly(mskURecibo);
    // One character, and only 1, 2 or 3, for the number of copies.
    m_kit->setAllowedCharacters(txtNvias, QStringLiteral("123"));
    m_kit->setCaption(mskPRecibo, lblTit[0]);
    m_kit->setCaption(mskURecibo, lblTit[1]);
    m_kit->setCaption(txtNvias, lblTit[2]);
    for (int i = 0; i < 3; ++i)
        m_kit->setCaption(txtTit[i], lblTit[3 + i]);
    // Leaving either number field pads what it holds to six digits; the leave is never refused.
    for (ui::MaskedEdit *e : {mskPRecibo, mskURecibo})
        m_kit->onLeave(e, [e] {
            completa(e);
            return true;
        });
    // The copies field cannot be left empty.
    m_kit->onLeave(txtNvias, [this] { return !txtNvias->text().isEmpty(); });

    connect(cmdImprimir, &QPushButton::clicked, this, &frmSpool::Imprimir);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmSpool::Cancelar);
}

QWidget *frmSpool::abre()
{
    return new frmSpool;
}

void frmSpool::fecha()
{
    // Closes the nearest QMdiSubWindow ancestor and stops there; a window with no such ancestor
    // closes itself.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    close();
}

void frmSpool::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window as "&Cancelar" does.
    if (event->key() == Qt::Key_Escape) {
        Cancelar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSpool::Cancelar()
{
    fecha();
}

void frmSpool::Imprimir()
{
    // A number typed and not yet left is taken as the field shows it once left.
    const qint64 primeiro = units::leadingNumber(mskPRecibo->maskedText());
    const qint64 ultimo = units::leadingNumber(mskURecibo->maskedText());
    // A field with no leading digits ("______") gives 0, so both fields go back to their prompts,
    // the focus returns to the first and nothing is printed.
    if (primeiro <= 0 || ultimo <= 0) {
        mskPRecibo->clearToPrompts();
        mskURecibo->clearToPrompts();
        mskPRecibo->setFocus();
        return;
    }
    // Padding comes only after the check, so 12 and 15 show as "000012" and "000015".
    completa(mskPRecibo);
    completa(mskURecibo);
    try {
        db::Connection c(gConexao);
        const db::Rows recibos = billing::recibosDaFaixa(c, primeiro, ultimo);
        // An empty range returns quietly, leaving the window open.
        if (recibos.isEmpty())
            return;
        ui::setBusy(true);
        const report::Report r = billing::relatorioRecibos(c, recibos);
        const report::Outcome feito = r.preview(QStringLiteral("Balancete"));
        ui::setBusy(false);
        // Any other outcome of the preview leaves the window open for another range.
        if (feito == report::Outcome::Done)
            fecha();
    } catch (const db::DbError &e) {
        // The busy state is cleared before the error message is shown.
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}
