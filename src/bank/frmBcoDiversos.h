#pragma once

#include "bank/BankParameters.h"
#include "bank/BankRuns.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
class MaskedEdit;
class PickCombo;
class SortableList;
class WindowKit;
} // namespace ui
namespace billing {
class ReceiptFilterRows;
}
namespace report {
class Report;
}
namespace bank {
struct OutdatedCodes;
}

namespace bank::msg {
inline const QString TextoNaoIncluido = QStringLiteral("Texto Não Incluído !!!");
inline const QString TextoIncluido = QStringLiteral("Texto Incluído !");
inline const QString SemTexto =
    QStringLiteral("Não há nenhum texto selecionado, use o botão [Trocar/Incluir Texto] !");
inline const QString TextoInacessivel =
    QStringLiteral("O texto escolhido não está acessível ou não existe, verifique ! ");
inline const QString NenhumArquivo =
    QStringLiteral("Você não selecionou nenhum arquivo texto, tente novamente !");
inline const QString SemPrestacoes =
    QStringLiteral("Atenção, não existem prestações cadastradas nesta condição !");
inline const QString SemRecibosFiltro =
    QStringLiteral("Atenção, não existem recibos cadastrados nesta condição, mude o filtro !");
inline const QString UtilizaRemessa = QStringLiteral("Este Banco utiliza emissão de Remessa !");
inline const QString NaoUtilizaRemessa =
    QStringLiteral("Este Banco não utiliza Remessa ! Utilize a opção Gerar Barras");
inline const QString FaltaSelecao =
    QStringLiteral("Falta especificar os recibos da remessa, use o botão [Selecionar] !");
inline const QString FaltaNomeArquivo = QStringLiteral(
    "Falta especificar o nome do arquivo remessa a ser criado, veja a guia Parâmetros/Remessa !");
inline const QString NomeArquivoInvalido = QStringLiteral(
    "O nome do arquivo remessa não pode conter pastas (\"/\", \"\\\" ou \"..\"), veja a guia "
    "Parâmetros/Remessa !");
inline const QString FaltaDataGeracao =
    QStringLiteral("Falta a Data de Geração, veja a guia Parâmetros/Remessa !");
inline const QString Sobregrava =
    QStringLiteral("Já existe um arquivo com este nome no local indicado, sobregrava ?");
inline const QString Convenio001 = QStringLiteral(
    "Atenção, Não foi estabelecido o número de convênio de 7 posições para o Banco do Brasil... o "
    "código de barra será lançado errado");
inline const QString SemNumeroRecibo = QStringLiteral("Você não especificou o Número do Recibo !");
inline const QString ReciboNaoLocalizado = QStringLiteral("Recibo Não Localizado, verifique !");
inline const QString SemCodigos =
    QStringLiteral("Não foi criado o arquivo de remessa ou não foi calculado o código de Barra !");
inline const QString ReciboBaixado =
    QStringLiteral("Recibo selecionado não existe ou já foi baixado !");
inline const QString SemGrupo =
    QStringLiteral("Não há grupo de recibos selecionados, utilize o botão [Selecionar Recibos] !");
inline const QString SelecaoVazia =
    QStringLiteral("Não há recibos na seleção estabelecida, selecione e clique [Selecionar] !");
inline const QString SemModelo = QStringLiteral(
    "Não há boleto deste banco nesta versão: use um dos Bancos 001, 104, 151, 237, 341, 409 ou "
    "422 !");
inline const QString BarrasCalculadas = QStringLiteral(
    "Código de Barra e Linha Digitável Calculada, Seleção liberada para Impressão !");
} // namespace bank::msg

struct FolderContents;

// The bank window: the collecting bank's parameters of the active
// condominium, the text printed with the slips, and the bank runs over the
// receipts chosen in it. It holds one connection on the condominium database
// and one on the system database (the banks' names) while it is open.
class frmBcoDiversos : public QWidget
{
    Q_OBJECT
public:
    explicit frmBcoDiversos(QWidget *parent = nullptr);
    ~frmBcoDiversos() override;

    // The window, or nullptr when a database could not be opened (shown).
    static frmBcoDiversos *abre();
    bool carregado() const { return m_conexao && m_sistema; }

    QTabWidget *sstBco = nullptr;
    QPushButton *cmdSair = nullptr;

    // Tab 0: bank parameters and the remittance file.
    QLineEdit *txtRBanco = nullptr;
    QLineEdit *txtCodAgR = nullptr;
    QLineEdit *txtCodCedente = nullptr;
    QLineEdit *txtConvenioR = nullptr;
    QLineEdit *txtCedenteR = nullptr;
    ui::MaskedEdit *mskCgcR = nullptr;
    ui::MaskedEdit *mskCpfR = nullptr;
    ui::MaskedEdit *mskCarteiraR = nullptr;
    QLineEdit *txtNnR = nullptr;
    ui::PickCombo *cmbEspecieR = nullptr;
    QLineEdit *txtI1R = nullptr;
    QLineEdit *txtI2R = nullptr;
    QPushButton *cmdPesqBco = nullptr;
    QLabel *lblBco = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QLineEdit *txtNomeR = nullptr;
    QComboBox *driDriveR = nullptr;
    QListWidget *dirPastaR = nullptr;
    QLabel *lblCaminhoR = nullptr;
    ui::DateEdit *tdbDatagR = nullptr;
    QRadioButton *optInqRe = nullptr;
    QRadioButton *optProRe = nullptr;

    // Tab 1: the slip text, the instruction lines and the single print.
    QPushButton *cmdCarregatxt = nullptr;
    QPushButton *cmdTrocatxt = nullptr;
    QLineEdit *txtTitulo = nullptr;
    QLabel *lblTexto = nullptr;
    QLabel *lblTextoSelecionado = nullptr;
    std::array<QLineEdit *, 6> txtInstru{};
    QLineEdit *txtNrRecibo = nullptr;
    QPushButton *cmdFiltro = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdCalcBarra = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdGravad2 = nullptr;

    // Tab 2: the receipt selection and the runs over it.
    billing::ReceiptFilterRows *fraParSel = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    QCheckBox *chkReemite = nullptr;
    ui::PickCombo *cmbOrdem = nullptr;
    ui::SortableList *tdbPesq = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblSelecao = nullptr; // the selection is the receipts a box offered
    QPushButton *cmdSelRec = nullptr;
    QPushButton *cmdLimpaPesq = nullptr;
    QPushButton *cmdCalcBarraG = nullptr;
    QPushButton *cmdGerarR = nullptr;
    QPushButton *cmdImprTot = nullptr;

    ui::WindowKit *kit() const { return m_kit; }
    db::Connection *conexao() const { return m_conexao.get(); }
    // The document species the slips show (two characters).
    QString especieBoleto() const { return m_especieBoleto; }
    // The folder the remittance file goes to.
    QString pastaRemessa() const { return m_pastaR; }
    void mudaPastaR(const QString &folder);
    void mudaUnidadeR(int index);

    // The fields as they stand (the runs take them saved or not).
    bank::BankParameters parametrosDigitados() const;

    // The checks on leaving a field; false keeps the focus there.
    bool confereBanco();
    bool confereCnpj();
    bool confereCarteira();
    void formataAgencia();
    void Enche_Especies();
    void pesquisaBanco();
    // The save of both "Grava" buttons (and of the end of a remittance run):
    // true when the row was written.
    bool Grava();
    void Incluir_Texto();
    void Trocar_Texto();
    void Sair();

    // The selection (Part of the tab "Seleção de Recibos").
    void Selecionar();
    void Limpa_Selecao();
    void Pesquisar();
    void Filtrar();
    // The runs.
    void Calcula_Barra();
    void Gerar_Barras();
    void Gerar_Remessa();
    // What the runs work on (empty until a selection found receipts).
    const bank::Selecao &selecao() const { return m_selecao; }
    // The slip printing: the receipt typed in "Recibo Selecionado:", or the
    // selection.
    void Imprimir();
    void Impressao_Selecao();
    // The slips of the last print (kept for a look at its pages).
    report::Report *ultimoRelatorio() const { return m_relatorio.get(); }

    // The remittance file the run writes: folder, name as typed, ".TXT".
    QString arquivoRemessa() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mostraPastaR(const QString &folder, const FolderContents &conteudo);
    void montaParametros(QWidget *aba);
    void montaTexto(QWidget *aba);
    void montaSelecao(QWidget *aba);
    void carrega();
    void habilitaGrupo(const QString &banco);
    void focaCampo(bank::Field campo);
    void erroBanco(const QString &texto);
    // Tells what became of a stopped remittance run (nothing when there was none).
    void avisaPendente(const bank::PendingRemittance &p);
    QString nomeDoBanco(qint64 codigo) const;
    // The filter the rows, the state and the check box show (the rows checked).
    billing::ReceiptFilter filtroDasLinhas();
    // Lists the receipts of the selection and keeps it for the runs; false
    // (told) when it finds none, the kept selection then unchanged.
    bool listaSelecao(const bank::Selecao &selecao);
    void mostraLinhas(const db::Rows &linhas);
    // Names the receipts left out of a print for their outdated codes and
    // offers the open ones, alone, as the selection their codes are made
    // again from; the settled ones are named apart and never offered.
    void ofereceRefazer(const bank::OutdatedCodes &fora, const QString &banco);
    // The selection becomes the offered receipts still open, and nothing
    // else; those settled (or deleted) at another station meanwhile are named
    // on the line above the list, after the ones `jaFora` names. False when
    // none is left: the selection is then emptied, and the clerk told (after
    // a run, its closing message tells).
    enum class Momento { Pergunta, Selecionar, Rodada };
    bool aplicaOferta(const QStringList &recibos, QList<bank::LeftOut> jaFora, Momento quando);
    // The rows and the line above the list say what the offered selection holds.
    void mostraSelecaoOferecida(const QStringList &recibos, const QList<bank::LeftOut> &fora);
    // No selection at all: rows, list, total and the run's statement emptied.
    void esvaziaSelecao();
    // After a run over the offered receipts: those it left out as settled or
    // deleted leave the selection, and the sentence that names them (empty:
    // none).
    QString depoisDaRodada(const QList<bank::LeftOut> &idos, bool remessa, bool nenhumGerado);
    // Builds and previews the slips of the rows for the bank.
    void Imprime_Boletos(const db::Rows &recibos, const QString &banco, const QString &carteira);

    std::unique_ptr<db::Connection> m_conexao;
    std::unique_ptr<db::Connection> m_sistema;
    ui::WindowKit *m_kit = nullptr;
    QString m_especieBoleto;
    QString m_pastaR;
    bool m_fechado = false;
    bank::Selecao m_selecao; // SQLSelecao
    // While the selection is the receipts a box offered: those receipts, and
    // the selection the rows showed then (unchanged, [Selecionar] selects the
    // offered receipts again rather than the rows' wider range).
    struct Oferta
    {
        QStringList recibos;
        billing::ReceiptSelection linhas;
    };
    std::optional<Oferta> m_oferta;
    std::unique_ptr<report::Report> m_relatorio;
};
