#pragma once

// The editable grid of the whole chart with one amount per account, shared
// by the opening balances and the budget: its rows, the group sums and the
// writes of the amounts.

#include "accounting/Contabilidade.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class QGroupBox;
class QPushButton;
namespace ui {
class DateEdit;
class SortableList;
} // namespace ui

namespace contab {

// Grid columns: code, name, type, class, "Sim"/"Não" (synthetic), amount.
// Two more, not shown, keep the amount as stored (all four decimals) and the
// cell as it was shown with it, so that a row the operator did not change is
// written and summed with its stored amount, not with its rounded cell.
enum ColunaGrade { GCodigo, GNome, GTipo, GClasse, GSint, GValor, GGuardado, GMostrado };

// The chart in code order with the amount of one column of Plano ("sf03",
// "po2605"), as grid rows.
QVector<QStringList> leGrade(const db::Connection &c, const QString &coluna);
// An amount cell as the operator typed it ("1.234,56", "-50,5", "" is 0);
// nothing when it is not an amount.
std::optional<Money> valorCelula(const QString &texto);
// True when the row's cell still shows the stored amount it was loaded with.
bool linhaIntacta(const QStringList &linha);
// The row's amount: the stored one while the cell is as loaded, otherwise the
// cell's.
Money valorLinha(const QStringList &linha);

// "Somar Sintéticas": in code order, whatever order the grid shows, each
// group row gets the sum of the account rows that follow it up to the next
// group row (a group followed by a group gets 0; a group in the last place
// keeps its amount; accounts before the first group belong to none).
void somaSinteticas(QVector<QStringList> &linhas);

// Opening balances: every account's amount into the column (an amount the
// operator typed rounded to cents, a row left as loaded with its stored
// amount), and the snapshot of date `mesano` replaced by the non-zero ones
// (the same amounts), in one transaction.
void gravaSaldos(db::Connection &c, const QString &coluna, const QDate &mesano,
                 const QVector<QStringList> &linhas);
// Loads the snapshot of `mesano` back into the column (rounded to cents), in
// one transaction; returns how many accounts it held (0: nothing changed).
int carregaSaldos(db::Connection &c, const QString &coluna, const QDate &mesano);
// Budget: every account's amount into the budget column, in one transaction.
void gravaOrcamento(db::Connection &c, const QString &coluna, const QVector<QStringList> &linhas);

inline const QString SemContas = QStringLiteral("Atenção, não há nenhuma conta cadastrado !");

// The month field's first check on leaving it: an empty month or the month
// 00 is refused with MesObrigatorio (the focus stays there), before the
// field's own check names it and the months it takes.
bool confereMes(const ui::DateEdit *campo);

// The window both grids live in: the month frame (" Mês/Ano ... " with the
// month field and "&Altera Mês"), the grid, "&Somar Sintéticas",
// "&Gravar", "&Imprimir" and "&Sair". While the month is unlocked for a
// change nothing can be saved, loaded or printed, so no amount is ever
// written under a month the grid does not show.
class JanelaGrade : public QWidget
{
    Q_OBJECT
public:
    ~JanelaGrade() override;

    // Opens the connection and loads the grid; false (the operator told why)
    // when the window is not to open.
    bool carrega();

    QGroupBox *fraAtiva = nullptr;
    ui::DateEdit *tdbAnomes = nullptr;
    QPushButton *cmdTrocames = nullptr;
    ui::SortableList *tdgPlano = nullptr;
    QPushButton *cmdSomar = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    void Altera_Mes();
    void Somar();
    // True when written.
    bool Gravar();
    // True when a report was shown.
    bool Imprimir();
    QString colunaAtual() const { return m_coluna; }

protected:
    JanelaGrade(const QString &titulo, const QString &moldura, QWidget *parent);

    db::Connection &conexao() { return *m_conexao; }
    // The window's month and choices read at load; false stops the opening.
    virtual bool leMes() = 0;
    // The amount column for what the window shows.
    virtual QString coluna() const = 0;
    virtual void grava(const QVector<QStringList> &linhas) = 0;
    virtual void imprime() = 0;
    // The month lock on or off (the window's own controls follow).
    virtual void trava(bool travado);
    // Loads the grid from the current column; false (and the window closed)
    // when the chart has no account.
    bool Carrega_Grade();
    // Stores the month once the operator left it; false keeps the focus there.
    bool aplicaMes(const std::function<void()> &guarda);
    void fecha();
    void erro(const db::DbError &e);

private:
    std::unique_ptr<db::Connection> m_conexao;
    QString m_coluna;
};

} // namespace contab
