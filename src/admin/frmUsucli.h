#pragma once

#include "admin/Condominios.h"
#include "shell/Cadastro.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class MaskedEdit;
}

// "Cadastro de Condomínios": the managed condominiums (Clientes in the system
// database) for the built-in administrator, with the creation of a new
// condominium's database and the removal of its file.
//
// While it is open gConexao holds the system database's text, so that the
// search over Clientes reads the system database; it gets its earlier text back
// when the window goes, so nothing opened later takes the system database for a
// condominium's.
class frmUsucli : public Cadastro
{
    Q_OBJECT
public:
    explicit frmUsucli(QWidget *parent = nullptr);
    ~frmUsucli() override;

    QLineEdit *txtCodigo = nullptr;
    QLineEdit *txtnome = nullptr;
    QLineEdit *txtEndereco = nullptr;
    QLineEdit *txtNumero = nullptr;
    QLineEdit *txtComplemento = nullptr;
    QLineEdit *txtBairro = nullptr;
    QLineEdit *txtCidade = nullptr;
    QLineEdit *txtUf = nullptr;
    ui::MaskedEdit *mskCep = nullptr;
    ui::MaskedEdit *mskCpf = nullptr;
    ui::MaskedEdit *mskcgc = nullptr;
    QLineEdit *txtDdd = nullptr;
    QLineEdit *txtFone = nullptr;
    QLineEdit *txtFone2 = nullptr;
    QLineEdit *txtFax = nullptr;
    QLineEdit *txtemail = nullptr;
    QLineEdit *txthomepage = nullptr;
    QPlainTextEdit *txtObs = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("Clientes"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QVariant parametroChave(const QString &chave) const override;
    void mostraRegistro(const db::Row &registro) override;
    void Limpa_Mascaras() override;
    void valida(const QString &chave) override;
    bool antesDeGravar(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    void depoisDeGravar(const QString &chave, bool eraNovo) override;
    bool confirmaExclusao() override;
    bool exclui(const QString &chave) override;
    void abrePesquisa() override;
    QString tituloPesquisa() const override;
    QString chaveDaPesquisa(const QString &codigo) const override;
    bool pesquisaSemChave() const override;

private:
    bool Confere_Uf();
    bool Confere_Cep();
    bool Confere_Documento(ui::MaskedEdit *campo, bool (*confere)(const QString &));
    // The row as the fields hold it (after Preenche_Brancos).
    Condominio linha(int codigo) const;

    QString m_conexaoAnterior;
    bool m_criaBanco = false; // the operator asked for the new condominium's database
};
