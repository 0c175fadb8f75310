/*
 * Lets the operator enter opening balances per account, built on contab::JanelaGrade, which
 * supplies the month field, the grid and the buttons. This class adds the "Saldo Inicial em
 * 01/Jan" box and "&Carrega Saldos". leMes restores the last month and box from Parametros, coluna
 * picks the balance column, and dataFoto dates the snapshot that grava writes and Carrega_Saldos
 * reads back. A new month or box setting is written to Parametros only when the box is left and
 * aplicaMes accepts it. imprime previews the current column with MovSi.rpt.
 */
#include "accounting/frmMovSaldini.h"

#include "accounting/Contabilidade.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

frmMovSaldini::frmMovSaldini(QWidget *parent)
    : JanelaGrade(QStringLiteral("Digitação de Saldos Iniciais"),
                  QStringLiteral(" Mês/Ano Ativar "), parent)
{
    setObjectName(QStringLiteral("frmMovSaldini"));
    chkAnoCheio = new QCheckBox(QStringLiteral("Saldo Inicial em 01/Jan"), fraAtiva);
    chkAnoCheio->setObjectName(QStringLiteral("chkAnoCheio"));
    cmdCarregaS = new QPushButton(QStringLiteral("&Carrega Saldos"), fraAtiva);
    cmdCarregaS->setObjectName(QStringLiteral("cmdCarregaS"));
    // The static_cast relies on the base class giving fraAtiva a horizontal row. The box goes in
    // at index 1 and the button goes at the end.
    auto *linha = static_cast<QHBoxLayout *>(fraAtiva->layout());
    linha->insertWidget(1, chkAnoCheio);
    linha->addWidget(cmdCarregaS);
    // Tab goes as the screen reads: the month, its box, "&Altera Mês",
    // "&Carrega Saldos", then the grid and the buttons below it.
    const QList<QWidget *> ordem{tdbAnomes, chkAnoCheio, cmdTrocames, cmdCarregaS, tdgPlano,
                                 cmdSomar,  cmdGravaR,   cmdImprimir, cmdSair};
    // Chains each widget's Tab to the next one in the list.
    for (qsizetype i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(cmdCarregaS, &QPushButton::clicked, this, &frmMovSaldini::Carrega_Saldos);
    // Any edited cell makes the grid savable.
    connect(tdgPlano, &ui::SortableList::cellEdited, this, [this] { cmdGravaR->setEnabled(true); });
    auto *kit = findChild<ui::WindowKit *>();
    // The choice takes effect when the box is left.
    kit->onLeave(chkAnoCheio, [this] {
        const QDate mes = tdbAnomes->date();
        if (!mes.isValid())
            return true; // the month field keeps the operator
        // Parametros and the m_mes/m_anoCheio pair change only inside aplicaMes. Its result is
        // also what onLeave gets back.
        const bool aplicado = aplicaMes([this, mes] {
            const bool anoCheio = chkAnoCheio->isChecked();
            conexao().exec(QStringLiteral("UPDATE Parametros SET mes_movsaldini = ?, "
                                          "ano_cheioSaldini = ? WHERE codauto = 1"),
                           {mes.toString(QStringLiteral("MM/yyyy")), anoCheio});
            // Kept as day 1, so coluna and dataFoto depend on the month alone.
            m_mes = QDate(mes.year(), mes.month(), 1);
            m_anoCheio = anoCheio;
        });
        // The month's grid is loaded as at opening: its group sums can be saved
        // (and a print saves them first) before any cell is edited.
        if (aplicado)
            cmdGravaR->setEnabled(true);
        return aplicado;
    });
}

QWidget *frmMovSaldini::abre()
{
    auto *janela = new frmMovSaldini;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

bool frmMovSaldini::leMes()
{
    const auto p = conexao().first(
        QStringLiteral("SELECT mes_movsaldini, ano_cheioSaldini FROM Parametros WHERE codigo = 1"));
    // Without the Parametros row, false is returned and abre deletes the window.
    if (!p) {
        ui::msgInfo(QStringLiteral("Atenção, Problema no Cadastro de Parâmetros !"));
        return false;
    }
    QDate mes = QDate::fromString(QStringLiteral("01/") + p->text(QStringLiteral("mes_movsaldini")),
                                  QStringLiteral("dd/MM/yyyy"));
    // Never chosen: January of this year, within the years allowed.
    if (!mes.isValid() || !contab::anoPermitido(mes.year()))
        mes =
            QDate(std::clamp(QDate::currentDate().year(), contab::anoMinimo(), contab::anoMaximo()),
                  1, 1);
    m_mes = mes;
    // The stored box setting counts only for January; for any other month it is dropped.
    m_anoCheio = p->yesNo(QStringLiteral("ano_cheioSaldini")) && mes.month() == 1;
    tdbAnomes->setDate(m_mes);
    chkAnoCheio->setChecked(m_anoCheio);
    return true;
}

QString frmMovSaldini::coluna() const
{
    // January with the box set gives "sf00"; March gives contab::colunaMes("sf", 3).
    return m_anoCheio && m_mes.month() == 1 ? QStringLiteral("sf00")
                                            : contab::colunaMes("sf", m_mes.month());
}

QDate frmMovSaldini::dataFoto() const
{
    // Day 11 for the year's opening and day 1 otherwise, so January's monthly snapshot and its
    // year-opening snapshot never share a date.
    return QDate(m_mes.year(), m_mes.month(), m_anoCheio ? 11 : 1);
}

void frmMovSaldini::trava(bool travado)
{
    // The box can change only while the month is editable; Carrega Saldos works only once the
    // month is locked.
    JanelaGrade::trava(travado);
    chkAnoCheio->setEnabled(!travado);
    cmdCarregaS->setEnabled(travado);
}

void frmMovSaldini::grava(const QVector<QStringList> &linhas)
{
    contab::gravaSaldos(conexao(), colunaAtual(), dataFoto(), linhas);
    // If gravaSaldos throws, this line is skipped and the save button stays enabled.
    cmdGravaR->setEnabled(false);
}

void frmMovSaldini::Carrega_Saldos()
{
    // A refused amount being typed is mended (or dropped with Esc) first.
    if (tdbAnomes->isEnabled() || !tdgPlano->finishEdit())
        return;
    try {
        // If no snapshot rows exist for dataFoto, the grid is left as it was.
        if (contab::carregaSaldos(conexao(), colunaAtual(), dataFoto()) == 0) {
            ui::msgBox(QStringLiteral("Não existem saldos cadastrados nesta data... verifique !"),
                       ui::Buttons::Ok, ui::Icon::None, std::nullopt, contab::msg::Titulo);
            return;
        }
        // If the grid cannot be reloaded after a load, the window closes.
        if (!Carrega_Grade()) {
            fecha();
            return;
        }
    } catch (const db::DbError &e) {
        erro(e);
        return;
    }
    cmdCarregaS->setFocus();
}

void frmMovSaldini::imprime()
{
    ui::setBusy(true);
    db::Rows linhas;
    try {
        // The aliases match the field names given to setFields, with Ano1 holding the column being
        // shown.
        linhas = conexao().query(QStringLiteral("SELECT codigo AS Codigo, nome AS Nome, tipo AS "
                                                "Tipo, classe AS Classe, sintetico AS Sintetico, "
                                                "%1 AS Ano1 FROM Plano ORDER BY codigo")
                                     .arg(colunaAtual()));
    } catch (const db::DbError &e) {
        erro(e);
        return;
    }
    // A chart of accounts with no rows prints nothing.
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        return;
    }
    report::Report r = Abre_Relatorio(QStringLiteral("MovSi.rpt"));
    using report::FieldKind;
    r.table().setFields({{QStringLiteral("Codigo"), FieldKind::Text},
                         {QStringLiteral("Nome"), FieldKind::Text},
                         {QStringLiteral("Tipo"), FieldKind::Text},
                         {QStringLiteral("Classe"), FieldKind::Text},
                         {QStringLiteral("Sintetico"), FieldKind::YesNo},
                         {QStringLiteral("Ano1"), FieldKind::Currency}});
    for (const db::Row &l : linhas)
        r.table().addRow(l);
    Formulas_Padrao(r);
    // The title shows the full date for the year's opening; otherwise it shows the month's name
    // and the year.
    r.setFormula(QStringLiteral("Titu"),
                 QStringLiteral("Saldos Iniciais ")
                     + (m_anoCheio
                            ? m_mes.toString(QStringLiteral("dd/MM/yyyy"))
                            : Nome_Mes(m_mes.month()) + u'/' + QString::number(m_mes.year())));
    r.preview(QStringLiteral("Saldos Iniciais"));
    ui::setBusy(false);
}
