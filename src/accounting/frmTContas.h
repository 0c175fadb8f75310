#pragma once

#include "shell/Cadastro.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

// "Tabela de Contas": the condominium's bank accounts (table Contas), codes 1
// to 99, and their printed register "Contas.rpt". "&Imprimir" is on in every
// mode: with an account open it saves it first and prints only when the save
// went through.
class frmTContas : public Cadastro
{
    Q_OBJECT
public:
    explicit frmTContas(QWidget *parent = nullptr);

    QLineEdit *txtCodigo = nullptr;
    QLineEdit *txtNbco = nullptr;
    QLineEdit *txtNagc = nullptr;
    QLineEdit *txtCodBco = nullptr;
    QLineEdit *txtCodAg = nullptr;
    QLineEdit *txtNrcc = nullptr;
    ui::SortableList *tdbContas = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("Contas"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QVariant parametroChave(const QString &chave) const override { return chave.toInt(); }
    QString chaveAtual() const override;
    void mostraRegistro(const db::Row &registro) override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList linhaLista(const db::Row &registro) const override;
    bool linhaEscolhivel(const QString &codigo) const override;
    void imprime() override;
};
