/*
 * A window for the journal entries of one year. The operator first picks a year, which is checked
 * against the allowed years and its movement table, stored in Parametros, and then used for every
 * later query. Entries are then looked up by number, created with "&Novo" or edited, and saved
 * through the Cadastro base, which calls valida, insere or atualiza, and depoisDeGravar. The year
 * is locked while a new entry is made (m_travaAno), and the next number and the last saved date
 * carry over between saves to prefill the next new entry.
 */
#include "accounting/frmMov.h"

#include "accounting/Contabilidade.h"
#include "accounting/frmMovPesq.h"
#include "accounting/frmPesqPlano.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Six digit positions for the entry number; numeroDe strips the prompts and zero-pads what was
// typed.
const QString MascaraNumero = QStringLiteral("######");
const QString MascaraConta = QStringLiteral("##.###");
// The year field takes any four digits: the year is checked, with a message,
// when the field is left.
const QDate AnoMinimoCampo(1000, 1, 1);
const QDate AnoMaximoCampo(9999, 12, 31);
} // namespace

// Builds the widgets and layouts, ties each field to its label, and installs the leave checks; the
// database is first read in preparaJanela.
frmMov::frmMov(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Lançamentos Gerais"),
            .abandono = Abandono::Exclamacao,
            .impressao = Impressao::Livre,
            .modos = EscolhaAno,
        },
        parent)
{
    setObjectName(QStringLiteral("frmMov"));
    setWindowTitle(QStringLiteral("Lançamentos Gerais"));

    fraAtiva = new QGroupBox(QStringLiteral(" Ano Ativo "), this);
    fraAtiva->setObjectName(QStringLiteral("fraAtiva"));
    tdbAno = new ui::DateEdit(ui::DateEdit::Format::Ano, fraAtiva);
    tdbAno->setObjectName(QStringLiteral("tdbAno"));
    tdbAno->setLimits(AnoMinimoCampo, AnoMaximoCampo);
    tdbAno->setFixedWidth(60);
    cmdTrocaano = new QPushButton(QStringLiteral("&Altera Ano"), fraAtiva);
    cmdTrocaano->setObjectName(QStringLiteral("cmdTrocaano"));
    auto *ano = new QHBoxLayout(fraAtiva);
    ano->addWidget(tdbAno);
    ano->addWidget(cmdTrocaano);
    ano->addStretch();

    // The label order is fixed: indexes 0 to 6 are used by the layouts below and matched one to
    // one with the fields in defineRotulo.
    for (const char *legenda : {"Número", "Data de Entrada:", "Débito:", "Crédito:",
                                "Nr.Documento:", "Valor", "Histórico:"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    mskCodigo = new ui::MaskedEdit(MascaraNumero, this);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setFixedWidth(70);
    tdbData = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
    tdbData->setObjectName(QStringLiteral("tdbData"));
    tdbData->setFixedWidth(100);
    auto *fraContas = new QGroupBox(QStringLiteral(" Dados do Lançamento: "), this);
    fraContas->setObjectName(QStringLiteral("frmContas"));
    mskDeb = new ui::MaskedEdit(MascaraConta, fraContas);
    mskDeb->setObjectName(QStringLiteral("mskDeb"));
    mskDeb->setFixedWidth(70);
    mskCre = new ui::MaskedEdit(MascaraConta, fraContas);
    mskCre->setObjectName(QStringLiteral("mskCre"));
    mskCre->setFixedWidth(70);
    lblDebito = new QLabel(fraContas);
    lblDebito->setObjectName(QStringLiteral("lblDebito"));
    lblDebito->setMinimumWidth(260);
    lblCredito = new QLabel(fraContas);
    lblCredito->setObjectName(QStringLiteral("lblCredito"));
    lblCredito->setMinimumWidth(260);
    cmdPesqPCta = new QPushButton(QStringLiteral("Pesq. Conta"), fraContas);
    cmdPesqPCta->setObjectName(QStringLiteral("cmdPesqPCta"));
    txtNrDoc = new QLineEdit(this);
    txtNrDoc->setObjectName(QStringLiteral("txtNrDoc"));
    txtNrDoc->setMaxLength(6);
    txtNrDoc->setFixedWidth(70);
    tdbVlrcont = new ui::NumberEdit(2, this);
    tdbVlrcont->setObjectName(QStringLiteral("tdbVlrcont"));
    tdbVlrcont->setAllowNegative(true);
    tdbVlrcont->setMaxLength(15);
    tdbVlrcont->setFixedWidth(130);
    txtHist = new QLineEdit(this);
    txtHist->setObjectName(QStringLiteral("txtHist"));
    txtHist->setMaxLength(120);
    txtHist->setMinimumWidth(420);

    auto *contas = new QGridLayout(fraContas);
    contas->addWidget(lblTit[2], 0, 0);
    contas->addWidget(mskDeb, 0, 1);
    contas->addWidget(lblDebito, 0, 2);
    contas->addWidget(lblTit[3], 1, 0);
    contas->addWidget(mskCre, 1, 1);
    contas->addWidget(lblCredito, 1, 2);
    // The account search button spans both account rows.
    contas->addWidget(cmdPesqPCta, 0, 3, 2, 1);
    contas->setColumnStretch(2, 1);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 0, 2, Qt::AlignRight);
    campos->addWidget(tdbData, 0, 3, Qt::AlignLeft);
    campos->addWidget(fraContas, 1, 0, 1, 4);
    campos->addWidget(lblTit[4], 2, 0);
    campos->addWidget(txtNrDoc, 2, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[5], 2, 2, Qt::AlignRight);
    campos->addWidget(tdbVlrcont, 2, 3, Qt::AlignLeft);
    campos->addWidget(lblTit[6], 3, 0);
    campos->addWidget(txtHist, 3, 1, 1, 3);

    cmdNovo = new QPushButton(QStringLiteral("&Novo"), this);
    cmdNovo->setObjectName(QStringLiteral("cmdNovo"));
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdNovo, cmdGravaR, cmdcancelar, cmdApagar, cmdPesquisar, cmdSair})
        botoes->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraAtiva);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addStretch();

    setTabOrder(tdbAno, mskCodigo);
    setTabOrder(mskCodigo, tdbData);
    setTabOrder(tdbData, mskDeb);
    setTabOrder(mskDeb, mskCre);
    setTabOrder(mskCre, txtNrDoc);
    setTabOrder(txtNrDoc, tdbVlrcont);
    setTabOrder(tdbVlrcont, txtHist);

    // mskCodigo is the key the base looks up; editing of a record starts at tdbData.
    defineChave(mskCodigo);
    definePrimeiroCampo(tdbData);
    // This list must keep the label order above, because field i gets lblTit[i].
    for (int i = 0; i < 7; ++i)
        defineRotulo(
            QList<QWidget *>{mskCodigo, tdbData, mskDeb, mskCre, txtNrDoc, tdbVlrcont, txtHist}[i],
            lblTit[i]);
    kit()->setDigitsOnly(txtNrDoc);
    // The year's caption is its frame's title. A year outside the tables'
    // range, or not whole, gets the year message before the field's own.
    kit()->setFieldName(tdbAno, fraAtiva->title());
    kit()->onLeaveFirst(tdbAno, [this] {
        // While the year is locked for a new entry, leaving the field is accepted without a check;
        // an empty field counts as this year through anoDigitado.
        if (m_travaAno || contab::anoPermitido(anoDigitado()))
            return true;
        ui::msgBox(contab::mensagemAno(), ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   contab::msg::Titulo);
        return false;
    });
    // Choosing the year is no check of the entry: a save does not run it again.
    kit()->onLeave(
        tdbAno, [this] { return Confirma_Ano(); }, false);
    kit()->onLeave(mskDeb, [this] {
        // Leaving an account field shows the account name, or ContaPesquise when Plano has no such
        // code; the leave is never refused.
        mostraNomeConta(mskDeb, lblDebito, msgMov::ContaPesquise);
        return true;
    });
    kit()->onLeave(mskCre, [this] {
        mostraNomeConta(mskCre, lblCredito, msgMov::ContaPesquise);
        return true;
    });
    connect(cmdNovo, &QPushButton::clicked, this, &frmMov::NovoLancamento);
    connect(cmdTrocaano, &QPushButton::clicked, this, &frmMov::Altera_Ano);
    connect(cmdPesqPCta, &QPushButton::clicked, this, &frmMov::Pesquisa_Conta);
}

bool frmMov::preparaJanela()
{
    // The year last chosen is kept in Parametros as a date, and only its year is used here.
    const QDate ano = db::dateFromStorage(
        conexao()->scalar(QStringLiteral("SELECT ano_mov FROM Parametros WHERE codigo = 1")));
    // No year chosen yet: this year, within the years the tables allow.
    m_ano = ano.isValid()
                ? ano.year()
                : std::clamp(QDate::currentDate().year(), contab::anoMinimo(), contab::anoMaximo());
    Habilita_Botoes(EscolhaAno);
    tdbAno->setFocus();
    return true;
}

// ---- modes --------------------------------------------------------------------

void frmMov::depoisDoModo(int modo)
{
    // Novo and Pesquisar work only when idle; save, cancel and account search work only while an
    // entry is open or being created; delete works only on an existing record.
    const bool ocioso = modo == Ocioso;
    const bool edicao = modo == Registro || modo == Cadastro::Novo;
    cmdNovo->setEnabled(ocioso);
    cmdPesquisar->setEnabled(ocioso);
    cmdGravaR->setEnabled(edicao);
    cmdcancelar->setEnabled(edicao);
    cmdPesqPCta->setEnabled(edicao);
    cmdApagar->setEnabled(modo == Registro);
    cmdTrocaano->setEnabled(ocioso || modo == EscolhaAno);
    cmdSair->setEnabled(ocioso || modo == EscolhaAno);
    // Choosing a year clears and disables every field; the year frame is enabled again just below.
    if (modo == EscolhaAno) {
        Limpa_Campos(this);
        Limpa_Mascaras();
        Habilita_Campos(this, false);
    }
    // The year field is open while no entry is on screen.
    fraAtiva->setEnabled(ocioso || modo == EscolhaAno);
    Habilita_Campos(fraAtiva, ocioso || modo == EscolhaAno);
    // The field goes back to the active year, so a year that was typed but not confirmed does not
    // stay on screen.
    if ((ocioso || modo == EscolhaAno) && m_ano > 0)
        tdbAno->setDate(QDate(m_ano, 1, 1));
    // The key stays closed until a year with a table has been confirmed.
    if (modo == EscolhaAno)
        mskCodigo->setEnabled(false);
}

// ---- the year -------------------------------------------------------------------

int frmMov::anoDigitado() const
{
    // An empty field stands for this year; a year not whole for none.
    const QString texto = tdbAno->maskedText();
    // Four prompts mean nothing was typed. Prompts left among digits, as in "20_4", give 0.
    if (texto == QStringLiteral("____"))
        return QDate::currentDate().year();
    return texto.contains(u'_') ? 0 : texto.toInt();
}

// Checks the typed year and its table, stores the year, sets the date limits and switches to idle;
// false keeps the focus in the year field.
bool frmMov::Confirma_Ano()
{
    // During a new entry the year cannot change, so leaving the field simply passes.
    if (m_travaAno)
        return true;
    const int ano = anoDigitado();
    if (!contab::anoPermitido(ano)) {
        ui::msgBox(contab::mensagemAno(), ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   contab::msg::Titulo);
        return false;
    }
    const QString tabela = contab::tabelaMovimento(ano);
    try {
        if (!contab::tabelaExiste(*conexao(), tabela)) {
            ui::msgBox(QStringLiteral("Não há tabela de movimento para o ano %1 neste banco de "
                                      "dados !")
                           .arg(ano),
                       ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, contab::msg::Titulo);
            return false;
        }
        // The year is stored before m_ano and m_tabela change, so if the update throws, the window
        // keeps its earlier year.
        db::Transaction t(*conexao());
        conexao()->exec(QStringLiteral("UPDATE Parametros SET ano_mov = ? WHERE codauto = 1"),
                        {QDate(ano, 1, 1)});
        t.commit();
        m_ano = ano;
        m_tabela = tabela;
        // The predicted number is recomputed from the new year's table.
        previsaoNumero();
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    const Instalacao &inst = instalacaoAtual();
    // Dates are limited to the chosen year and narrowed further by the installation's own range
    // where it is set; an installation minimum later than January 1 becomes the first allowed day.
    QDate minimo(ano, 1, 1), maximo(ano, 12, 31);
    if (inst.dataMinima.isValid() && inst.dataMinima > minimo)
        minimo = inst.dataMinima;
    if (inst.dataMaxima.isValid() && inst.dataMaxima < maximo)
        maximo = inst.dataMaxima;
    tdbData->setLimits(minimo, maximo);
    // A new entry starts on the first allowed day until an entry has been saved.
    m_ultimaData = minimo;
    Habilita_Botoes(Ocioso);
    // On to the entry number, but by Shift+Tab back to the control before.
    if (!ui::leftBackward())
        QTimer::singleShot(0, mskCodigo, [this] { mskCodigo->setFocus(); });
    return true;
}

void frmMov::Altera_Ano()
{
    // Unlocks the year; the change takes effect only when the field is left and Confirma_Ano
    // passes.
    m_travaAno = false;
    tdbAno->setEnabled(true);
    tdbAno->setFocus();
}

void frmMov::previsaoNumero()
{
    // The number the database will give: past the highest ever given, since
    // numbers of deleted entries are not given again.
    const qint64 maximo =
        conexao()->scalar(QStringLiteral("SELECT max(codauto) FROM %1").arg(m_tabela)).toLongLong();
    // sqlite_sequence holds the last AUTOINCREMENT value given for the table and has no row before
    // the first insert; a missing row or an empty max reads as 0. With max 40 and seq 45, the
    // prediction is 46.
    const qint64 sequencia =
        conexao()
            ->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {m_tabela})
            .toLongLong();
    m_proximo = std::max(maximo, sequencia) + 1;
}

// ---- lookup -----------------------------------------------------------------------

QString frmMov::numeroDe(const QString &texto)
{
    // "__12__" becomes "12" and then "000012"; a text with only prompts or spaces gives an empty
    // key.
    QString digitos = texto;
    digitos.remove(u'_');
    digitos = digitos.trimmed();
    if (digitos.isEmpty())
        return QString();
    return digitos.rightJustified(6, u'0');
}

Cadastro::Regra frmMov::regraChave(const QString &texto, QString &chave) const
{
    // Gives Ignora for an empty key, and Recusa for a zero key or before any year is chosen. While
    // creating, any number is accepted, since it is only a preview; otherwise the number must
    // exist in the year's table.
    chave = numeroDe(texto);
    if (chave.isEmpty())
        return Regra::Ignora;
    if (chave.toLongLong() == 0 || m_tabela.isEmpty())
        return Regra::Recusa;
    if (novo())
        return Regra::Aceita;
    // An entry is looked up, never offered as new: new entries come from "&Novo".
    const bool existe =
        conexao()
            ->first(QStringLiteral("SELECT codauto FROM %1 WHERE codauto = ?").arg(m_tabela),
                    {chave.toLongLong()})
            .has_value();
    if (!existe) {
        ui::msgBox(msgMov::NaoCadastrado, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   contab::msg::Titulo);
        return Regra::Recusa;
    }
    return Regra::Aceita;
}

void frmMov::mostraRegistro(const db::Row &registro)
{
    // Zero-padded to six digits to fill the number mask.
    mskCodigo->setMaskedText(
        QString::number(registro.integer(QStringLiteral("codauto"))).rightJustified(6, u'0'));
    tdbData->setDate(registro.date(QStringLiteral("datalan")));
    for (auto [campo, coluna, rotulo] :
         {std::tuple{mskDeb, "ctadeb", lblDebito}, std::tuple{mskCre, "ctacre", lblCredito}}) {
        const QString codigo = registro.text(QString::fromLatin1(coluna));
        // An entry without a code clears its field; the label then shows ContaIrregular, because
        // nomeConta gives a null text for an empty code.
        if (codigo.isEmpty())
            campo->clearToPrompts();
        else
            campo->setMaskedText(codigo);
        const QString nome = nomeConta(codigo);
        rotulo->setText(nome.isNull() ? msgMov::ContaIrregular : nome);
    }
    txtNrDoc->setText(registro.text(QStringLiteral("nrdoc")));
    tdbVlrcont->setMoney(registro.money(QStringLiteral("vlrlan")));
    txtHist->setText(registro.text(QStringLiteral("histlan")));
}

void frmMov::Limpa_Mascaras()
{
    mskCodigo->clearToPrompts();
    // When the account fields are not built yet, only the key is cleared.
    if (mskDeb) {
        mskDeb->clearToPrompts();
        mskCre->clearToPrompts();
        lblDebito->clear();
        lblCredito->clear();
    }
}

QString frmMov::chaveAtual() const
{
    return numeroDe(mskCodigo->maskedText());
}

QString frmMov::chaveDaPesquisa(const QString &codigo) const
{
    return numeroDe(codigo);
}

// ---- accounts -----------------------------------------------------------------------

QString frmMov::nomeConta(const QString &codigo) const
{
    // A null text: no such account.
    if (codigo.isEmpty() || !conexao())
        return QString();
    try {
        const auto r =
            conexao()->first(QStringLiteral("SELECT nome FROM Plano WHERE codigo = ?"), {codigo});
        // An account found with a null name gives an empty but non-null text, so callers still
        // treat it as existing.
        if (r)
            return r->text(QStringLiteral("nome")).isNull() ? QStringLiteral("")
                                                            : r->text(QStringLiteral("nome"));
    } catch (const db::DbError &e) {
        // The error is reported and the account is treated as missing.
        erroBanco(e);
    }
    return QString();
}

bool frmMov::contaExiste(const QString &codigo) const
{
    // Unlike nomeConta, this catches no database error.
    return conexao()
        ->first(QStringLiteral("SELECT codigo FROM Plano WHERE codigo = ?"), {codigo})
        .has_value();
}

void frmMov::mostraNomeConta(ui::MaskedEdit *campo, QLabel *rotulo, const QString &semConta)
{
    // An empty field leaves its label as it was.
    if (campo->isEmpty())
        return;
    const QString nome = nomeConta(campo->maskedText());
    rotulo->setText(nome.isNull() ? semConta : nome);
}

void frmMov::Pesquisa_Conta()
{
    // The search window answers through gCancela and gChave; gCancela is reset before and after,
    // so an earlier cancel never reaches the next search.
    gCancela = false;
    frmPesqPlano::mostra(this);
    if (gCancela) {
        gCancela = false;
        return;
    }
    // The chosen code fills the debit field while it is empty, and otherwise the credit field,
    // even if the credit field already holds a code.
    const bool debito = mskDeb->isEmpty();
    ui::MaskedEdit *campo = debito ? mskDeb : mskCre;
    campo->setMaskedText(gChave.toString());
    campo->setFocus();
    mostraNomeConta(campo, debito ? lblDebito : lblCredito, msgMov::ContaPesquise);
}

// ---- new entry, search, save ---------------------------------------------------------------

void frmMov::NovoLancamento()
{
    // Works only from idle, and only once a year's table has been chosen.
    if (modo() != Ocioso || m_tabela.isEmpty())
        return;
    // Locks the year, so leaving the year field during this entry skips Confirma_Ano.
    m_travaAno = true;
    Limpa_Campos(this);
    Limpa_Mascaras();
    Habilita_Campos(this, true);
    Habilita_Botoes(Cadastro::Novo);
    defineNovo(true);
    // Shows the predicted number; insere does not write it, and the table assigns the real one.
    mskCodigo->setMaskedText(QString::number(m_proximo).rightJustified(6, u'0'));
    // Prefilled with the last saved date, or with the first allowed day.
    tdbData->setDate(m_ultimaData);
    Inicia_Edicao();
}

void frmMov::abrePesquisa()
{
    frmMovPesq::mostra(this);
}

void frmMov::valida(const QString &chave)
{
    // Each missing or unknown field is reported through gErros.fatal; an account is looked up in
    // Plano only when its field is filled.
    if (!tdbData->date().isValid())
        gErros.fatal(msgMov::DataInvalida);
    if (chave.isEmpty())
        gErros.fatal(msgMov::NumeroObrigatorio);
    if (mskDeb->isEmpty())
        gErros.fatal(msgMov::DebitoObrigatorio);
    else if (!contaExiste(mskDeb->maskedText()))
        gErros.fatal(msgMov::DebitoIrregular);
    if (mskCre->isEmpty())
        gErros.fatal(msgMov::CreditoObrigatorio);
    else if (!contaExiste(mskCre->maskedText()))
        gErros.fatal(msgMov::CreditoIrregular);
}

void frmMov::insere(db::Connection &c, const QString &chave)
{
    // The key is not written; codauto comes from the table.
    Q_UNUSED(chave);
    c.exec(QStringLiteral("INSERT INTO %1 (datalan, ctadeb, ctacre, nrdoc, histlan, vlrlan) "
                          "VALUES (?, ?, ?, ?, ?, ?)")
               .arg(m_tabela),
           {tdbData->date(), mskDeb->maskedText(), mskCre->maskedText(), txtNrDoc->text(),
            txtHist->text(), QVariant::fromValue(tdbVlrcont->money())});
    // The number the database gave, shown once the save is over.
    m_gravado = c.lastInsertId();
    // Both values are kept for depoisDeGravar.
    m_dataGravada = tdbData->date();
}

void frmMov::atualiza(db::Connection &c, const QString &chave)
{
    // The entry number never changes on an update; the result of exec goes to confereAtualizado.
    confereAtualizado(
        c.exec(QStringLiteral("UPDATE %1 SET datalan = ?, ctadeb = ?, ctacre = ?, "
                              "nrdoc = ?, histlan = ?, vlrlan = ? WHERE codauto = ?")
                   .arg(m_tabela),
               {tdbData->date(), mskDeb->maskedText(), mskCre->maskedText(), txtNrDoc->text(),
                txtHist->text(), QVariant::fromValue(tdbVlrcont->money()), chave.toLongLong()}));
}

void frmMov::depoisDeGravar(const QString &chave, bool eraNovo)
{
    Q_UNUSED(chave);
    // An edited record keeps its number, and the focus returns to the key.
    if (!eraNovo) {
        mskCodigo->setFocus();
        return;
    }
    // The focus leaves the empty key field first, so that showing the number
    // stored runs no lookup.
    cmdNovo->setFocus();
    // The number the table gave replaces the preview.
    mskCodigo->setMaskedText(QString::number(m_gravado).rightJustified(6, u'0'));
    // The next preview is one past this number, and the next entry starts on the same date.
    m_proximo = m_gravado + 1;
    m_ultimaData = m_dataGravada;
}
