/*
 * Shows the chart of accounts in an editable grid for one amount column. The amount is read, typed
 * into, summed into group rows and written back. Each row is a text list carrying the amount three
 * times: leGrade fills them, linhaIntacta and valorLinha read them, and somaSinteticas rewrites
 * them for groups. JanelaGrade keeps its own connection, loads the grid for the month that leMes
 * settles, and locks the month field while rows are shown. It refuses to save or print until the
 * month is locked again and any amount being typed is accepted. coluna(), leMes(), grava() and
 * imprime() supply the column, the month, and the writing and printing.
 */
#include "accounting/GradeContas.h"

#include "accounting/Contabilidade.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace contab {

// Each value comes out as "valor" whatever the column is, so one reader serves every balance or
// budget column. Rows arrive in code order.
QVector<QStringList> leGrade(const db::Connection &c, const QString &coluna)
{
    QVector<QStringList> linhas;
    const db::Rows plano = c.query(
        QStringLiteral("SELECT codigo, nome, tipo, classe, sintetico, %1 AS valor FROM Plano "
                       "ORDER BY codigo")
            .arg(coluna));
    linhas.reserve(plano.size());
    for (const db::Row &r : plano) {
        const Money valor = r.money(QStringLiteral("valor"));
        // These are the cents text, the text from toString(4) and the cents text again. The last
        // two let linhaIntacta and valorLinha tell an untouched amount from a typed one.
        linhas.append(
            {r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
             r.text(QStringLiteral("tipo")), r.text(QStringLiteral("classe")),
             r.yesNo(QStringLiteral("sintetico")) ? QStringLiteral("Sim") : QStringLiteral("Não"),
             valor.toString(), valor.toString(4), valor.toString()});
    }
    return linhas;
}

bool linhaIntacta(const QStringList &linha)
{
    // Only the amount column is editable, so the two texts differ only after an amount was typed
    // over it. The size check keeps a short row from being read past its end.
    return linha.size() > GMostrado && linha[GValor] == linha[GMostrado];
}

Money valorLinha(const QStringList &linha)
{
    // An untouched row gives its stored text with all its places. A typed row, or one whose stored
    // text does not parse, falls back to the cell, and an unreadable cell gives zero.
    if (linhaIntacta(linha))
        if (const std::optional<Money> guardado = Money::parse(linha[GGuardado]))
            return *guardado;
    return valorCelula(linha[GValor]).value_or(Money());
}

std::optional<Money> valorCelula(const QString &texto)
{
    // A blank cell means zero rather than an error. Only text that is present but unreadable gives
    // no value.
    if (texto.trimmed().isEmpty())
        return Money();
    return Money::parse(texto.trimmed());
}

void somaSinteticas(QVector<QStringList> &linhas)
{
    // Positions in code order, whatever order the grid shows.
    QVector<int> ordem(linhas.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    // Compared as text, a group code such as "01." sorts just before its accounts "01.001" and
    // "01.002", because it is their prefix. The stable sort keeps equal codes in grid order.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&linhas](int a, int b) { return linhas[a][GCodigo] < linhas[b][GCodigo]; });
    int grupo = -1;
    Money soma;
    const auto fechaGrupo = [&] {
        if (grupo < 0)
            return;
        // The exact sum is kept beside the cent it shows.
        QStringList &l = linhas[grupo];
        // Resizing ensures all three amount texts exist before they are written.
        l.resize(GMostrado + 1);
        l[GValor] = soma.toString();
        l[GGuardado] = soma.toString(4);
        // Making the shown copy equal the amount marks the group row as intact. valorLinha then
        // reads the stored exact sum.
        l[GMostrado] = l[GValor];
    };
    for (int i = 0; i < ordem.size(); ++i) {
        const int linha = ordem[i];
        if (linhas[linha][GSint] == QStringLiteral("Sim")) {
            // Each group row closes the group before it. Every non-group row after it, up to the
            // next group, is added in. For example, "01.", then 01.001 at 10,00 and 01.002 at
            // 5,50, then "02." gives "01." the sum 15,50. Rows before the first group are never
            // summed.
            fechaGrupo();
            // A group in the last place is never summed: it keeps its amount.
            grupo = i + 1 < ordem.size() ? linha : -1;
            soma = Money();
        } else if (grupo >= 0) {
            soma += valorLinha(linhas[linha]);
        }
    }
    // The last open group has no later group row to close it.
    fechaGrupo();
}

void gravaSaldos(db::Connection &c, const QString &coluna, const QDate &mesano,
                 const QVector<QStringList> &linhas)
{
    // Everything below happens in one transaction, committed only after every row is written.
    db::Transaction t(c);
    // The month's snapshot is cleared first, so saving the same month twice leaves at most one
    // snapshot row per account.
    c.exec(QStringLiteral("DELETE FROM Saldini WHERE mesano = ?"), {mesano});
    db::Statement plano(c, QStringLiteral("UPDATE Plano SET %1 = ? WHERE codigo = ?").arg(coluna));
    db::Statement foto(
        c, QStringLiteral("INSERT INTO Saldini (mesano, codcta, saldo) VALUES (?, ?, ?)"));
    for (const QStringList &l : linhas) {
        // One amount for the chart and for the snapshot: a typed one rounded
        // to cents, a row left as loaded (or a group sum) as it stands.
        const Money saldo = linhaIntacta(l)
                                ? valorLinha(l)
                                : Arredonda(valorCelula(l[GValor]).value_or(Money()), 2);
        plano.exec({QVariant::fromValue(saldo), l[GCodigo]});
        // Every row's column is set, zero included, but only amounts other than zero go into the
        // snapshot.
        if (!saldo.isZero())
            foto.exec({mesano, l[GCodigo], QVariant::fromValue(saldo)});
    }
    t.commit();
}

int carregaSaldos(db::Connection &c, const QString &coluna, const QDate &mesano)
{
    const db::Rows foto =
        c.query(QStringLiteral("SELECT codcta, saldo FROM Saldini WHERE mesano = ?"), {mesano});
    // With no snapshot for that month, nothing is opened or changed and the count is 0. Accounts
    // missing from a snapshot keep whatever their column holds.
    if (foto.isEmpty())
        return 0;
    db::Transaction t(c);
    db::Statement plano(c, QStringLiteral("UPDATE Plano SET %1 = ? WHERE codigo = ?").arg(coluna));
    for (const db::Row &r : foto)
        plano.exec({QVariant::fromValue(Arredonda(r.money(QStringLiteral("saldo")), 2)),
                    r.text(QStringLiteral("codcta"))});
    t.commit();
    return int(foto.size());
}

void gravaOrcamento(db::Connection &c, const QString &coluna, const QVector<QStringList> &linhas)
{
    db::Transaction t(c);
    db::Statement plano(c, QStringLiteral("UPDATE Plano SET %1 = ? WHERE codigo = ?").arg(coluna));
    // Budget amounts are written as valorLinha gives them: unrounded, and with no snapshot.
    for (const QStringList &l : linhas)
        plano.exec({QVariant::fromValue(valorLinha(l)), l[GCodigo]});
    t.commit();
}

bool confereMes(const ui::DateEdit *campo)
{
    // A month field left as "" or "00/2024" shows MesObrigatorio and holds the focus. Any other
    // text passes, and its range is left to the date field.
    if (!mesZerado(campo->maskedText()))
        return true;
    ui::msgBox(MesObrigatorio, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, msg::Titulo);
    return false;
}

// ---- the window ------------------------------------------------------------------

JanelaGrade::JanelaGrade(const QString &titulo, const QString &moldura, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(titulo);
    fraAtiva = new QGroupBox(moldura, this);
    fraAtiva->setObjectName(QStringLiteral("fraAtiva"));
    tdbAnomes = new ui::DateEdit(ui::DateEdit::Format::MesAno, fraAtiva);
    tdbAnomes->setObjectName(QStringLiteral("tdbAnomes"));
    // Only months inside the installation's allowed years can be typed.
    tdbAnomes->setLimits(QDate(anoMinimo(), 1, 1), QDate(anoMaximo(), 12, 31));
    tdbAnomes->setFixedWidth(80);
    cmdTrocames = new QPushButton(QStringLiteral("&Altera Mês"), fraAtiva);
    cmdTrocames->setObjectName(QStringLiteral("cmdTrocames"));
    auto *mes = new QHBoxLayout(fraAtiva);
    mes->addWidget(tdbAnomes);
    mes->addWidget(cmdTrocames);

    tdgPlano = new ui::SortableList(this);
    tdgPlano->setObjectName(QStringLiteral("tdgPlano"));
    tdgPlano->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição"),
                          QStringLiteral("Tipo"), QStringLiteral("Classe"), QStringLiteral("Sint"),
                          QStringLiteral("Valor R$")});
    tdgPlano->setSortKind(GValor, ui::SortableList::SortKind::Number);
    tdgPlano->setAlignment(GValor, Qt::AlignRight);
    tdgPlano->setMinimumSize(560, 300);
    // Editing is limited to the amount column of non-group rows. This is what lets linhaIntacta
    // treat equal texts as untouched.
    tdgPlano->setEditable(
        [this](int linha, int coluna) {
            // A group's amount comes only from the sums.
            return coluna == GValor && tdgPlano->cell(linha, GSint) != QStringLiteral("Sim");
        },
        [](int, int, const QString &texto) -> std::optional<QString> {
            const std::optional<Money> v = valorCelula(texto);
            if (!v) {
                ui::msgBox(QStringLiteral("Digite um valor válido, como 1.234,56 !"),
                           ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, msg::Titulo);
                return std::nullopt;
            }
            // An accepted amount is rewritten in Money's own text, so a blank cell shows as zero.
            // An unreadable one shows the message and gives back no text.
            return v->toString();
        });

    cmdSomar = new QPushButton(QStringLiteral("&Somar Sintéticas"), this);
    cmdSomar->setObjectName(QStringLiteral("cmdSomar"));
    cmdGravaR = new QPushButton(QStringLiteral("&Gravar"), this);
    cmdGravaR->setObjectName(QStringLiteral("cmdGravaR"));
    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdSomar, cmdGravaR, cmdImprimir, cmdSair})
        botoes->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraAtiva, 0, Qt::AlignLeft);
    layout->addWidget(tdgPlano, 1);
    layout->addLayout(botoes);

    auto *kit = new ui::WindowKit(this);
    kit->setSwallowQuote(true);
    // The month's caption is its frame's title.
    kit->setFieldName(tdbAnomes, moldura);
    kit->onLeaveFirst(tdbAnomes, [this] { return confereMes(tdbAnomes); });
    // "&Sair" drops what the grid holds, an amount being typed included.
    kit->setLeavesUnchecked(cmdSair);
    connect(cmdTrocames, &QPushButton::clicked, this, &JanelaGrade::Altera_Mes);
    connect(cmdSomar, &QPushButton::clicked, this, &JanelaGrade::Somar);
    connect(cmdGravaR, &QPushButton::clicked, this, &JanelaGrade::Gravar);
    connect(cmdImprimir, &QPushButton::clicked, this, &JanelaGrade::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
}

JanelaGrade::~JanelaGrade() = default;

bool JanelaGrade::carrega()
{
    try {
        // The window works on its own connection. On any failure the connection is dropped again,
        // and Gravar and Imprimir test for that null pointer.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        if (!leMes() || !Carrega_Grade()) {
            m_conexao.reset();
            return false;
        }
    } catch (const db::DbError &e) {
        erro(e);
        m_conexao.reset();
        return false;
    }
    tdgPlano->setFocus();
    return true;
}

bool JanelaGrade::Carrega_Grade()
{
    m_coluna = coluna();
    QVector<QStringList> linhas = leGrade(*m_conexao, m_coluna);
    if (linhas.isEmpty()) {
        // An empty chart shows SemContas and fails the load.
        ui::msgInfo(SemContas);
        return false;
    }
    tdgPlano->setRows(std::move(linhas));
    tdgPlano->sortBy(GCodigo, Qt::AscendingOrder);
    tdgPlano->setCurrentRow(0);
    // Once rows are shown, the month field is locked so the grid and its column cannot drift
    // apart.
    trava(true);
    return true;
}

void JanelaGrade::trava(bool travado)
{
    tdbAnomes->setEnabled(!travado);
    // When the month is locked, changing the month and printing are allowed. Unlocking also turns
    // off saving, while locking leaves the save button's state as it was.
    cmdTrocames->setEnabled(travado);
    cmdImprimir->setEnabled(travado);
    if (!travado)
        cmdGravaR->setEnabled(false);
}

void JanelaGrade::Altera_Mes()
{
    // A refused amount being typed is mended (or dropped with Esc) first.
    if (!tdgPlano->finishEdit())
        return;
    trava(false);
    tdbAnomes->setFocus();
}

bool JanelaGrade::aplicaMes(const std::function<void()> &guarda)
{
    try {
        // guarda runs before the reload. If it throws, the error is shown, the grid keeps its old
        // rows and the result is false.
        guarda();
        if (!Carrega_Grade()) {
            // An empty chart closes the window but still reports success.
            fecha();
            return true;
        }
    } catch (const db::DbError &e) {
        erro(e);
        return false;
    }
    // Setting the focus is deferred by one pass of the event loop, so it lands after the current
    // event is handled.
    QTimer::singleShot(0, tdgPlano, [this] { tdgPlano->setFocus(); });
    return true;
}

void JanelaGrade::Somar()
{
    // An amount still being typed counts; a refused one stops the sum.
    if (!tdgPlano->finishEdit())
        return;
    QVector<QStringList> linhas = tdgPlano->rows();
    somaSinteticas(linhas);
    // setRows loses the grid's order, so the sort column and direction are taken first and
    // restored afterwards.
    const int coluna = tdgPlano->sortColumn();
    const Qt::SortOrder ordem = tdgPlano->sortOrder();
    tdgPlano->setRows(std::move(linhas));
    tdgPlano->sortBy(coluna, ordem);
}

bool JanelaGrade::Gravar()
{
    // Saving is refused with no connection, while the month field is open, or while a typed amount
    // is still refused.
    if (!m_conexao || tdbAnomes->isEnabled() || !tdgPlano->finishEdit())
        return false;
    // Groups are summed again first, so the saved group rows always match their accounts.
    Somar();
    try {
        grava(tdgPlano->rows());
    } catch (const db::DbError &e) {
        erro(e);
        return false;
    }
    return true;
}

bool JanelaGrade::Imprimir()
{
    if (!m_conexao || tdbAnomes->isEnabled() || !tdgPlano->finishEdit())
        return false;
    // An enabled save button means there may be unsaved rows. They are saved first, and a failed
    // save stops the printing.
    if (cmdGravaR->isEnabled() && !Gravar())
        return false;
    imprime();
    return true;
}

void JanelaGrade::fecha()
{
    // The close is deferred so that callers such as aplicaMes return before the window goes away.
    QTimer::singleShot(0, this, [this] { ui::closeWindow(this); });
}

void JanelaGrade::erro(const db::DbError &e)
{
    // The busy state is cleared first, so the error message does not appear under a busy
    // indicator.
    ui::setBusy(false);
    ui::msgCritical(e.text(), QStringLiteral("Erro"));
}

} // namespace contab
