/*
 * Builds the three-row condition box. Each row pairs a field chooser with a text, a number and a
 * date From/To pair stacked in the same grid cells, and only the pair of the chosen field's type
 * is shown. Choosing a field, by the operator or through escolhe, runs aplicaCampo, which calls
 * Atribui for the column and type, swaps the visible pair and keeps the row's result in m_coluna
 * and m_tipo. ranges() reads only the visible type's editors back as FilterRange values, mostra
 * writes one range into a row, and confereLinhas runs checkRows and clears on screen the rows it
 * emptied.
 */
#include "billing/ReceiptFilterRows.h"

#include "platform/ui/DateEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace billing {

namespace {

// "###,###,##0.00" with its sign: nine whole digits and two decimals at most.
ui::NumberEdit *numero(QWidget *parent, const QString &nome)
{
    // Two decimals, a sign and nine whole digits; the fixed width fits the widest value such an
    // editor can show, plus a margin.
    auto *e = new ui::NumberEdit(2, parent);
    e->setObjectName(nome);
    e->setAllowNegative(true);
    e->setIntegerDigits(9);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 32);
    return e;
}

ui::DateEdit *campoData(QWidget *parent, const QString &nome)
{
    // Dates are typed day/month/year; like the other editors, the width is fixed from a sample
    // text so every row lines up.
    auto *e = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, parent);
    e->setObjectName(nome);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    return e;
}

QLineEdit *texto(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    return e;
}

} // namespace

QVector<FilterField> ReceiptFilterRows::standardFields()
{
    return {FilterField::NrRecibo,    FilterField::Apartamento,    FilterField::TipoCobranca,
            FilterField::DataEmissao, FilterField::DataVencimento, FilterField::DataRecebimento,
            FilterField::ValorLiquido};
}

ReceiptFilterRows::ReceiptFilterRows(const QVector<FilterField> &fields, QWidget *parent)
    : QGroupBox(QStringLiteral(" Parâmetros de Seleção "), parent), m_fields(fields)
{
    setObjectName(QStringLiteral("Frame2"));
    auto *grade = new QGridLayout(this);
    for (int i = 0; i < Rows; ++i) {
        cmbCampo[i] = new ui::PickCombo(this);
        cmbCampo[i]->setObjectName(QStringLiteral("cmbCampo%1").arg(i));
        // Index 0 is the empty item, the choice that leaves the row empty; the fields follow in
        // the order given, so a field not in m_fields is never offered in this box.
        cmbCampo[i]->addItem(QString());
        for (FilterField f : m_fields)
            cmbCampo[i]->addItem(filterField(f)->caption);
        // The handler is connected only below, so nothing runs here; the editors are hidden
        // directly a few lines on instead.
        cmbCampo[i]->setCurrentIndex(0);
        cmbCampo[i]->setMinimumWidth(
            cmbCampo[i]->fontMetrics().horizontalAdvance(QStringLiteral("Data Recebimento")) + 40);

        lblDe[i] = new QLabel(QStringLiteral("De:"), this);
        lblDe[i]->setObjectName(QStringLiteral("lblDe%1").arg(i + 1));
        lblAt[i] = new QLabel(QStringLiteral("Até"), this);
        lblAt[i]->setObjectName(QStringLiteral("lblAt%1").arg(i + 1));

        txtDe[i] = texto(this, QStringLiteral("txtDe%1").arg(i));
        txtAt[i] = texto(this, QStringLiteral("txtAt%1").arg(i));
        tdnDe[i] = numero(this, QStringLiteral("tdnDe%1").arg(i));
        tdnAt[i] = numero(this, QStringLiteral("tdnAt%1").arg(i));
        tdbDe[i] = campoData(this, QStringLiteral("tdbDe%1").arg(i));
        tdbAt[i] = campoData(this, QStringLiteral("tdbAt%1").arg(i));

        grade->addWidget(cmbCampo[i], i, 0);
        grade->addWidget(lblDe[i], i, 1);
        // The three editor pairs share their places: only the pair of the
        // row's type is ever shown.
        for (QWidget *w : {static_cast<QWidget *>(txtDe[i]), static_cast<QWidget *>(tdnDe[i]),
                           static_cast<QWidget *>(tdbDe[i])})
            grade->addWidget(w, i, 2, Qt::AlignLeft);
        grade->addWidget(lblAt[i], i, 3);
        for (QWidget *w : {static_cast<QWidget *>(txtAt[i]), static_cast<QWidget *>(tdnAt[i]),
                           static_cast<QWidget *>(tdbAt[i])})
            grade->addWidget(w, i, 4, Qt::AlignLeft);
        for (QWidget *w : {static_cast<QWidget *>(txtDe[i]), static_cast<QWidget *>(txtAt[i]),
                           static_cast<QWidget *>(tdnDe[i]), static_cast<QWidget *>(tdnAt[i]),
                           static_cast<QWidget *>(tdbDe[i]), static_cast<QWidget *>(tdbAt[i])})
            w->setVisible(false);

        // Every index change, whether from the operator or from setCurrentIndex in escolhe,
        // applies the new field to row i; i is captured by value, so each row keeps its own index.
        connect(cmbCampo[i], &QComboBox::currentIndexChanged, this, [this, i] { aplicaCampo(i); });
    }
    // Room for the widest pair, so choosing a field never moves the columns.
    const int largura = tdnDe[0]->width();
    grade->setColumnMinimumWidth(2, largura);
    grade->setColumnMinimumWidth(4, largura);
    grade->setColumnStretch(5, 1);
    // Tab order: row by row, chooser, From, To.
    QWidget *anterior = nullptr;
    // Qt's tab chain passes over hidden widgets, so tabbing reaches only the pair of the row's
    // current type.
    for (int i = 0; i < Rows; ++i)
        for (QWidget *w : {static_cast<QWidget *>(cmbCampo[i]), static_cast<QWidget *>(txtDe[i]),
                           static_cast<QWidget *>(tdnDe[i]), static_cast<QWidget *>(tdbDe[i]),
                           static_cast<QWidget *>(txtAt[i]), static_cast<QWidget *>(tdnAt[i]),
                           static_cast<QWidget *>(tdbAt[i])}) {
            if (anterior)
                setTabOrder(anterior, w);
            anterior = w;
        }
}

void ReceiptFilterRows::setDateLimits(const QDate &earliest, const QDate &latest)
{
    for (int i = 0; i < Rows; ++i) {
        tdbDe[i]->setLimits(earliest, latest);
        tdbAt[i]->setLimits(earliest, latest);
    }
}

QString ReceiptFilterRows::Atribui(const QString &caption)
{
    const FilterFieldInfo *info = filterFieldByCaption(caption);
    // The caption must name a field this box offers; otherwise the empty column is returned, and
    // the type, length and format from the previous call stay as they were.
    if (!info || !m_fields.contains(info->field))
        return {};
    m_tipoCampo = QString(info->type);
    // The length is set only for text fields and the format only for numbers, so each keeps the
    // value of the last field of its type.
    if (info->type == u'S')
        m_tamanho = info->length;
    if (info->type == u'N')
        m_formato = QStringLiteral("###,###,##0.00");
    return info->column;
}

void ReceiptFilterRows::mostraPar(int row, const QString &tipo, bool visivel)
{
    if (tipo == QLatin1String("S")) {
        txtDe[row]->setVisible(visivel);
        txtAt[row]->setVisible(visivel);
    } else if (tipo == QLatin1String("N")) {
        tdnDe[row]->setVisible(visivel);
        tdnAt[row]->setVisible(visivel);
    } else if (tipo == QLatin1String("D")) {
        tdbDe[row]->setVisible(visivel);
        tdbAt[row]->setVisible(visivel);
    }
}

void ReceiptFilterRows::aplicaCampo(int i)
{
    const QString caption = cmbCampo[i]->currentText();
    // The empty item clears every editor of the row, whatever type it showed, and forgets the
    // row's column and type, so tipo() and coluna() read empty.
    if (caption.trimmed().isEmpty()) {
        txtDe[i]->clear();
        txtAt[i]->clear();
        tdbDe[i]->setDate(QDate());
        tdbAt[i]->setDate(QDate());
        tdnDe[i]->setValue(0);
        tdnAt[i]->setValue(0);
        for (const char *t : {"S", "N", "D"})
            mostraPar(i, QString::fromLatin1(t), false);
        m_coluna[i].clear();
        m_tipo[i].clear();
        return;
    }
    // A refusal names the bound by its label and the field chosen beside it.
    for (QWidget *w : {static_cast<QWidget *>(txtDe[i]), static_cast<QWidget *>(tdnDe[i]),
                       static_cast<QWidget *>(tdbDe[i])})
        w->setAccessibleName(QStringLiteral("De (%1)").arg(caption.trimmed()));
    for (QWidget *w : {static_cast<QWidget *>(txtAt[i]), static_cast<QWidget *>(tdnAt[i]),
                       static_cast<QWidget *>(tdbAt[i])})
        w->setAccessibleName(QStringLiteral("Até (%1)").arg(caption.trimmed()));
    m_coluna[i] = Atribui(caption);
    // The old pair's values are not read while the row has another type, because ranges() reads
    // only the editors of the chosen field's type; choosing a field of the old type shows them
    // again.
    if (!m_tipo[i].isEmpty() && m_tipo[i] != m_tipoCampo)
        mostraPar(i, m_tipo[i], false); // its values stay in it
    m_tipo[i] = m_tipoCampo;
    if (m_tipo[i] == QLatin1String("S")) {
        // QLineEdit truncates text already longer than the new limit, so a bound typed under a
        // longer text field is shortened here.
        txtDe[i]->setMaxLength(m_tamanho);
        txtAt[i]->setMaxLength(m_tamanho);
    }
    mostraPar(i, m_tipo[i], true);
}

void ReceiptFilterRows::escolhe(int row, const QString &caption)
{
    // An empty caption means the empty item; a caption the chooser does not list gives -1 and
    // leaves the row unchanged.
    const int index = caption.isEmpty() ? 0 : cmbCampo[row]->findText(caption);
    if (index < 0)
        return;
    if (cmbCampo[row]->currentIndex() == index)
        aplicaCampo(row); // setting the same choice again runs the choice too
    else
        cmbCampo[row]->setCurrentIndex(index);
}

void ReceiptFilterRows::limpa(int row)
{
    escolhe(row, QString());
}

std::array<FilterRange, ReceiptFilterRows::Rows> ReceiptFilterRows::ranges() const
{
    std::array<FilterRange, Rows> out;
    for (int i = 0; i < Rows; ++i) {
        const FilterFieldInfo *info = filterFieldByCaption(cmbCampo[i]->currentText());
        // The empty item and any unknown caption leave the default range, whose field is Nenhum,
        // so the row reads as empty.
        if (!info)
            continue;
        FilterRange &r = out[i];
        r.field = info->field;
        if (info->type == u'S') {
            r.fromText = txtDe[i]->text();
            r.toText = txtAt[i]->text();
        } else if (info->type == u'N') {
            // A blank number editor gives no value rather than a number, so checkRows sees the
            // bound as not given and empties the row.
            if (!tdnDe[i]->text().trimmed().isEmpty())
                r.fromValue = tdnDe[i]->money();
            if (!tdnAt[i]->text().trimmed().isEmpty())
                r.toValue = tdnAt[i]->money();
        } else {
            r.fromDate = tdbDe[i]->date();
            r.toDate = tdbAt[i]->date();
        }
    }
    return out;
}

void ReceiptFilterRows::mostra(int row, const FilterRange &r)
{
    const FilterFieldInfo *info = filterField(r.field);
    // Nenhum has no field info, so an empty range empties the row on screen.
    if (!info) {
        limpa(row);
        return;
    }
    // The field is chosen first so the editors of its type are shown and sized before their bounds
    // are filled.
    escolhe(row, info->caption);
    if (info->type == u'S') {
        txtDe[row]->setText(r.fromText);
        txtAt[row]->setText(r.toText);
    } else if (info->type == u'N') {
        tdnDe[row]->setMoney(r.fromValue.value_or(Money()));
        tdnAt[row]->setMoney(r.toValue.value_or(Money()));
    } else if (r.fromDate.isValid() && r.toDate.isValid()) {
        tdbDe[row]->setDate(r.fromDate);
        tdbAt[row]->setDate(r.toDate);
    }
}

std::array<FilterRange, ReceiptFilterRows::Rows> ReceiptFilterRows::confereLinhas()
{
    std::array<FilterRange, Rows> rows = ranges();
    checkRows(rows);
    // A row is cleared on screen only when checkRows emptied it while its chooser still names a
    // field. For example, with row 0 empty and row 1 filled, row 1 comes back empty and limpa(1)
    // hides its editors, so the screen matches the returned ranges.
    for (int i = 0; i < Rows; ++i)
        if (rows[i].isEmpty() && !cmbCampo[i]->currentText().trimmed().isEmpty())
            limpa(i);
    return rows;
}

} // namespace billing
