#pragma once

#include "shell/Cadastro.h"

#include <QVector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace ui {
class DateEdit;
class MaskedEdit;
} // namespace ui

// "Cadastro de Mão de Obra": the people who work in the condominium (table
// Mobra), with their documents, address, type and employer. The employer list
// follows the type: the outsourcing companies for "Terceirizado", the units'
// owners for "Fixo"; each entry carries its row's key, so two owners of one
// name stay two units. The record prints as "CadMobra.rpt".
class frmMobra : public Cadastro
{
    Q_OBJECT
public:
    explicit frmMobra(QWidget *parent = nullptr);
    ~frmMobra() override;

    // The entries of the type list, in order; the stored type is the position.
    enum Tipo { Branco = 0, Condominio = 1, Terceirizado = 2, Fixo = 3, Outros = 4 };

    QLineEdit *txtCodigo = nullptr, *txtnome = nullptr, *txtEndereco = nullptr,
              *txtNumero = nullptr, *txtComplemento = nullptr, *txtBairro = nullptr,
              *txtCidade = nullptr, *txtUf = nullptr;
    ui::MaskedEdit *mskCep = nullptr;
    QComboBox *cmbTipo = nullptr;
    QComboBox *cmbEmpr = nullptr;
    ui::DateEdit *tdbNascto = nullptr;
    QLineEdit *txtCpro = nullptr, *txtSerie = nullptr, *txtUfpro = nullptr;
    ui::MaskedEdit *mskCpf = nullptr, *mskRg = nullptr;
    QLineEdit *txtQ1 = nullptr, *txtQ2 = nullptr, *txtQ3 = nullptr;
    QPlainTextEdit *txtObs = nullptr;
    QTabWidget *ssTab = nullptr;
    QVector<QLabel *> lblTit;

    QPushButton *cmdPesquisar = nullptr, *cmdImprimir = nullptr, *cmdGravaR = nullptr,
                *cmdcancelar = nullptr, *cmdApagar = nullptr, *cmdSair = nullptr;

    // The type choice: fills or empties the employer list.
    void Escolhe_Tipo(int indice);
    // The key of the employer chosen (0: none).
    qint64 empregador() const;

protected:
    QString tabela() const override { return QStringLiteral("Mobra"); }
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
    QString tituloPesquisa() const override { return QStringLiteral("Pesquisa de Mão de Obra"); }
    void depoisDoModo(int modo) override;
    bool preparaJanela() override;

private:
    QVariantList valores() const;
    bool emEdicao(const QWidget *campo) const;
    bool saiUf(QLineEdit *campo);
    bool m_carregada = false;
    mutable QString m_digitado;
};
