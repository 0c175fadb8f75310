#pragma once

#include "billing/IssueParameters.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DateEdit;
class ItemGrid;
class NumberEdit;
class WindowKit;
} // namespace ui

namespace billing::msg {
inline const QString TodosImpressos = QStringLiteral(
    "Todos recibos já foram impressos ou não há recibos para emissão nesta condição");
} // namespace billing::msg

// "Recibos": the manual issue of the month's receipts, one unit at a time, in
// the order of the run (by name or code), picking the units one by one
// (selective), or rectifying open receipts picked one by one. The run's
// settings are the Parametros row the parameters window has just saved.
// Each receipt saved is numbered on from the last receipt number, which is
// written with it; it is printed at once unless the run is spooled.
class frmRecibos : public QWidget
{
    Q_OBJECT
public:
    enum class Modo { EmOrdem, Seletiva, Retificacao };

    explicit frmRecibos(QWidget *parent = nullptr);
    ~frmRecibos() override;

    // The main window's factory: the window loaded, or null when the load
    // ended the run (the operator was told; the parameters come back where
    // the run asks for them).
    static QWidget *abre();
    // The window load; false when the window is not to be shown.
    bool carrega();

    Modo modo() const { return m_modo; }
    bool emitindo() const { return m_modo != Modo::Retificacao; }
    QString unidadeAtual() const { return m_unidade; }
    QString proximoNumero() const;
    const billing::IssueParameters &parametros() const { return m_p; }
    bool encerrada() const { return m_encerrada; }

    QLabel *lblCodEmpr = nullptr;
    QLabel *lblCliente = nullptr;
    QLabel *lblNumrec = nullptr;
    QLabel *lblNEmis = nullptr;
    QLabel *lblEmissao = nullptr;
    QLineEdit *txtTcob = nullptr;
    QLineEdit *txtTipbolbco = nullptr;
    QComboBox *cmbSituacao = nullptr;
    ui::DateEdit *tdbVencto = nullptr;
    ui::DateEdit *tdbRecto = nullptr;
    ui::NumberEdit *tdbHonor = nullptr;
    ui::NumberEdit *tdbHonfr = nullptr;
    ui::NumberEdit *tdbHoncb = nullptr;
    ui::NumberEdit *tdbRefer = nullptr;
    ui::ItemGrid *tdgItens = nullptr;
    QLabel *lblTotal = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QPushButton *cmdPula = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdInterromper = nullptr;
    QPushButton *cmdLgrid = nullptr;
    QPushButton *cmdAdados = nullptr;
    QPushButton *cmdPesqEv = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLineEdit *txtObs1 = nullptr;
    QLineEdit *txtObs2 = nullptr;

    ui::WindowKit *kit() const { return m_kit; }

    // The procedures of the window.
    void Proximo_Apto();
    void Prepara_Recibo();
    void Carrega_Recibo(const QString &numero);
    // True when a unit was chosen; a cancellation ends the run.
    bool Seleciona_Apto();
    void Seleciona_Recibo();
    void Limpa_Itens();
    void Limpa_Rotulos();
    void Habilita_Botoes(int modo);
    // Checks and writes the receipt on screen; false (gTemErro set) when the
    // checks or the database refused it and nothing was written.
    bool Grava_Recibo();

    // The buttons.
    void Gravar();
    void LimpaGrade();
    void Pula();
    void Interromper();
    void MudaDados();
    void PesquisaEvento();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void montaJanela();
    void mostraTotal();
    void mostraUnidade(const QString &codigo, const QString &nome, const QString &situacao);
    void mostraSituacao(const QString &situacao);
    void habilitaDadosUnidade(bool habilita);
    bool terminaMudaDados();
    // Closes the window; with `parametros`, the parameters window follows.
    void encerra(bool parametros);
    void inicia();

    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
    billing::IssueParameters m_p;
    Modo m_modo = Modo::EmOrdem;
    db::Query m_unidades;
    db::Rows m_lista; // the run's units (issue in order), read once at load
    int m_posicao = 0;
    qint64 m_proximo = 0; // the next receipt number (issuing)
    QString m_unidade;    // the current unit's code
    QString m_recibo;     // the receipt being rectified
    db::Row m_lido;       // as it was read to be shown
    bool m_iniciado = false;
    bool m_mudandoDados = false;
    bool m_encerrada = false;
};
