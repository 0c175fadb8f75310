#pragma once

// The search dialogs' shared part: the fixed list of tables a search may read,
// and the dialog that lists a table's codes and names and hands one back.

#include "platform/db/Database.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

enum class BancoPesquisa { Sistema, Condominio };

// A table a search dialog may list: its name as callers put it in
// gTabelaPesquisa, the database it lives in, and the statement that reads it.
struct TabelaPesquisa
{
    const char *nome;
    BancoPesquisa banco;
    const char *sql;
};

// The table of that name (letter case ignored), or nullptr: a name that is not
// in the program's own list never reaches the database.
const TabelaPesquisa *Tabela_Pesquisa(const QString &nome);

// Reads the whole table named in gTabelaPesquisa from its own database. When
// there is nothing to list (a table not in the program's list, a database
// error, no rows) the operator is told, gCancela is set and nothing comes back.
std::optional<db::Rows> Le_Tabela_Pesquisa();

// The protocol: the caller puts the list's heading in gTituloPesquisa and the
// table's name in gTabelaPesquisa and runs executa(); afterwards either
// gCancela is true (nothing chosen, gChave untouched) or gChave holds the
// chosen code as text.
class JanelaPesquisa : public QDialog
{
    Q_OBJECT
public:
    // Loads the list; false when there is nothing to show (the operator has
    // been told, gCancela is true and the dialog is not to be shown).
    bool carrega();
    // carrega(), then the dialog modally.
    void executa();

    void done(int result) override;

protected:
    enum class Tipo { Pesquisa, Geral };
    JanelaPesquisa(Tipo tipo, const QString &titulo, QWidget *parent);

private:
    void ordena(int coluna, Qt::SortOrder ordem);
    void pesquisa();
    void toma();

    Tipo m_tipo;
    bool m_tomado = false;
    bool m_porNome = true;
    ui::SortableList *m_tdbPesq;
    QComboBox *m_cmbColuna;
    QLineEdit *m_txtPesq;
    QPushButton *m_cmdPesquisar;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancela;
};
