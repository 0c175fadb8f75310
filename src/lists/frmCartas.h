#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
class WindowKit;
} // namespace ui

// "Emissão de Cartas de Cobrança": letters for the open receipts due in a
// period, of one unit or of every unit, on a "Carta*.rpt" template chosen
// from those beside the program. Title, place and period are kept in the
// settings row by "&Gravar Parâmetros".
class frmCarta_Cob : public QWidget
{
    Q_OBJECT
public:
    explicit frmCarta_Cob(QWidget *parent = nullptr);
    ~frmCarta_Cob() override;
    // Opens the connection, lists the templates, reads the settings; false
    // after a database error (shown).
    bool carrega();
    void Imprimir();
    void Gravar();

    QLineEdit *txtTitu = nullptr;
    QLineEdit *txtLocal = nullptr;
    ui::DateEdit *tdbData = nullptr;
    QGroupBox *fraPeriodo = nullptr;
    ui::DateEdit *tdbVenctoini = nullptr;
    ui::DateEdit *tdbVenctofim = nullptr;
    QGroupBox *fraSelecao = nullptr;
    QCheckBox *chkGeral = nullptr;
    QLineEdit *txtCodAp = nullptr;
    QListWidget *File1 = nullptr;
    QPushButton *cmdImprimir = nullptr, *cmdGravaR = nullptr, *cmdSair = nullptr;

private:
    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
};

// "Emissão de Título de Eleitor": the voting cards of every unit ("Geral") or
// of one unit without open receipts due by the base date ("Seletivo"). Titles
// and base date are kept in the settings row by every print that passes.
class frmTEleitor : public QWidget
{
    Q_OBJECT
public:
    explicit frmTEleitor(QWidget *parent = nullptr);
    ~frmTEleitor() override;
    bool carrega();
    void Imprimir();

    QLineEdit *txtTitu = nullptr;
    QLineEdit *txtTitu1 = nullptr;
    QGroupBox *frmEmiss = nullptr;
    QRadioButton *optGeral = nullptr;
    QRadioButton *optSel = nullptr;
    QLineEdit *txtCodigo = nullptr;
    ui::DateEdit *tdbVencto = nullptr;
    QLabel *lblTitu[4] = {};
    QPushButton *cmdImprimir = nullptr, *cmdSair = nullptr;

private:
    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
};
