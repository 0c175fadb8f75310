#pragma once

#include "shell/Cadastro.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class MaskedEdit;
class SortableList;
} // namespace ui

namespace msgPlano {
inline const QString SemDireito =
    QStringLiteral("Usuário não autorizado a alterar plano de contas !");
inline const QString CodigoInvalido =
    QStringLiteral("Todo registro deve ter um código numérico válido !");
inline const QString NomeObrigatorio = QStringLiteral("O campo nome é obrigatório !");
inline const QString SinteticaGrupo = QStringLiteral(
    "Um código de grupo (NN.) é sempre de conta sintética: marque a opção Sintética !");
inline const QString SinteticaConta = QStringLiteral(
    "Um código de conta (NN.NNN) é sempre de conta analítica: desmarque a opção Sintética !");
} // namespace msgPlano

// "Plano de Contas": the register of the chart of accounts (Plano) and its
// printed chart "Plano.rpt". Codes are "NN." for a group and "NN.NNN" for an
// analytic account; the Sintética box must agree with the code's form.
// Saving and deleting need the right "cfalt"; an account still in use
// (entries, figures, a group with accounts) is not deleted.
class frmTPlanoCtas : public Cadastro
{
    Q_OBJECT
public:
    explicit frmTPlanoCtas(QWidget *parent = nullptr);

    ui::MaskedEdit *mskCodigo = nullptr;
    QLineEdit *txtnome = nullptr;
    QComboBox *cmbTipo = nullptr;
    QComboBox *cmbClasse = nullptr;
    QCheckBox *chkSintetico = nullptr;
    ui::SortableList *tdbPlano = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    // "&Gravar": the right first (without it the edit is dropped), then the cycle's save.
    bool Grava();

protected:
    QString tabela() const override { return QStringLiteral("Plano"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    std::optional<db::Row> leRegistro(const QString &chave) override;
    void mostraRegistro(const db::Row &registro) override;
    void mostraChave(const QString &chave) override;
    void novoRegistro(const QString &chave) override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    bool confirmaExclusao() override;
    void apaga(db::Connection &c, const QString &chave) override;
    db::Rows leLista() override;
    QStringList linhaLista(const db::Row &registro) const override;
    bool linhaEscolhivel(const QString &codigo) const override;
    void escreveCodigoEscolhido(const QString &codigo) override;
    void imprime() override;

private:
    QString primeiroCaractere(const QComboBox *combo) const;
    void escolheCombo(QComboBox *combo, const QString &valor);
};
