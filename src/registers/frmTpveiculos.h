#pragma once

#include "shell/Cadastro.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class MaskedEdit;
class SortableList;
} // namespace ui

// "Marcas/Modelos de Veículos": the vehicle makes (two-digit codes) and their
// models (four digits, the first two the make's) of table Tpveiculos. The
// list of every row is the way to search; the table prints as "RTVec.rpt".
class frmTpveiculos : public Cadastro
{
    Q_OBJECT
public:
    explicit frmTpveiculos(QWidget *parent = nullptr);

    ui::MaskedEdit *mskCodigo = nullptr;
    QComboBox *cmbTipo = nullptr; // " ", "Marca", "Modelo": set by the window only
    QLineEdit *txtDescri = nullptr;
    ui::SortableList *tdbTpVeiculos = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr, *cmdApagar = nullptr, *cmdcancelar = nullptr,
                *cmdImprimir = nullptr, *cmdSair = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("Tpveiculos"); }
    QString colunaChave() const override { return QStringLiteral("codgrupo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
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
    void depoisDoModo(int modo) override;
    void imprime() override;
};
