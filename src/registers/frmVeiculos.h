#pragma once

#include "shell/Cadastro.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace ui {
class MaskedEdit;
class SortableList;
} // namespace ui

// "Cadastro de Veículos": the vehicles of the condominium (table Veiculos),
// keyed by plate, each tied to a unit. Make and model come from two linked
// lists over Tpveiculos: a make limits the models, a model moves the make to
// its own. The list of every vehicle is the way to search; the print hands
// over to frmVecPa. The window does not open while there is no make or model.
class frmVeiculos : public Cadastro
{
    Q_OBJECT
public:
    explicit frmVeiculos(QWidget *parent = nullptr);

    ui::MaskedEdit *mskChapa = nullptr;
    QLineEdit *txtApto = nullptr, *txtnome = nullptr, *txtCor = nullptr, *txtAno = nullptr;
    QComboBox *cmbMarca = nullptr, *cmbModelo = nullptr;
    QPlainTextEdit *txtObs = nullptr;
    ui::SortableList *tdbVeiculos = nullptr;
    QList<QLabel *> lblTit;
    QPushButton *cmdImprimir = nullptr, *cmdGravaR = nullptr, *cmdcancelar = nullptr,
                *cmdApagar = nullptr, *cmdSair = nullptr;

    // The choice of a make or a model, by the operator or by the window.
    void Escolhe_Marca();
    void Escolhe_Modelo();

protected:
    QString tabela() const override { return QStringLiteral("Veiculos"); }
    QString colunaChave() const override { return QStringLiteral("chapa"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    void mostraRegistro(const db::Row &registro) override;
    void limpaChave() override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    db::Rows leLista() override;
    QStringList linhaLista(const db::Row &registro) const override;
    int colunaAposGravar() const override { return 1; }
    void depoisDoModo(int modo) override;
    bool preparaJanela() override;
    void imprime() override;

private:
    void encheModelos(const QStringList &modelos);
    QVariantList valores() const;

    // A plate refused on leaving the field stays there to be mended.
    mutable bool m_mantemChapa = false;
};

// "Parâmetros de Impressão": the order of the vehicle list, then "RVec.rpt".
class frmVecPa : public QDialog
{
    Q_OBJECT
public:
    explicit frmVecPa(QWidget *parent = nullptr);
    static void mostra(QWidget *parent = nullptr);
    void Imprimir();

    QGroupBox *fraOrdem = nullptr;
    QList<QRadioButton *> optOrdem;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdcancelar = nullptr;
};
