#pragma once

#include "admin/OpcoesImpressora.h"

#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}

// "Impressora Ativa": the printer kind of the logged-in user, stored in his
// own row (by his code) and in gImpressora for the reports printed after it.
class frmAtImpr : public QWidget
{
    Q_OBJECT
public:
    explicit frmAtImpr(QWidget *parent = nullptr);
    ~frmAtImpr() override;

    QLabel *lblTit = nullptr;
    QLabel *lblUsuario = nullptr;
    QGroupBox *fraImp = nullptr;
    QRadioButton *optIm = nullptr;
    QRadioButton *OptIj = nullptr;
    QRadioButton *optIl = nullptr;
    QRadioButton *optIn = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdSair = nullptr;

    // The letter of the selected option.
    QString tipo() const;
    void Ativar();

private:
    void fecha();
    std::unique_ptr<db::Connection> m_sistema;
    OpcoesImpressora m_opcoes{};
};
