#pragma once

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class MaskedEdit;
class WindowKit;
} // namespace ui

// "Emissão de Recibos Via Spool": the stored receipts of a number range,
// previewed in the report window (captioned "Balancete") in number order,
// one page per receipt; the window then closes. It writes nothing.
class frmSpool : public QWidget
{
    Q_OBJECT
public:
    explicit frmSpool(QWidget *parent = nullptr);

    static QWidget *abre();

    std::array<QLabel *, 6> lblTit{};
    ui::MaskedEdit *mskPRecibo = nullptr;
    ui::MaskedEdit *mskURecibo = nullptr;
    QLineEdit *txtNvias = nullptr;
    QGroupBox *fraTit = nullptr;
    std::array<QLineEdit *, 3> txtTit{};
    QGroupBox *Frame1 = nullptr;
    QLineEdit *txtMsg = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdCancelar = nullptr;

    void Imprimir();
    void Cancelar();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fecha();

    ui::WindowKit *m_kit = nullptr;
};
