#pragma once

#include "platform/report/Report.h"
#include "settlement/Baixa.h"

#include <QWidget>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
class Row;
} // namespace db
namespace ui {
class DateEdit;
class ItemGrid;
class WindowKit;
} // namespace ui

namespace settlement::msg {
inline const QString ReciboNaoEncontrado =
    QStringLiteral("Recibo não encontrado, pesquise ou tente novamente !");
inline const QString SemRecibosFiltro =
    QStringLiteral("Atenção, não existem recibos cadastrados nesta condição, mude o filtro !");
inline const QString OperacaoEmAndamento =
    QStringLiteral("Você não pode abandonar uma operação em andamento, grave ou cancele antes...");
} // namespace settlement::msg

// "Baixa/Alteração e Exclusão de Recibos": one stored receipt at a time, found
// by number or through the stored receipt filter, shown with its items, then
// settled (leaving the payment date filled), altered, deleted or printed.
class frmRecBaixa : public QWidget
{
    Q_OBJECT
public:
    explicit frmRecBaixa(QWidget *parent = nullptr);
    ~frmRecBaixa() override;
    static frmRecBaixa *abre();

    QLineEdit *txtCodRec = nullptr;
    QLineEdit *txtTcob = nullptr;
    QLineEdit *txtTipbolbco = nullptr;
    QLabel *lblCodEmpr = nullptr;
    QLabel *lblCliente = nullptr;
    QLabel *lblNEmis = nullptr;
    ui::DateEdit *tdbDemis = nullptr;
    ui::DateEdit *tdbVencto = nullptr;
    ui::DateEdit *tdbRecto = nullptr;
    QLabel *lblNumrec = nullptr;
    QLineEdit *txtNrBco = nullptr;
    ui::ItemGrid *tdgItens = nullptr;
    QLabel *lblTotal = nullptr;
    QGroupBox *fraObs = nullptr;
    QLineEdit *txtObs1 = nullptr;
    QLineEdit *txtObs2 = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdApagar = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdBaixar = nullptr;
    QPushButton *cmdFiltro = nullptr;
    QPushButton *cmdLgrid = nullptr;
    QPushButton *cmdSair = nullptr;

    ui::WindowKit *kit() const { return m_kit; }
    int modo() const { return m_modo; }

    void Habilita_Botoes(int modo);
    // Looks the typed number up (leaving txtCodRec); false keeps the focus there.
    bool Procura_Recibo();
    void Pesquisar();
    void Filtrar();
    void Cancelar();
    void Baixar();
    // Leaving the payment date: the settlement when it is filled.
    void Confirma_Baixa();
    void Gravar();
    void Apagar();
    void Imprimir();

protected:
    // Esc closes the window as "&Sair" does; while "&Sair" is off it meets
    // the closing's refusal.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // While a number is in the number box (a receipt shown) the window is
    // not left: told, and true.
    bool recusaAbandono();
    void montaCampos();
    bool carregaPorNumero(const QString &numero);
    void Carrega_Recibo(const db::Row &r);
    void Limpa_Rotulos();
    void mostraTotal();
    settlement::ReciboEditado reciboNaTela() const;
    enum class Gravou { Sim, Nao, Recarregado };
    // Grava_Recibo: tidies the grid, checks, writes. Nao: nothing was written
    // (a check failed, or the database refused); Recarregado: another station
    // had changed the receipt, which is shown again as stored. A receipt
    // deleted meanwhile is told as `excluido` says (the caller's own words).
    Gravou Grava_Recibo(const QString &excluido = settlement::msg::ReciboNaoMaisCadastrado);
    // After an alteration: when it changed the amount or the due date of a
    // receipt whose slip codes were already made, says that they still carry
    // the former ones and how to make them again.
    void avisaCodigosDoBanco(const db::Row &antes, const db::Row &depois);
    // A write that found the receipt changed or gone: the operator is told and
    // the stored receipt is shown again (or the window goes idle). False when
    // the write went through.
    bool recusada(const settlement::Gravacao &g);

    std::unique_ptr<db::Connection> m_conexao;
    // The receipt as it was loaded: every write compares it with the stored row.
    std::optional<db::Row> m_lido;
    ui::WindowKit *m_kit = nullptr;
    int m_modo = 1;
};
