#pragma once

// Rows at every field's maximum length, and the check that a printed document
// shows them whole: for the tests that print templates with the widest data
// the registers accept.

#include "platform/db/Database.h"
#include "platform/report/Fit.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>

namespace qvtest {

// Capitals, the widest letters, in words of nine as names and streets come;
// digits where the field holds only digits.
inline QString maximo(int n, bool digitos = false)
{
    QString s;
    while (s.size() < n)
        s += digitos ? u'8' : ((s.size() + 1) % 10 == 0 ? u' ' : u'W');
    if (s.endsWith(u' '))
        s.back() = u'W';
    return s;
}

// The page headers at their longest: the condominium's code at its largest,
// its name and the managing company's at forty characters.
inline void cabecalhoMaximo()
{
    gEmpat = 999;
    gNomeEmpat = maximo(40);
    gNomeCliente = maximo(40);
}

// Whether a column holds digits only (codes, phones, postal codes, documents).
inline bool soDigitos(const QString &coluna)
{
    static const QRegularExpression digitos(
        QStringLiteral(
            "^(codigo|apto|ano|ddd.*|fone.*|fax|cep.*|cpf.*|cnpj.*|rg.*|nrcontpm|ctps|serctps)$"),
        QRegularExpression::CaseInsensitiveOption);
    return digitos.match(coluna).hasMatch();
}

// The longest text each text column of the table takes, by its declared check
// (columns added later stand after a comma on the table's last line).
inline QHash<QString, int> larguras(db::Connection &base, const QString &tabela)
{
    const QString sql =
        base.scalar(
                QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {tabela})
            .toString();
    static const QRegularExpression coluna(
        QStringLiteral(
            "(?:^|,)\\s*(\\w+)\\s+TEXT\\b[^\\n,]*?length\\(\\1\\)\\s*(?:<=|=)\\s*(\\d+)"),
        QRegularExpression::MultilineOption);
    QHash<QString, int> out;
    for (auto m = coluna.globalMatch(sql); m.hasNext();) {
        const auto c = m.next();
        out.insert(c.captured(1), c.captured(2).toInt());
    }
    return out;
}

// One row with every text column of the table at its longest; `fixos` set apart.
inline void insereMaximo(db::Connection &base, const QString &tabela,
                         const QHash<QString, QVariant> &fixos)
{
    QStringList colunas;
    db::Params valores;
    const QHash<QString, int> l = larguras(base, tabela);
    for (auto it = l.begin(); it != l.end(); ++it) {
        if (fixos.contains(it.key()))
            continue;
        colunas << it.key();
        valores << maximo(it.value(), soDigitos(it.key()));
    }
    for (auto it = fixos.begin(); it != fixos.end(); ++it) {
        colunas << it.key();
        valores << it.value();
    }
    base.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(tabela, colunas.join(u','),
                       QStringList(colunas.size(), QStringLiteral("?")).join(u',')),
              valores);
}

// A block of text lines as laid out: each item prints its line, whole (its
// width at its size within its box), at a size from smallest to largest,
// inside the block's area (mm on the page). Returns how many columns it took.
inline int expectLinesBlock(const QList<report::PageItem> &block, const QStringList &lines,
                            double smallest, double largest, const QRectF &area)
{
    EXPECT_EQ(block.size(), lines.size());
    QList<double> columns;
    for (int i = 0; i < std::min(block.size(), lines.size()); ++i) {
        const report::PageItem &it = block[i];
        EXPECT_EQ(it.text, lines[i]);
        EXPECT_GE(it.font.size, smallest) << i;
        EXPECT_LE(it.font.size, largest) << i;
        if (!columns.contains(it.rect.x()))
            columns << it.rect.x();
        QFont f(it.font.family);
        f.setPixelSize(1000);
        const double width =
            QFontMetricsF(f).horizontalAdvance(it.text) / 1000.0 * it.font.size * 25.4 / 72;
        EXPECT_LE(width, it.rect.width() + 1e-9) << i;
        EXPECT_GE(it.rect.top(), area.top() - 1e-9) << i;
        EXPECT_LE(it.rect.right(), area.right() + 1e-9) << i;
        EXPECT_LE(it.rect.bottom(), area.bottom() + 1e-9) << i;
    }
    return int(columns.size());
}

// Every text of the document inside its box (shrunk or over more lines, as
// the template says), no two texts printed over each other, and something printed.
inline void expectPrintedWhole(const report::Document &doc)
{
    for (const report::Overflow &o : doc.overflows)
        ADD_FAILURE() << "página " << o.page + 1 << ", linha " << o.line
                      << " do modelo: " << o.text.toStdString();
    int printed = 0;
    for (const report::Page &page : doc.pages) {
        QList<QRectF> inks;
        for (const report::PageItem &i : page.items) {
            const QRectF ink = report::textInk(i);
            if (ink.isEmpty())
                continue;
            ++printed;
            for (const QRectF &other : inks) {
                const QRectF common = ink.intersected(other);
                EXPECT_FALSE(common.width() > 0.05 && common.height() > 0.05)
                    << i.text.toStdString() << " over another text at " << other.x() << ","
                    << other.y();
            }
            inks << ink;
        }
    }
    EXPECT_GT(printed, 0);
}

// ---- a producer's report, laid out for these checks ---------------------------

// The report laid out into pages; a failure, and nothing, when the producer
// gave no report or the layout failed.
inline std::optional<report::Document> laidOut(const std::optional<report::Report> &r)
{
    QString error;
    std::optional<report::Document> doc = r ? r->layout(&error) : std::nullopt;
    EXPECT_TRUE(doc) << (r ? error.toStdString() : std::string("no report"));
    return doc;
}

// The texts of every page, in order.
inline QStringList pageTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        out << p.texts();
    return out;
}

// One print of a table of cases: its template's name and how its producer
// prints it.
struct Impresso
{
    const char *modelo;
    std::function<std::optional<report::Document>()> imprime;
};

// The producer printed something, whole, with the text `inteiro` (a field at
// its maximum) among its texts.
inline void expectPrintedWhole(const std::optional<report::Document> &doc, const QString &inteiro)
{
    ASSERT_TRUE(doc);
    expectPrintedWhole(*doc);
    const QStringList texts = pageTexts(*doc);
    EXPECT_TRUE(texts.contains(inteiro)) << texts.join(u'\n').toStdString();
}

// Each print of the table is whole, with `inteiro` among its texts, and
// shows no message box on the way.
inline void expectEachPrintedWhole(std::span<const Impresso> impressos, const QString &inteiro)
{
    for (const Impresso &i : impressos) {
        SCOPED_TRACE(i.modelo);
        ui::ScriptedResponder boxes;
        expectPrintedWhole(i.imprime(), inteiro);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

// ---- A receipt at every maximum (receipts, slips, statements, letters) ----

// A unit with every text column at its longest; its type and yes/no columns set.
inline void insereUnidadeMaxima(db::Connection &base, const QString &codigo)
{
    insereMaximo(base, QStringLiteral("Aptos"),
                 {{QStringLiteral("codigo"), codigo},
                  {QStringLiteral("tapto"), QStringLiteral("8")},
                  {QStringLiteral("seguropro"), 1},
                  {QStringLiteral("quitado"), 1},
                  {QStringLiteral("cabina"), 1},
                  {QStringLiteral("aposentado"), 1}});
}

// The largest amount a receipt item takes: eleven typed characters, "99999999,99".
inline constexpr Money maiorItem = Money::fromCents(9999999999);

// Ten events "881" to "890" with the longest names, and an open receipt of
// the unit with its ten slots on them: the longest complements, quantities of
// 9.999,9999, each slot's value `item`, the total of the ten, the longest
// observations, due on 28/12/2099. Bank columns as `fixos` give them.
inline void insereReciboMaximo(db::Connection &base, const QString &codigo, const QString &codap,
                               Money item, const QHash<QString, QVariant> &fixos = {})
{
    QHash<QString, QVariant> f = fixos;
    for (int i = 0; i < 10; ++i) {
        const QString evento = QString::number(881 + i);
        if (!base.first(QStringLiteral("SELECT codigo FROM Eventos WHERE codigo = ?"), {evento}))
            base.exec(QStringLiteral("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) "
                                     "VALUES (?, ?, 'H', 0, 0, 0)"),
                      {evento, maximo(25)});
        f.insert(QStringLiteral("item%1").arg(i), evento);
        f.insert(QStringLiteral("refer%1").arg(i), 9999.9999);
        f.insert(QStringLiteral("valor%1").arg(i), qlonglong(item.units()));
    }
    f.insert(QStringLiteral("codigo"), codigo);
    f.insert(QStringLiteral("codap"), codap);
    f.insert(QStringLiteral("situacao"), QStringLiteral("A"));
    f.insert(QStringLiteral("nemis"), QStringLiteral("1"));
    f.insert(QStringLiteral("demis"), QStringLiteral("2099-12-01"));
    f.insert(QStringLiteral("dvencto"), QStringLiteral("2099-12-28"));
    f.insert(QStringLiteral("vtotal"), qlonglong(item.units() * 10));
    for (const char *banco : {"nrbco", "barrabco", "codbco"})
        if (!f.contains(QString::fromLatin1(banco)))
            f.insert(QString::fromLatin1(banco), QVariant());
    insereMaximo(base, QStringLiteral("Recibos"), f);
}

} // namespace qvtest
