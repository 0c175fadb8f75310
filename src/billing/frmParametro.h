#pragma once

#include "billing/IssueParameters.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
class MaskedEdit;
class NumberEdit;
class PickCombo;
class WindowKit;
} // namespace ui

namespace billing {

namespace msg {
inline const QString OpcaoInvalida =
    QStringLiteral("Emissão automática não permite ordem seletiva ou retificação !");
inline const QString SemDireitoEmitir = QStringLiteral("Usuário não autorizado a emitir recibos !");
inline const QString SemDireitoRetificar =
    QStringLiteral("Usuário não autorizado a retificar recibos !");
inline const QString EventoNaoCadastrado =
    QStringLiteral("Evento Não Cadastrado, digite um código válido ou deixe o campo vazio");
inline const QString ParametrosAlteradosEmOutra =
    QStringLiteral("Os parâmetros foram alterados em outra estação depois de serem mostrados "
                   "aqui; nada foi gravado. Os parâmetros gravados são mostrados novamente.");
} // namespace msg

} // namespace billing

// "Parâmetros para emissão de recibos": shows and saves the issue group of
// the settings row and starts a run, the automatic one inside this window.
// The operator's right for the run is checked before anything is written.
class frmParametro : public QDialog
{
    Q_OBJECT
public:
    explicit frmParametro(QWidget *parent = nullptr);
    ~frmParametro() override;

    // The window, or nullptr when the condominium database could not be read
    // (the reason has been shown).
    static frmParametro *abre();
    bool carregado() const { return m_conexao != nullptr; }

    // Captions by the tab index of the field they name (lblTit).
    static constexpr int Campos = 41;
    std::array<QLabel *, Campos> lblTit{};

    ui::MaskedEdit *mskNemissao = nullptr;
    ui::DateEdit *tdbEmissao = nullptr;
    ui::DateEdit *tdbVencto = nullptr;
    ui::MaskedEdit *mskNrRecibo = nullptr;
    ui::PickCombo *cmbOrdem = nullptr;
    ui::PickCombo *cmbTsel = nullptr;
    ui::NumberEdit *tdbPir = nullptr;
    QLineEdit *txtNvias = nullptr;
    QCheckBox *chkRetif = nullptr;
    QCheckBox *chkSpool = nullptr;
    QCheckBox *chkEAuto = nullptr;
    QCheckBox *chkHonora = nullptr;
    QCheckBox *chkPreDigit = nullptr;
    ui::MaskedEdit *mskEvTc = nullptr;
    QLineEdit *txtCompTc = nullptr;
    ui::MaskedEdit *mskEvCb = nullptr;
    QLineEdit *txtCompCb = nullptr;
    ui::MaskedEdit *mskEvFr = nullptr;
    QLineEdit *txtCompFr = nullptr;
    std::array<ui::MaskedEdit *, 4> mskEvnt{};
    std::array<ui::NumberEdit *, 4> tdbVefx{};
    std::array<QLineEdit *, 4> txtComp{};
    std::array<QLineEdit *, 3> txtTit{};
    std::array<ui::NumberEdit *, 3> tdbRefer{};
    QLineEdit *txtMsg = nullptr;
    QPushButton *cmdInicia = nullptr;
    QPushButton *cmdGravar = nullptr;
    QPushButton *cmdSair = nullptr;

    ui::WindowKit *kit() const { return m_kit; }

    // Saves after the checks; true when the row was written.
    bool Grava_Parametros();
    void Gravar();
    void Iniciar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void montaCampos();
    void carrega();
    billing::IssueParameters parametrosDigitados() const;
    // The checks every save makes first; false with the focus on the field.
    bool confereOpcoes();
    bool confereCampos();
    bool confereEvento(int i);
    bool confereNumeroEmissao();
    // The right for the run the row prepares: the rectification's or the issue's.
    bool temDireito();
    void destacaOpcao(QWidget *old, QWidget *now);

    // The settings shown: the row as read, for a save to compare with.
    void mostraParametros(const billing::IssueParameters &p);

    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
    billing::IssueParameters m_lidos;
};
