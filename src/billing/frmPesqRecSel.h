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
inline const QString SemRegistros = QStringLiteral("Atenção, não há nenhum registro cadastrado !");
} // namespace billing::msg

// "Pesquisa": the units of a selective issue run with their last issue; the
// operator picks the next unit to bill. The caller hands in the run's unit
// query (rows with codigo, nome, nrecibo, nemis, demis) and the heading in
// gTituloPesquisa; afterwards gCancela is true or gChave holds the unit code.
class frmPesqRecSel : public DialogoEscolha
{
    Q_OBJECT
public:
    enum Coluna { Apto, Proprietario, ReciboAnt, NrEmi, DEmiss };

    explicit frmPesqRecSel(db::Query unidades, QWidget *parent = nullptr);
    ~frmPesqRecSel() override;

    // Carrega_Lista; false when there is nothing to list (told, gCancela set).
    bool carrega();
    static void mostra(const db::Query &unidades, QWidget *parent = nullptr);

    QLabel *lblLista = nullptr;
    ui::SortableList *tdbPesq = nullptr;
    QLineEdit *txtPesq = nullptr;
    QComboBox *cmbColuna = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancela = nullptr;

    void pesquisa();
    void ok();
    void escolhe();

private:
    void escolheColuna(int coluna);

    db::Query m_unidades;
};
