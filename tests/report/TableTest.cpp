#include "platform/db/Money.h"
#include "platform/report/Data.h"

#include <QDate>
#include <gtest/gtest.h>

using report::Cell;
using report::FieldKind;
using report::Table;

namespace {

// Two cells hold the same when they are of one type and one value.
::testing::AssertionResult same(const QVariant &got, const QVariant &want)
{
    if (got.metaType() != want.metaType())
        return ::testing::AssertionFailure()
               << "type " << got.metaType().name() << ", expected " << want.metaType().name();
    const bool equal = want.metaType() == QMetaType::fromType<Money>()
                           ? got.value<Money>().units() == want.value<Money>().units()
                           : got == want;
    if (!equal)
        return ::testing::AssertionFailure() << "value " << got.toString().toStdString()
                                             << ", expected " << want.toString().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// Whatever way a cell is handed (a list of values, a value, a text seen in
// the caller's buffer, a date, an amount), the table keeps what converting
// it by its field's kind gives, of that kind's type, and gives it back.
TEST(ReportTable, EveryCellKeepsItsValueConvertedByTheFieldsKind)
{
    const Money amount = *Money::parse(QStringLiteral("-1.234,5678"));
    const QList<QVariant> values = {
        QVariant(),
        QString(),
        QStringLiteral("Álvaro da Silva"),
        QStringLiteral("12,5"),
        QStringLiteral("1.234,56"),
        QStringLiteral("2026-03-05"),
        QStringLiteral("05/03/2026"),
        QStringLiteral("31/02/2026"),
        QStringLiteral("S"),
        QDate(2026, 3, 5),
        QDate(),
        QDate(1899, 12, 30),
        QVariant::fromValue(amount),
        QVariant::fromValue(Money()),
        3.25,
        -0.5,
        qint64(-7),
        qint64(1) << 53,
        true,
        false,
    };
    const FieldKind kinds[] = {FieldKind::Text, FieldKind::Double, FieldKind::Currency,
                               FieldKind::Date, FieldKind::YesNo,  FieldKind::Integer};
    for (const FieldKind kind : kinds) {
        Table t(QStringLiteral("T"));
        t.setFields({{QStringLiteral("a"), kind}});
        for (const QVariant &v : values) {
            t.addRow(QVariantList{v});
            t.addRow({Cell(v)});
            // The caller's own types, as a streaming read hands them.
            if (v.metaType().id() == QMetaType::QString) {
                const QString text = v.toString();
                t.addRow({QStringView(text)});
            } else if (v.metaType().id() == QMetaType::QDate) {
                t.addRow({v.toDate()});
            } else if (v.metaType() == QMetaType::fromType<Money>()) {
                t.addRow({v.value<Money>()});
            } else {
                t.addRow({Cell(v)});
            }
        }
        ASSERT_TRUE(t.error().isEmpty());
        ASSERT_EQ(t.rowCount(), 3 * values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant want = report::convertValue(values[i], kind);
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(same(t.value(3 * i + k, 0), want))
                    << "kind " << int(kind) << ", value " << i << ", way " << k;
        }
    }
}

// A long table reads back row by row what it was given, texts that repeat
// and texts that never do alike, beside the other kinds; a row of the wrong
// width is refused whole and the rows after it stay in line.
TEST(ReportTable, LongTableReadsBackEveryRowInLine)
{
    Table t(QStringLiteral("Recibos"));
    t.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                 {QStringLiteral("nome"), FieldKind::Text},
                 {QStringLiteral("demis"), FieldKind::Date},
                 {QStringLiteral("vtotal"), FieldKind::Currency}});
    const int n = 20000;
    const QDate first(2015, 1, 1);
    const auto nome = [](int i) {
        return i % 7 == 0 ? QString() : QStringLiteral("Condômino %1").arg(i % 300);
    };
    QString buffer;
    for (int i = 0; i < n; ++i) {
        buffer = QString::number(100000 + i);
        t.addRow({QStringView(buffer), nome(i), first.addMonths(i % 120),
                  Money::fromCents(qint64(i) * 101 - 500000)});
        if (i == n / 2)
            t.addRow({QStringView(buffer), nome(i), first});
    }
    EXPECT_FALSE(t.error().isEmpty());
    ASSERT_EQ(t.rowCount(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(t.value(i, 0).toString(), QString::number(100000 + i)) << i;
        ASSERT_EQ(t.value(i, 1).toString(), nome(i)) << i;
        ASSERT_EQ(t.value(i, 2).toDate(), first.addMonths(i % 120)) << i;
        ASSERT_EQ(t.value(i, 3).value<Money>().units(), (qint64(i) * 101 - 500000) * 100) << i;
    }

    // New fields drop the rows.
    t.setFields({{QStringLiteral("a"), FieldKind::Integer}});
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(t.error().isEmpty());
    t.addRow({QVariant(qint64(5))});
    EXPECT_EQ(t.value(0, 0).toLongLong(), 5);
}
