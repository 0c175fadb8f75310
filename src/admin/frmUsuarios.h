#pragma once

#include "admin/OpcoesImpressora.h"
#include "admin/Usuarios.h"
#include "shell/Cadastro.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace ui {
class MaskedEdit;
}

// "Cadastro de Usuários". For the built-in administrator the full register of
// Usuarios: users searched, looked up, created with a password, edited,
// deleted and printed, their rights granted and withdrawn. Any other user
// gets only his own row (by his code), where he may change his printer kind
// and active condominium, print his card and change his password; saving
// closes the window.
class frmUsuarios : public Cadastro
{
    Q_OBJECT
public:
    explicit frmUsuarios(QWidget *parent = nullptr);

    ui::MaskedEdit *mskCodigo = nullptr;
    QLineEdit *txtnome = nullptr;
    QLineEdit *txtsenha = nullptr;
    QLabel *lblDsenha = nullptr;
    QPushButton *cmdTrocasen = nullptr;
    ui::MaskedEdit *mskCodcli = nullptr;
    QLabel *lblNome = nullptr;
    QPushButton *cmdPesqCli = nullptr;
    QGroupBox *frmBdados = nullptr;
    QCheckBox *chkBdcon = nullptr;
    QCheckBox *chkBdadi = nullptr;
    QCheckBox *chkBdexc = nullptr;
    QCheckBox *chkBdalt = nullptr;
    QGroupBox *frmCFinc = nullptr;
    QCheckBox *chkCfcon = nullptr;
    QCheckBox *chkCfadi = nullptr;
    QCheckBox *chkCfexc = nullptr;
    QCheckBox *chkCfalt = nullptr;
    QCheckBox *chkCfbai = nullptr;
    QGroupBox *fraImpressora = nullptr;
    QRadioButton *optIm = nullptr;
    QRadioButton *OptIj = nullptr;
    QRadioButton *optIl = nullptr;
    QRadioButton *optIn = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdSair = nullptr;

    // The row as the controls hold it.
    Usuario usuario() const;

protected:
    QString tabela() const override { return QStringLiteral("Usuarios"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QVariant parametroChave(const QString &chave) const override;
    void mostraRegistro(const db::Row &registro) override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList colunasConferidas() const override;
    void depoisDeGravar(const QString &chave, bool eraNovo) override;
    void apaga(db::Connection &c, const QString &chave) override;
    bool confirmaExclusao() override;
    void imprime() override;
    QString tituloPesquisa() const override;
    void depoisDoModo(int modo) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Grupo
    {
        QCheckBox *consulta;
        QList<QCheckBox *> outros;
    };

    // An ordinary user's own row, found by his code, shown at once.
    void Mostra_Propria();
    void Troca_Senha();
    void Pesquisa_Condominio();
    bool Confere_Condominio();
    void Marca_Consulta(const Grupo &g);
    void Entra_Direito(QCheckBox *caixa);
    // The code the window works on: the typed one for the administrator, his
    // own for anybody else.
    int codigoUsuario() const;

    OpcoesImpressora m_opcoes{};
    Grupo m_bd;
    Grupo m_cf;
};
