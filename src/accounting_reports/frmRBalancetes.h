/*
 * Declares the balancetes window. The form's widgets are public members, Imprime is the print
 * entry point, and the private Imprime_Especial serves the special model.
 */
#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
}

// "Emissão de Balancetes Diversos": the trial balance and the three
// statement-of-accounts models, for one month or a period of the chart's year.
class frmRBalancetes : public QWidget
{
    Q_OBJECT
public:
    explicit frmRBalancetes(QWidget *parent = nullptr);
    ~frmRBalancetes() override;

    QGroupBox *frmTrec = nullptr;
    QRadioButton *optM = nullptr;
    QRadioButton *optP = nullptr;
    QLineEdit *txtMesini = nullptr;
    QLineEdit *txtMesfin = nullptr;
    ui::DateEdit *tdbAno = nullptr;
    // Labels of the initial month, final month and year editors, in that order.
    std::array<QLabel *, 3> lblTit{};
    QGroupBox *fraModelos = nullptr;
    QRadioButton *OptListA = nullptr;
    QRadioButton *OptListB = nullptr;
    QRadioButton *OptListC = nullptr;
    QRadioButton *optListD = nullptr;
    QGroupBox *fraOrdem = nullptr;
    QRadioButton *optAlf = nullptr;
    QRadioButton *optNum = nullptr;
    QCheckBox *chkIncluiSaldo = nullptr;
    QPushButton *cmdImprime = nullptr;
    QPushButton *cmdSair = nullptr;

    void Imprime();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Imprime_Especial(int mes, int ano, const QString &titulo);
    // Null when building the connection failed, in which case Imprime does nothing.
    std::unique_ptr<db::Connection> m_conexao;
};
