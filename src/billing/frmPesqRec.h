#pragma once

#include "platform/db/Query.h"
#include "shell/DialogoEscolha.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

namespace billing::msg {
inline const QString SemRecibos =
    QStringLiteral("Atenção, não existem recibos cadastrado em aberto !");
} // namespace billing::msg

// "Selecione o Recibo": the receipts a caller selects, with their unit's
// owner and the sum of their totals; a double click on a row hands its number
// back. The caller hands in the list as a query object whose rows carry
// codigo, demis, dvencto, drecbto, codap, Tipcob, nrbco and vtotal, and puts
// the list's heading in gTituloPesquisa; afterwards gCancela is true (nothing
// chosen) or gChave holds the chosen receipt number.
class frmPesqRec : public DialogoEscolha
{
    Q_OBJECT
public:
    enum Coluna { Recibo, Emissao, Vencto, Recbto, Apto, LC, NrBanco, Proprietario, Valor };

    explicit frmPesqRec(db::Query lista, QWidget *parent = nullptr);

    // Reads the list (Carrega_Lista); false when there is nothing to list or
    // the database failed (the operator was told, gCancela is true).
    bool carrega();
    // The whole protocol: load, then the dialog modally.
    static void mostra(const db::Query &lista, QWidget *parent = nullptr);

    // The open receipts by number, as the rectification lists them.
    static db::Query recibosEmAberto();

    QLabel *lblLista = nullptr; // the list's caption bar
    ui::SortableList *tdbPesq = nullptr;
    QLineEdit *txtPesq = nullptr;
    QComboBox *cmbColuna = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdOk = nullptr;
    QLabel *lblTotal = nullptr;

    void pesquisa();
    void escolhe();

private:
    // The first row holding these cells, or -1.
    int linhaCom(const QStringList &celulas) const;

    db::Query m_lista;
};
