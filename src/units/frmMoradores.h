#pragma once

#include "shell/Cadastro.h"
#include "units/Residents.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DateEdit;
class SortableList;
} // namespace ui

// "Cadastro de Moradores": the residents of the units (table Moradores).
//
// The window has no key field to look up: the list of every resident is the
// way in. A click on the list shows a resident for editing, "&Novo" starts a
// new one, and every save or deletion brings the list up to date row by row
// without reading the table again. It keeps the cycle's connection, keyboard
// rules and refusal to close while a name field is enabled, and runs its own
// steps in place of the key-driven ones: carrega, Habilita_Botoes, Gravar,
// Apagar, Cancelar and Posiciona_Lista below stand in for the cycle's.
//
// A resident is always written and found again by its own number (codauto,
// the hidden fifth list column), never by name and unit: two residents of the
// same name in one unit stay two list rows.
class frmMoradores : public Cadastro
{
    Q_OBJECT
public:
    // This window's own button modes.
    enum ModoMorador {
        Parado = 1,    // idle: fields cleared and locked
        Mostrando = 3, // a resident picked from the list
        Incluindo = 4, // a new resident ("&Novo")
    };

    explicit frmMoradores(QWidget *parent = nullptr);

    // The load (Cadastro::abre<frmMoradores> calls this one): connection,
    // the relation list, every resident read once, the list standing on the
    // first resident of the unit last left in gChave ("010101" when none
    // ever was), mode 1. False after a database error (shown).
    bool carrega();

    int modo() const { return m_modo; }
    bool novoMorador() const { return m_novoMorador; }
    // The resident on screen (0: none or a new one).
    qint64 moradorAtual() const { return m_codauto; }

    // Sets the buttons for mode 1, 2, 3 or 4 (any other number does nothing);
    // mode 1 also puts the blank relation back and clears and locks the fields.
    void Habilita_Botoes(int modo);
    void Posiciona_Lista();
    void Novo();
    // True when the resident was written.
    bool Gravar();
    void Apagar();
    void Cancelar();
    // Saves first while a resident is being edited; then the print options.
    void Imprimir();
    // A click on a list row: that resident shown for editing.
    void Escolhe_Linha(int linha);

    QLineEdit *txtAp = nullptr;
    QLineEdit *txtnome = nullptr;
    QComboBox *cmbVinculo = nullptr;
    ui::DateEdit *tdbNascto = nullptr;
    ui::SortableList *tdbMoradores = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdNovo = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("Moradores"); }
    QString colunaChave() const override { return QStringLiteral("codauto"); }
    void mostraRegistro(const db::Row &registro) override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;

private:
    void Carrega_Lista();
    // Leaving txtAp: the code trimmed into the field and gChave; a new
    // resident's unit must exist.
    bool Sai_Apartamento();
    void Normaliza_Apartamento();
    units::Resident morador() const;
    int linhaDoMorador(qint64 codauto) const;

    int m_modo = Parado;
    bool m_novoMorador = false;
    qint64 m_codauto = 0;
    units::Resident m_gravado; // the row read back by the last insert or update
};
