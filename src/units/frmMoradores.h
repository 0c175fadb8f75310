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
// without reading the table again. It runs the cycle's load (gChave kept),
// saving, deletion and refusal to close while the name field is enabled; its
// own are the list pick, the list's position, its four button modes and how
// the list follows a save or a deletion.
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

    bool novoMorador() const { return novo(); }
    // The resident on screen (0: none or a new one).
    qint64 moradorAtual() const { return m_codauto; }

    // Stands on the first resident of the unit in gChave ("010101" when none
    // ever was).
    void Posiciona_Lista() override;
    void Novo();
    void Cancelar() override;
    // Saves first while a resident is being edited; then the print options.
    void Imprimir();
    // A click on a list row: that resident shown for editing.
    void Escolhe_Linha(int linha) override;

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
    // The unit code last left in txtAp.
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    void apaga(db::Connection &c, const QString &chave) override;
    void listaAposGravar(const QString &chave, bool eraNovo) override;
    // The resident shown, by its own number (the save compares it with the
    // row shown, against another station's change).
    std::optional<db::Row> leRegistro(const QString &chave) override;
    void mostraAlterado(const QString &chave, const db::Row &gravado) override;
    void listaAposExcluir(const QString &chave) override;
    void depoisDeGravar(const QString &chave, bool eraNovo) override;
    void depoisDoModo(int modo) override;
    // Every resident read once, by name; the list on the unit in gChave; mode 1.
    bool preparaJanela() override;

private:
    // The list row's cells into the fields.
    void mostraCelulas(const QStringList &celulas);
    // Reads the resident shown again and shows it as stored (its list row
    // too), remembering the row for the save; false when it is gone.
    bool mostraGravado(int linha);
    // Leaving txtAp: the code trimmed into the field and gChave; a new
    // resident's unit must exist.
    bool Sai_Apartamento();
    void Normaliza_Apartamento();
    units::Resident morador() const;
    int linhaDoMorador(qint64 codauto) const;

    qint64 m_codauto = 0;
    units::Resident m_gravado; // the row read back by the last insert or update
};
