#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// "Ajuste dos Arquivos": the version-upgrade migration of every database
// of the installation, and a hidden repair behind the thank-you label.
class frmAjuste : public QWidget
{
    Q_OBJECT
public:
    explicit frmAjuste(QWidget *parent = nullptr);

    QPushButton *cmdAjuste = nullptr;
    QProgressBar *prbBarra = nullptr;
    QLabel *lbl1 = nullptr;
    QLabel *lbl2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *lblFeliz = nullptr;

    // The run behind cmdAjuste.
    void Ajuste();
    // The hidden utility behind lblFeliz.
    void Vincula_Email();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fecha();
};
