#pragma once

#include "shell/Cadastro.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class MaskedEdit;
class PickCombo;
class SortableList;
} // namespace ui

// "Tabela de Blocos": the blocks of the condominium (table Grupos) in two
// levels, groups "GG" and subgroups "GGSS" (neither half "00"), and their
// printed list "RBloc.rpt". The print and exit buttons stay enabled in every
// mode; printing with a record on screen saves it first.
class frmBlocos : public Cadastro
{
    Q_OBJECT
public:
    explicit frmBlocos(QWidget *parent = nullptr);

    // The code rule on the box's text ("01__" a group, "0102" a subgroup, or
    // the two positions a list pick leaves): the verdict and the key.
    static Regra regraCodigo(const QString &texto, QString &chave);

    ui::MaskedEdit *mskCodigo = nullptr;
    ui::PickCombo *cmbTipo = nullptr;
    QLineEdit *txtDescri = nullptr;
    ui::SortableList *tdbGrupos = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdSair = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdApagar = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("Grupos"); }
    QString colunaChave() const override { return QStringLiteral("codgrupo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QString dicaChaveRecusada(const QString &texto) const override;
    void mostraRegistro(const db::Row &registro) override;
    void mostraChave(const QString &chave) override;
    void novoRegistro(const QString &chave) override;
    void limpaChave() override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList linhaLista(const db::Row &registro) const override;
    bool linhaEscolhivel(const QString &codigo) const override;
    void escreveCodigoEscolhido(const QString &codigo) override;
    void imprime() override;

private:
    void mostraTipo(const QString &chave);
};
