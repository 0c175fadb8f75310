#pragma once

#include "shell/Cadastro.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class NumberEdit;
class SortableList;
} // namespace ui

// "Tipos de Apartamentos": the unit types (table TpAp) with their description
// and apportionment coefficient, and their printed list "RTpAp.rpt". Codes
// are the digits 1 to 9. Captions are not highlighted and the double quote
// reaches the fields.
class frmTTipAp : public Cadastro
{
    Q_OBJECT
public:
    explicit frmTTipAp(QWidget *parent = nullptr);

    QLineEdit *txtCodigo = nullptr;
    QLineEdit *txtDescri = nullptr;
    ui::NumberEdit *tdbRateio = nullptr;
    ui::SortableList *tdbTpAp = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    QString tabela() const override { return QStringLiteral("TpAp"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    QString dicaChaveRecusada(const QString &texto) const override;
    void mostraRegistro(const db::Row &registro) override;
    void novoRegistro(const QString &chave) override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList linhaLista(const db::Row &registro) const override;
    bool linhaEscolhivel(const QString &codigo) const override;
    void imprime() override;
};
