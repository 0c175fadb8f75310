#pragma once

#include "shell/Cadastro.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace ui {
class MaskedEdit;
class NumberEdit;
class SortableList;
} // namespace ui

namespace billing::msg {
inline const QString SemDireitoEventos =
    QStringLiteral("Usuário não autorizado a alterar eventos !");
inline const QString SemDireitoExcluirEventos =
    QStringLiteral("Usuário não autorizado a excluir eventos !");
inline const QString CodigoNumerico =
    QStringLiteral("Todo registro deve ter um código numérico válido !");
inline const QString NomeObrigatorio = QStringLiteral("O campo nome é obrigatório !");
} // namespace billing::msg

// "Tabela de Eventos": the billing events (table Eventos) with their type,
// which decides a receipt item's subtotal, the IR and reference flags and the
// unit price of an event priced by quantity; the list "Eventos.rpt". Saving
// and deleting need the operator's right to alter events (cfalt), read afresh
// at each action.
class frmTEventos : public Cadastro
{
    Q_OBJECT
public:
    explicit frmTEventos(QWidget *parent = nullptr);

    ui::MaskedEdit *mskCodigo = nullptr;
    QLineEdit *txtnome = nullptr;
    QGroupBox *fratip = nullptr;
    QRadioButton *optH = nullptr;
    QRadioButton *optR = nullptr;
    QRadioButton *optT = nullptr;
    QRadioButton *optD = nullptr;
    QGroupBox *frair = nullptr;
    QCheckBox *chkIr = nullptr;
    QCheckBox *chkrefer = nullptr;
    ui::NumberEdit *tdbValor = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdSair = nullptr;
    ui::SortableList *tdbEventos = nullptr;
    QList<QLabel *> lblTit;

    // The type the options give: "H", "R", "T", else "D".
    QString tipoEscolhido() const;

protected:
    QString tabela() const override { return QStringLiteral("Eventos"); }
    QString colunaChave() const override { return QStringLiteral("codigo"); }
    Regra regraChave(const QString &texto, QString &chave) const override;
    void mostraRegistro(const db::Row &registro) override;
    void mostraChave(const QString &chave) override;
    void limpaChave() override;
    void Limpa_Mascaras() override;
    QString chaveAtual() const override;
    void valida(const QString &chave) override;
    void insere(db::Connection &c, const QString &chave) override;
    void atualiza(db::Connection &c, const QString &chave) override;
    QStringList linhaLista(const db::Row &registro) const override;
    bool linhaEscolhivel(const QString &codigo) const override;
    void depoisDoModo(int modo) override;
    void imprime() override;

private:
    void gravaComDireito();
    void apagaComDireito();
    // The value stored: the field's while the reference box is ticked, else 0.
    Money valorGravado() const;

    QButtonGroup *m_tipos = nullptr;
};
