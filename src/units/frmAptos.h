#pragma once

#include "shell/Cadastro.h"
#include "units/UnitRecords.h"

#include <QList>
#include <QPointer>
#include <QVector>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace ui {
class MaskedEdit;
class NumberEdit;
class PickCombo;
} // namespace ui

// "Cadastro de Apartamentos": the units of the active condominium with their
// owner, tenant, phones, type, use, situation, companies and billing data
// (table Aptos). The key is the unit's six-digit code. Besides the cycle it
// checks documents, states and postal codes as each field is left, turns the
// pages of its tab control as the last field of a group is left, shows the
// unit's residents, and prints the unit card after saving the unit.
// It does not open while there is no unit type or no finance company.
class frmAptos : public Cadastro
{
    Q_OBJECT
public:
    explicit frmAptos(QWidget *parent = nullptr);
    ~frmAptos() override;

    // Fills the five lists; false (after its message) when the window must not open.
    bool Enche_Combo();

    QLineEdit *txtCodigo = nullptr;
    QLineEdit *txtnome = nullptr;
    QLineEdit *txtCodinterno = nullptr;
    QComboBox *cmbTipoapt = nullptr;
    QComboBox *cmbUso = nullptr;
    QComboBox *cmbSituacao = nullptr;
    ui::MaskedEdit *mskCtrPref = nullptr;
    QCheckBox *chkSegpro = nullptr;
    QCheckBox *chkCabina = nullptr;
    QCheckBox *chkQuitado = nullptr;
    QCheckBox *chkAposentado = nullptr;
    ui::NumberEdit *tdbCrateio = nullptr;
    QPushButton *cmdCrateio = nullptr;
    ui::PickCombo *cmbFinanceira = nullptr;
    ui::PickCombo *cmbImobiliaria = nullptr;

    QTabWidget *ssfones = nullptr;
    // Page "Proprietário".
    QLineEdit *txtConjugepro = nullptr, *txtEnderecopro = nullptr, *txtNumeropro = nullptr,
              *txtComplementopro = nullptr, *txtBairropro = nullptr, *txtCidadepro = nullptr,
              *txtUfpro = nullptr;
    ui::MaskedEdit *mskCeppro = nullptr, *mskCpfpro = nullptr, *mskCnpjpro = nullptr,
                   *mskRgpro = nullptr;
    QLineEdit *txtMailpro = nullptr;
    // Page "Inquilino".
    QLineEdit *txtNomeinq = nullptr, *txtEnderecoinq = nullptr, *txtNumeroinq = nullptr,
              *txtComplementoinq = nullptr, *txtBairroinq = nullptr, *txtCidadeinq = nullptr,
              *txtUfinq = nullptr;
    ui::MaskedEdit *mskCepinq = nullptr, *mskCpfinq = nullptr, *mskCnpjinq = nullptr,
                   *mskRginq = nullptr;
    QLineEdit *txtMailinq = nullptr;
    // Page "Fones".
    QLineEdit *txtDddapto = nullptr, *txtfoneapto = nullptr, *txtDddFonepro = nullptr,
              *txtFonepro = nullptr, *txtDddInq = nullptr, *txtfoneinq = nullptr,
              *txtDddComl = nullptr, *txtFonecoml = nullptr;
    // Page "Observ.".
    QLineEdit *txtTipbolbco = nullptr;
    QLineEdit *txtTipCob = nullptr;
    QPlainTextEdit *txtObserv = nullptr;

    // Caption labels by their field's tab position; null where a field has none.
    QVector<QLabel *> lblTit;

    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdMoradores = nullptr;
    QPushButton *cmdSair = nullptr;

    // The unit on screen as saving would take it.
    units::UnitForm formulario() const;

protected:
    QString tabela() const override { return QStringLiteral("Aptos"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QString dicaChaveRecusada(const QString &texto) const override;
    std::optional<db::Row> leRegistro(const QString &chave) override;
    void mostraRegistro(const db::Row &registro) override;
    void novoRegistro(const QString &chave) override;
    void Limpa_Mascaras() override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList colunasConferidas() const override { return units::updatedColumns(); }
    void apaga(db::Connection &c, const QString &chave) override;
    bool confirmaExclusao() override;
    void imprime() override;
    void abrePesquisa() override;
    QString tituloPesquisa() const override;
    void depoisDoModo(int modo) override;
    bool preparaJanela() override { return Enche_Combo(); }

private:
    void montaPessoa(QWidget *pagina, bool proprietario, int primeiraTab);
    void Moradores();
    // Leaving a checked field: false keeps the operator in it.
    bool saiCep(ui::MaskedEdit *campo);
    bool saiDocumento(ui::MaskedEdit *campo, bool cnpj);
    bool saiUf(QLineEdit *campo);
    // Leaving the last field of a group: the next page and its first field.
    // A refused field gets its whole text selected when its focus comes back.
    bool recusa(QWidget *campo);
    void focoMudou(QWidget *antes, QWidget *agora);
    bool emEdicao(const QWidget *campo) const;

    std::optional<units::UnitView> m_unidade; // the unit the last lookup found
    QList<QWidget *> m_marcas;                // check boxes: their own caption turns blue
    QList<QWidget *> m_semRotulo;             // fields that leave the blue caption as it is
    QPointer<QLabel> m_rotulo;                // the caption last turned blue
    QPointer<QWidget> m_selecionaAoVoltar;
};
