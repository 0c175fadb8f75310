#pragma once

#include "shell/Cadastro.h"

#include <QVector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace ui {
class DateEdit;
class MaskedEdit;
} // namespace ui

// "Cadastro de Pessoa Jurídica": the companies that work with the
// condominium (table PJuridica): real-estate agencies, finance companies,
// outsourcing firms and others. The key is the operator's code above 0; the
// two "(Nenhum)" rows of code 0 are never shown here. The postal code, the tax
// numbers and the state are checked as they are left; the record prints as
// "CadJud.rpt".
class frmCpj : public Cadastro
{
    Q_OBJECT
public:
    explicit frmCpj(QWidget *parent = nullptr);
    ~frmCpj() override;

    QLineEdit *txtCodigo = nullptr, *txtnome = nullptr, *txtEndereco = nullptr,
              *txtNumero = nullptr, *txtComplemento = nullptr, *txtBairro = nullptr,
              *txtCidade = nullptr, *txtUf = nullptr;
    ui::MaskedEdit *mskCep = nullptr, *mskcgc = nullptr, *mskCpf = nullptr;
    QRadioButton *optTipo[4] = {};
    QLineEdit *txtinscest = nullptr, *txtDdd = nullptr, *txtFone[3] = {}, *txtFax = nullptr,
              *txtemail = nullptr, *txthomepage = nullptr, *txtcontato[3] = {}, *txtsetor[3] = {};
    ui::DateEdit *tdbNascto[3] = {};
    QPlainTextEdit *txtobservacao = nullptr;
    QTabWidget *ssfones = nullptr;
    // Caption labels by their index (the place of their field in the tab order
    // with "Outros" last); null where a field has none.
    QVector<QLabel *> lblTit;

    QPushButton *cmdGravaR = nullptr, *cmdcancelar = nullptr, *cmdImprimir = nullptr,
                *cmdApagar = nullptr, *cmdSair = nullptr, *cmdPesquisar = nullptr;

    // The type code of the option chosen: "0" to "3".
    QString tipo() const;

protected:
    QString tabela() const override { return QStringLiteral("PJuridica"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QVariant parametroChave(const QString &chave) const override;
    void mostraRegistro(const db::Row &registro) override;
    void novoRegistro(const QString &chave) override;
    void Limpa_Mascaras() override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    void imprime() override;
    QString tituloPesquisa() const override
    {
        return QStringLiteral("Pesquisa de Pessoa Jurídica");
    }
    void depoisDoModo(int modo) override;

private:
    QVariantList valores() const;
    bool emEdicao(const QWidget *campo) const;
    bool recusa(QWidget *campo);
    mutable QString m_digitado; // the key as typed at the last lookup ("007")
};
