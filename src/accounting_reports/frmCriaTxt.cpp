/*
 * Writes a month's statement to a text file in a folder the user picks. The constructor builds the
 * month and model fields, four extra lines and a drive and folder browser, then carrega fills them
 * from RBalRec and opens the browser in the data folder. Browsing goes through mudaUnidade and
 * mudaPasta to mostraPasta, which sets m_pasta, the folder Gerar_Texto writes into. Gerar_Texto
 * checks the name, month, model and year and the target path, and asks before replacing a file. It
 * then rebuilds the balance and the statement, and Grava_Texto writes them with the non-blank
 * extra lines. On close the month shown is stored back in RBalRec, at most once per window.
 */
#include "accounting_reports/frmCriaTxt.h"

#include "accounting/Contabilidade.h"
#include "accounting_reports/Balancete.h"
#include "accounting_reports/Demonstrativo.h"
#include "bank/BankFields.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/frmGAbre_Arq.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// Caption shared by this window's refusal boxes.
const QString Titulo = QStringLiteral("Atenção...");
const QString SemArquivo =
    QStringLiteral("Você não selecionou nenhum arquivo texto, tente novamente !");
const QString SemMes =
    QStringLiteral("Você não determinou o mês/ano base e/ou o modelo do relatório");
// The rules this text states are the ones nomeArquivoValido enforces, apart from the reserved
// device names.
const QString NomeInvalido = QStringLiteral(
    "Nome de arquivo inválido: não use \\ / : * ? \" < > | nem comece ou termine o nome com "
    "espaço ou ponto !");

// The text in the single-byte code page the old files use; a character the
// page lacks becomes "?".
QByteArray cp1252(const QString &texto)
{
    QByteArray out;
    // One byte per UTF-16 code unit; each unit is converted on its own.
    out.reserve(texto.size());
    for (const QChar ch : texto) {
        const int b = bankfields::cp1252Byte(ch.unicode());
        // A negative result from cp1252Byte means the page has no byte for the character, so it is
        // written as '?'.
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

} // namespace

bool nomeArquivoValido(const QString &nome)
{
    // For example, " rel", "rel." and ".rel" are refused here.
    if (nome.trimmed().isEmpty() || nome != nome.trimmed() || nome.startsWith(u'.')
        || nome.endsWith(u'.'))
        return false;
    // Code points below 32 are the control characters.
    for (const QChar ch : nome)
        if (ch.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            return false;
    // The list is built on first use. The comparison is made in upper case, so "nul" and "Com1"
    // are refused as well.
    static const QStringList reservados{
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
        QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
        QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
        QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
        QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("LPT5"),
        QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),
        QStringLiteral("LPT9")};
    return !reservados.contains(nome.toUpper());
}

// Returns the error text, which is empty on success. For example, 3 statement lines and the extra
// lines "A", "" and "B" give 3 lines, one empty line, then "A" and "B": six CRLF-ended lines.
QString Grava_Texto(const QString &caminho, const demonstrativo::Resultado &r,
                    const QStringList &adicionais)
{
    QByteArray texto;
    // The statement and one empty line after it.
    for (int i = 0; i < r.nlinhas; ++i)
        texto += cp1252(r.linhas[std::size_t(i)]) + "\r\n";
    // This separator is written even when no extra line follows.
    texto += "\r\n";
    for (const QString &l : adicionais)
        if (!l.trimmed().isEmpty())
            texto += cp1252(l) + "\r\n";
    // Whole or not at all: a failure leaves the former file as it was.
    QString erro;
    // Only the error text is used; the function's result is ignored.
    db::writeWholeFile(caminho, texto, &erro);
    return erro;
}

frmCriaTxt::frmCriaTxt()
{
    setObjectName(QStringLiteral("frmCriaTxt"));
    setWindowTitle(QStringLiteral("Geração de Relatórios em Arquivos Textos "));

    auto *fraParametros =
        new QGroupBox(QStringLiteral(" Parâmetros Básicos Para Criação do Arquivo Texto   "), this);
    auto *lblMes = new QLabel(QStringLiteral("Mês/Ano Base Para Montagem do Relatório:"));
    tdbMesano = new ui::DateEdit(ui::DateEdit::Format::MesAno);
    tdbMesano->setObjectName(QStringLiteral("tdbMesano"));
    tdbMesano->setFixedWidth(tdbMesano->fontMetrics().horizontalAdvance(QStringLiteral("00/00000"))
                             + 48);
    lblMes->setBuddy(tdbMesano);
    auto *lblModelo = new QLabel(QStringLiteral("Modelo de Relatório:"));
    cmbModelo = new QComboBox;
    cmbModelo->setObjectName(QStringLiteral("cmbModelo"));
    cmbModelo->addItems(demonstrativo::Modelos());
    cmbModelo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblModelo->setBuddy(cmbModelo);
    auto *gp = new QGridLayout(fraParametros);
    gp->addWidget(lblMes, 0, 0);
    gp->addWidget(tdbMesano, 0, 1, Qt::AlignLeft);
    gp->addWidget(lblModelo, 1, 0);
    gp->addWidget(cmbModelo, 1, 1, Qt::AlignLeft);
    // The empty third column takes the spare width, so the month and model fields keep their size
    // at the left.
    gp->setColumnStretch(2, 1);

    auto *fraLinhas = new QGroupBox(
        QStringLiteral(" Linhas a Acrescentadas no Final do Texto (70 posições) "), this);
    auto *gl = new QVBoxLayout(fraLinhas);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setFixedPitch(true);
    for (std::size_t i = 0; i < txtLinAdic.size(); ++i) {
        auto *e = new QLineEdit;
        // Named txtLinAdic0 to txtLinAdic3, matching the array index.
        e->setObjectName(QStringLiteral("txtLinAdic%1").arg(i));
        e->setMaxLength(70);
        e->setFont(fixa);
        // One character wider than the 70 the field accepts, so a full line shows.
        e->setMinimumWidth(QFontMetrics(fixa).horizontalAdvance(QString(71, u'M')));
        gl->addWidget(e);
        txtLinAdic[i] = e;
    }

    auto *fraArquivo = new QGroupBox(QStringLiteral(" Informações do Arquivo a Ser Gerado "), this);
    auto *lblDrive = new QLabel(QStringLiteral("Unidade Selecionada"));
    driDrivetxt = new QComboBox;
    driDrivetxt->setObjectName(QStringLiteral("driDrivetxt"));
    lblDrive->setBuddy(driDrivetxt);
    auto *lblPasta = new QLabel(QStringLiteral("Pasta Selecionada:"));
    dirPastatxt = new QListWidget;
    dirPastatxt->setObjectName(QStringLiteral("dirPastatxt"));
    lblPasta->setBuddy(dirPastatxt);
    lblCaminhotxt = new QLabel;
    lblCaminhotxt->setObjectName(QStringLiteral("lblCaminhotxt"));
    lblCaminhotxt->setFrameShape(QFrame::StyledPanel);
    auto *lblNome = new QLabel(QStringLiteral("Nome do Arquivo:"));
    txtNometxt = new QLineEdit;
    txtNometxt->setObjectName(QStringLiteral("txtNometxt"));
    // The name is at most 20 characters; Gerar_Texto appends ".TXT" to it.
    txtNometxt->setMaxLength(20);
    txtNometxt->setMinimumWidth(txtNometxt->fontMetrics().horizontalAdvance(QString(22, u'W')));
    lblNome->setBuddy(txtNometxt);
    auto *ga = new QGridLayout(fraArquivo);
    ga->addWidget(lblDrive, 0, 0);
    ga->addWidget(driDrivetxt, 1, 0);
    ga->addWidget(lblNome, 2, 0);
    ga->addWidget(txtNometxt, 3, 0);
    // The empty row 4 takes the spare height, keeping the name field right under its label.
    ga->setRowStretch(4, 1);
    ga->addWidget(lblPasta, 0, 1);
    // The folder list spans rows 1 to 4 of the second column.
    ga->addWidget(dirPastatxt, 1, 1, 4, 1);
    ga->addWidget(lblCaminhotxt, 5, 0, 1, 2);
    ga->setColumnStretch(1, 1);

    cmdGerarTexto = new QPushButton(QStringLiteral("&Gerar Arquivo Texto"), this);
    cmdGerarTexto->setObjectName(QStringLiteral("cmdGerarTexto"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Saída"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdGerarTexto);
    botoes->addWidget(cmdSair);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraParametros);
    layout->addWidget(fraLinhas);
    layout->addWidget(fraArquivo, 1);
    layout->addLayout(botoes);

    auto *kit = new ui::WindowKit(this);
    kit->setSwallowQuote(false);
    kit->setCaption(tdbMesano, lblMes);
    kit->setCaption(cmbModelo, lblModelo);
    kit->setCaption(txtNometxt, lblNome);
    kit->setLeavesUnchecked(cmdSair);
    // Enter in the folder list opens the folder, as a double click does.
    dirPastatxt->setProperty(ui::WindowKit::EnterMovesWithin, true);

    // activated fires only on a user's choice, so filling the combo in carrega does not trigger a
    // drive change.
    connect(driDrivetxt, &QComboBox::activated, this, &frmCriaTxt::mudaUnidade);
    connect(dirPastatxt, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { mudaPasta(item->data(PastaRole).toString()); });
    connect(cmdGerarTexto, &QPushButton::clicked, this, &frmCriaTxt::Gerar_Texto);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });

    carrega();
}

frmCriaTxt::~frmCriaTxt() = default;

void frmCriaTxt::carrega()
{
    // Only years from contab::anoMinimo() to contab::anoMaximo() can be entered, before the stored
    // month is shown.
    tdbMesano->setLimits(QDate(contab::anoMinimo(), 1, 1), QDate(contab::anoMaximo(), 12, 31));
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        const std::optional<db::Row> r =
            m_conexao->first(QStringLiteral("SELECT mesbase, modelo FROM RBalRec"));
        if (!r) {
            // With no RBalRec row, the window shows January 2004 and the first model.
            tdbMesano->setDate(QDate(2004, 1, 1));
            cmbModelo->setCurrentIndex(0);
        } else {
            tdbMesano->setDate(r->date(QStringLiteral("mesbase")));
            const int modelo = r->text(QStringLiteral("modelo")).trimmed().toInt();
            // The stored model is 1-based. A value that is out of range or not a number gives -1,
            // no model, which Gerar_Texto refuses. For example, "5" with four models gives -1.
            cmbModelo->setCurrentIndex(modelo > 0 && modelo <= cmbModelo->count() ? modelo - 1
                                                                                  : -1);
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    const QStringList roots =
        frmGAbre_Arq::unidades ? frmGAbre_Arq::unidades() : QStringList{QStringLiteral("/")};
    driDrivetxt->addItems(roots);
    // The browser starts in Pasta_Dados, or in the current directory when that is empty.
    const QString inicio = Pasta_Dados().isEmpty() ? QDir::currentPath() : Pasta_Dados();
    const QString unidade = unidadeDe(inicio, roots);
    // The starting unit is added when it is missing from the list, so the combo can select it.
    if (driDrivetxt->findText(unidade) < 0)
        driDrivetxt->addItem(unidade);
    driDrivetxt->setCurrentIndex(driDrivetxt->findText(unidade));
    mudaPasta(inicio);
    lblCaminhotxt->setText(inicio);
    // The default name is "Texto", then gEmpat through Zeros_Esquerda with width 3, "_" and
    // today's day and month. For 5 March that ends in "_0503".
    txtNometxt->setText(QStringLiteral("Texto") + Zeros_Esquerda(gEmpat, 3) + u'_'
                        + QDate::currentDate().toString(QStringLiteral("ddMM")));
}

void frmCriaTxt::mudaUnidade(int index)
{
    // Another drive carries the folder list to its root; one that cannot be
    // read (or does not answer) is told, and the folder stays.
    if (const auto raiz = leUnidadeEscolhida(driDrivetxt, index, m_pasta))
        mostraPasta(caminhoPasta(driDrivetxt->itemText(index)), *raiz);
}

void frmCriaTxt::mudaPasta(const QString &pasta)
{
    // A folder whose drive does not answer is reported, and the current folder and list stay as
    // they were.
    const FolderContents conteudo = readFolder(caminhoPasta(pasta));
    if (conteudo.state == FolderContents::State::NoAnswer) {
        avisaUnidadeIlegivel();
        return;
    }
    mostraPasta(caminhoPasta(pasta), conteudo);
}

void frmCriaTxt::mostraPasta(const QString &pasta, const FolderContents &conteudo)
{
    // m_pasta is the folder that Gerar_Texto joins the file name to.
    m_pasta = pasta;
    listaPastas(dirPastatxt, driDrivetxt->currentText(), m_pasta, conteudo.folders);
    lblCaminhotxt->setText(m_pasta);
}

bool frmCriaTxt::Gerar_Texto()
{
    // Every exit below clears the busy state, through recusa or directly.
    ui::setBusy(true);
    const QString nome = txtNometxt->text();
    // For example, folder "/dados" and name "Texto001_0503" give "/dados/Texto001_0503.TXT".
    const QString caminho = QDir(m_pasta).filePath(nome + QStringLiteral(".TXT"));
    // gArquivoTexto is set before any check, so it holds this path even when the file is refused.
    gArquivoTexto = caminho;
    // A refusal leaves the focus in the field to mend (none for a failure).
    const auto recusa = [](const QString &texto, ui::Icon icone, const QString &titulo,
                           QWidget *campo = nullptr) {
        ui::setBusy(false);
        ui::msgBox(texto, ui::Buttons::Ok, icone, std::nullopt, titulo);
        if (campo)
            campo->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // A blank name is checked first, so it gets the "no file" message rather than the invalid-name
    // one.
    if (nome.trimmed().isEmpty())
        return recusa(SemArquivo, ui::Icon::Critical, Titulo, txtNometxt);
    if (!nomeArquivoValido(nome))
        return recusa(NomeInvalido, ui::Icon::Critical, Titulo, txtNometxt);
    const QDate mes = tdbMesano->date();
    // The focus goes to the month when the month is missing; otherwise the month is valid and the
    // model is what is missing.
    if (!mes.isValid() || cmbModelo->currentIndex() < 0)
        return recusa(SemMes, ui::Icon::None, Titulo,
                      mes.isValid() ? static_cast<QWidget *>(cmbModelo) : tdbMesano);
    if (!contab::anoPermitido(mes.year()))
        return recusa(contab::mensagemAno(), ui::Icon::None, Titulo, tdbMesano);
    // Only a plain file is replaced: what else stands under the name is
    // refused before the question, and never opened. Looked at away from the
    // window: a drive that stopped answering since its folder was chosen is
    // told as the folder list tells it.
    struct Visto
    {
        QString recusado;
        bool existe = false;
    };
    const std::optional<Visto> visto = lookWithin<Visto>([caminho] {
        Visto v;
        v.recusado = db::refusedFileName(caminho);
        // Existence is checked only for a path that was not refused.
        v.existe = v.recusado.isEmpty() && QFileInfo::exists(caminho);
        return v;
    });
    if (!visto) {
        avisaUnidadeIlegivel();
        return false;
    }
    if (!visto->recusado.isEmpty())
        return recusa(visto->recusado, ui::Icon::Critical, QStringLiteral("Erro"), txtNometxt);
    // The busy state is cleared while the question is up and set again only after Yes.
    if (visto->existe) {
        ui::setBusy(false);
        if (ui::msgBox(QStringLiteral("Já existe um arquivo com este nome no local indicado, "
                                      "sobregrava ?"),
                       ui::Buttons::YesNo, ui::Icon::None, std::nullopt, QStringLiteral("Atenção"))
            != ui::Answer::Yes) {
            // Not replaced: the name is there to be changed.
            txtNometxt->setFocus(Qt::OtherFocusReason);
            txtNometxt->selectAll();
            return false;
        }
        ui::setBusy(true);
    }
    demonstrativo::Resultado r;
    try {
        // The balance is built before the statement is composed from it. Month and year are passed
        // as text.
        balancete::Gera_Balancete(QString::number(mes.month()), QString::number(mes.year()));
        r = Gera_Demonstrativo({}, cmbModelo->currentIndex(), QString::number(mes.month()),
                               QString::number(mes.year()));
    } catch (const db::DbError &e) {
        // A database error writes nothing and leaves the focus where it was.
        return recusa(e.text(), ui::Icon::Critical, QStringLiteral("Erro"));
    }
    QStringList adicionais;
    // All four lines are passed; Grava_Texto drops the blank ones.
    for (const QLineEdit *e : txtLinAdic)
        adicionais << e->text();
    // The file is written only after both database steps succeed.
    const QString erro = Grava_Texto(caminho, r, adicionais);
    if (!erro.isEmpty())
        return recusa(erro, ui::Icon::Critical, QStringLiteral("Erro"));
    ui::setBusy(false);
    // The file is written even when the statement was cut off, with only a warning.
    if (r.cortado)
        ui::msgBox(demonstrativo::msg::Cortado, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, demonstrativo::msg::Titulo);
    return true;
}

void frmCriaTxt::closeEvent(QCloseEvent *event)
{
    // The base month shown is kept for the next time; an empty one leaves the
    // stored month alone.
    const QDate mes = tdbMesano->date();
    // m_fechado makes the update run at most once per window. A failed connection or an empty
    // month skips it.
    if (m_conexao && mes.isValid() && !m_fechado) {
        m_fechado = true;
        try {
            // The update has no WHERE, so mesbase is set on every RBalRec row, as the first day of
            // the month shown.
            m_conexao->exec(QStringLiteral("UPDATE RBalRec SET mesbase = ?"),
                            {QDate(mes.year(), mes.month(), 1)});
        } catch (const db::DbError &e) {
            // A failed update is shown, but the window still closes.
            ui::msgCritical(e.text(), QStringLiteral("Erro"));
        }
    }
    QWidget::closeEvent(event);
}

void frmCriaTxt::keyPressEvent(QKeyEvent *event)
{
    // Esc with no modifier goes through the exit button, so it takes the same path as "&Sair".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
