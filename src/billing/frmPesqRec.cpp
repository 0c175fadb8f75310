#include "billing/frmPesqRec.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QStringList &titulos()
{
    static const QStringList t{
        QStringLiteral("Recibo"),   QStringLiteral("Emissão"),      QStringLiteral("Vencto"),
        QStringLiteral("Recbto"),   QStringLiteral("Apto."),        QStringLiteral("LC"),
        QStringLiteral("Nr.Banco"), QStringLiteral("Proprietário"), QStringLiteral("Valor")};
    return t;
}

QString dataDe(const db::Row &r, const char *coluna)
{
    const QDate d = r.date(QString::fromLatin1(coluna));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

frmPesqRec::frmPesqRec(db::Query lista, QWidget *parent)
    : DialogoEscolha(parent), m_lista(std::move(lista))
{
    setObjectName(QStringLiteral("frmPesqRec"));
    setWindowTitle(QStringLiteral("Selecione o Recibo"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblLista = new QLabel(QStringLiteral("Selecione o Recibo"), this);
    lblLista->setObjectName(QStringLiteral("tdbPesqCaption"));
    lblLista->setStyleSheet(QStringLiteral("font-weight: bold"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns(titulos());
    using K = ui::SortableList::SortKind;
    for (int c : {Emissao, Vencto, Recbto})
        tdbPesq->setSortKind(c, K::Date);
    tdbPesq->setSortKind(Valor, K::Number);
    const int larguras[] = {60, 80, 80, 80, 60, 30, 90, 220, 90};
    for (int c = 0; c <= Valor; ++c)
        tdbPesq->view()->setColumnWidth(c, larguras[c]);
    tdbPesq->setMinimumSize(860, 300);

    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    txtPesq->setMaxLength(40);
    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    cmbColuna->addItems(titulos());
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdPesquisar->setToolTip(QStringLiteral("Efetua a Pesquisa"));
    cmdPesquisar->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAutoDefault(false);
    lblTotal = new QLabel(QStringLiteral("0,00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setFrameShape(QFrame::Panel);
    lblTotal->setFrameShadow(QFrame::Sunken);
    lblTotal->setMinimumWidth(150);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(txtPesq);
    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(cmbColuna);
    auto *grade = new QGridLayout;
    grade->addWidget(lblPesq, 0, 0);
    grade->addWidget(txtPesq, 0, 1);
    grade->addWidget(lblColuna, 0, 2);
    grade->addWidget(cmbColuna, 0, 3);
    grade->addWidget(cmdPesquisar, 0, 4);
    grade->setColumnStretch(1, 1);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(cmdOk);
    baixo->addStretch(1);
    baixo->addWidget(new QLabel(QStringLiteral("Total:"), this));
    baixo->addWidget(lblTotal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLista);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(grade);
    layout->addLayout(baixo);

    // A header click sorts ascending, a footer click descending; the search
    // then uses that direction.
    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmPesqRec::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqRec::pesquisa);
    // OK closes without a choice: only a double click chooses.
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqRec::reject);

    auto *kit = new ui::WindowKit(this);
    Q_UNUSED(kit);
}

db::Query frmPesqRec::recibosEmAberto()
{
    return {QStringLiteral("SELECT codauto, codigo, codap, demis, dvencto, tipcob, drecbto, "
                           "vtotal, nrbco FROM Recibos WHERE situacao = 'A' ORDER BY codigo"),
            {}};
}

bool frmPesqRec::carrega()
{
    m_escolhido = false;
    lblLista->setText(gTituloPesquisa.isEmpty() ? QStringLiteral("Selecione o Recibo")
                                                : gTituloPesquisa);
    db::Rows recibos;
    QVector<QStringList> linhas;
    Money total;
    try {
        db::Connection c(gConexao);
        recibos = m_lista.run(c);
        if (recibos.isEmpty()) {
            ui::msgBox(billing::msg::SemRecibos, ui::Buttons::Ok, ui::Icon::Information);
            gCancela = true;
            return false;
        }
        ui::setBusy(true);
        db::Statement dono(c, QStringLiteral("SELECT nome FROM Aptos WHERE codigo = ?"));
        // The list is as long as the rows actually read.
        linhas.reserve(recibos.size());
        for (const db::Row &r : recibos) {
            const QString codap = r.text(QStringLiteral("codap"));
            const auto nome = dono.first({codap});
            const Money valor = r.money(QStringLiteral("vtotal"));
            total += valor;
            linhas.append({r.text(QStringLiteral("codigo")), dataDe(r, "demis"),
                           dataDe(r, "dvencto"), dataDe(r, "drecbto"), codap,
                           r.text(QStringLiteral("Tipcob")), r.text(QStringLiteral("nrbco")),
                           nome ? nome->text(QStringLiteral("nome")) : QString(),
                           valor.toString()});
        }
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gCancela = true;
        return false;
    }
    tdbPesq->setRows(std::move(linhas));
    tdbPesq->setCurrentRow(0);
    cmbColuna->setCurrentIndex(Recibo);
    lblTotal->setText(total.toCurrency());
    ui::setBusy(false);
    return true;
}

void frmPesqRec::mostra(const db::Query &lista, QWidget *parent)
{
    mostraJanela<frmPesqRec>(lista, parent);
}

void frmPesqRec::pesquisa()
{
    const int coluna = titulos().indexOf(cmbColuna->currentText());
    if (txtPesq->text().trimmed().isEmpty() || coluna < 0) {
        txtPesq->setFocus();
        return;
    }
    // Sorted by the search column first, in the direction of the last click.
    tdbPesq->sortBy(coluna, tdbPesq->sortOrder());
    const QString chave = txtPesq->text();
    int linha = -1;
    switch (coluna) {
    case Emissao:
    case Vencto:
    case Recbto:
    case Valor: linha = tdbPesq->findRow(coluna, chave.trimmed()); break;
    default: linha = tdbPesq->findPrefix(coluna, chave); break;
    }
    if (linha < 0)
        return;
    tdbPesq->setCurrentRow(linha);
    cmdOk->setFocus();
}

void frmPesqRec::escolhe()
{
    const int linha = tdbPesq->currentRow();
    if (linha < 0)
        return;
    const QString codigo = tdbPesq->cell(linha, Recibo);
    gChave = codigo;
    // A row without a receipt number is no choice.
    m_escolhido = units::leadingNumber(codigo) > 0;
    done(m_escolhido ? QDialog::Accepted : QDialog::Rejected);
}
