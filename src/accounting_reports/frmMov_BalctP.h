#pragma once

#include <QWidget>
#include <memory>

class QGroupBox;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
class SortableList;
} // namespace ui

// "Balancete de Verificação Mensal": the figures of one month of the chart
// of accounts as the balance update stored them, on screen and printed.
class frmMov_BalctP : public QWidget
{
    Q_OBJECT
public:
    // Null when the chart has no account (the operator was told).
    static frmMov_BalctP *abre();
    ~frmMov_BalctP() override;

    QGroupBox *fraAtiva = nullptr;
    ui::DateEdit *tdbAnomes = nullptr;
    QPushButton *cmdTrocames = nullptr;
    ui::SortableList *tdbPlano = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    int mesBase() const { return m_mes; }
    void Carrega_Balancete();
    void Imprimir();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    frmMov_BalctP();
    bool carrega();
    bool trocaMes();

    std::unique_ptr<db::Connection> m_conexao;
    int m_mes = 1;
};
