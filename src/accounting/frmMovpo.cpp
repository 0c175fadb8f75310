/*
 * Budget entry window for one month. The base grid window (JanelaGrade) shows the chart of
 * accounts with a value column, and this class supplies the month, the column name, the save and
 * the print. leMes fills tdbAnomes and m_mes from Parametros when the base asks for it. Leaving
 * tdbAnomes with a valid date runs aplicaMes, which stores the month and moves m_mes, so coluna()
 * and the report title follow the month last accepted. Saves go through contab::gravaOrcamento and
 * prints through MovPo.rpt.
 */
#include "accounting/frmMovpo.h"

#include "accounting/Contabilidade.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QPushButton>

frmMovpo::frmMovpo(QWidget *parent)
    : JanelaGrade(QStringLiteral("Digitação da Previsão Orçamentária"),
                  QStringLiteral(" Mês/Ano Ativo "), parent)
{
    setObjectName(QStringLiteral("frmMovpo"));
    tdgPlano->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição"),
                          QStringLiteral("Tipo"), QStringLiteral("Classe"), QStringLiteral("Sint"),
                          QStringLiteral("Valor Previsto R$")});
    // The value column sorts as numbers, so 200 ranks below 1000 instead of after it as text
    // would.
    tdgPlano->setSortKind(contab::GValor, ui::SortableList::SortKind::Number);
    // Leaving the month field without a valid date shows the required-month message and returns
    // false. Otherwise the month is handed to aplicaMes together with the step that stores it.
    findChild<ui::WindowKit *>()->onLeave(tdbAnomes, [this] {
        const QDate mes = tdbAnomes->date();
        if (!mes.isValid()) {
            ui::msgBox(contab::MesObrigatorio, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                       contab::msg::Titulo);
            return false;
        }
        return aplicaMes([this, mes] {
            // Stored as MM/yyyy, e.g. "03/2024", the form leMes reads back by prefixing "01/".
            conexao().exec(QStringLiteral("UPDATE Parametros SET mes_movpo = ? WHERE codauto = 1"),
                           {mes.toString(QStringLiteral("MM/yyyy"))});
            // Normalised to day 1, the same form leMes produces.
            m_mes = QDate(mes.year(), mes.month(), 1);
        });
    });
}

QWidget *frmMovpo::abre()
{
    auto *janela = new frmMovpo;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

bool frmMovpo::leMes()
{
    const QVariant texto =
        conexao().scalar(QStringLiteral("SELECT mes_movpo FROM Parametros WHERE codigo = 1"));
    // Prefixing "01/" turns the stored MM/yyyy into a full date, e.g. "03/2024" becomes 1 March
    // 2024. An empty or malformed value gives an invalid date and falls to the default below.
    QDate mes =
        QDate::fromString(QStringLiteral("01/") + texto.toString(), QStringLiteral("dd/MM/yyyy"));
    // Never chosen: January of this year, within the years allowed.
    if (!mes.isValid() || !contab::anoPermitido(mes.year()))
        mes =
            QDate(std::clamp(QDate::currentDate().year(), contab::anoMinimo(), contab::anoMaximo()),
                  1, 1);
    m_mes = mes;
    tdbAnomes->setDate(m_mes);
    return true;
}

QString frmMovpo::coluna() const
{
    return contab::colunaOrcamento(m_mes.year(), m_mes.month());
}

void frmMovpo::trava(bool travado)
{
    JanelaGrade::trava(travado);
    // "&Gravar" is on whenever the month is fixed.
    cmdGravaR->setEnabled(travado);
}

void frmMovpo::grava(const QVector<QStringList> &linhas)
{
    // Writes the edited rows into the column the base class reports through colunaAtual().
    contab::gravaOrcamento(conexao(), colunaAtual(), linhas);
}

void frmMovpo::imprime()
{
    ui::setBusy(true);
    db::Rows linhas;
    try {
        // Column order and aliases match the field list set below, because each result row is
        // added to the report whole.
        linhas = conexao().query(QStringLiteral("SELECT codigo AS Codigo, nome AS Nome, tipo AS "
                                                "Tipo, classe AS Classe, sintetico AS Sintetico, "
                                                "%1 AS Ano1 FROM Plano ORDER BY codigo")
                                     .arg(colunaAtual()));
    } catch (const db::DbError &e) {
        // A query error is handed to erro and the print ends there.
        erro(e);
        return;
    }
    // No accounts: the busy cursor is cleared and nothing is shown.
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        return;
    }
    report::Report r = Abre_Relatorio(QStringLiteral("MovPo.rpt"));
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
    // Title example: month 3 of 2024 gives "Previsão Orçamentária " followed by Nome_Mes(3), a
    // slash and 2024.
    r.setFormula(QStringLiteral("Titu"), QStringLiteral("Previsão Orçamentária ")
                                             + Nome_Mes(m_mes.month()) + u'/'
                                             + QString::number(m_mes.year()));
    r.preview(QStringLiteral("Previsão Orçamentária"));
    ui::setBusy(false);
}
