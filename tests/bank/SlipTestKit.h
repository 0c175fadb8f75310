#pragma once

// What the tests of the slips and of the offers to make their codes again
// share: the report window closed between prints, and the receipts a
// remittance file sends.

#include "bank/Remittance.h"
#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilterRows.h"
#include "platform/db/Money.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/PickCombo.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace slipkit {

// What a slip's codes charge, read from its printed barcode by the bank
// standard: digits 6-9 the due-date factor (days from 07/10/1997, counted
// again from 1000 on 22/02/2025), digits 10-19 the amount in centavos.
struct Charged
{
    QString amount;  // "#,##0.00"
    QString dueDate; // dd/mm/yyyy
};
inline Charged chargedBy(const QString &digits44)
{
    const int factor = digits44.mid(5, 4).toInt();
    const qint64 cents = digits44.mid(9, 10).toLongLong();
    return {Money::fromCents(cents).toString(),
            QDate(2025, 2, 22).addDays(factor - 1000).toString(QStringLiteral("dd/MM/yyyy"))};
}

inline void closeReportWindow()
{
    if (frmRelatorio *w = frmRelatorio::current())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The receipts of a remittance file's detail records (columns 111-116, the
// receipt's number), in the file's order; every record 400 columns wide.
inline QStringList receiptsInRemittance(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList receipts;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QString record = QString::fromLatin1(line).chopped(line.endsWith('\r') ? 1 : 0);
        if (record.isEmpty() || record.startsWith(u'0') || record.startsWith(u'9'))
            continue;
        EXPECT_EQ(record.size(), RemittanceRecordWidth);
        receipts << record.mid(110, 6);
    }
    return receipts;
}

// Does in the bank window what a box's words say to do for a selection, step
// by step in their order, as a clerk reading them would, up to and including
// "[Selecionar]": clique [botão], escolha "campo" na primeira linha com De: a
// e Até b, marque "opção". A step whose control the window lacks fails.
inline void followSelectionWords(frmBcoDiversos &w, const QString &words)
{
    static const QRegularExpression passo(
        QStringLiteral("clique \\[([^\\]]+)\\]|escolha \"([^\"]+)\" na primeira linha com De: "
                       "(\\S+) e Até ([^,;. ]+)|marque \"([^\"]+)\""));
    bool selecionou = false;
    for (auto it = passo.globalMatch(words); it.hasNext() && !selecionou;) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            QPushButton *botao = nullptr;
            for (QPushButton *b : w.findChildren<QPushButton *>())
                if (b->text().remove(u'&') == m.captured(1))
                    botao = b;
            ASSERT_TRUE(botao) << m.captured(0).toStdString();
            botao->click();
            selecionou = botao == w.cmdSelRec;
        } else if (!m.captured(2).isEmpty()) {
            w.fraParSel->escolhe(0, m.captured(2));
            ASSERT_EQ(w.fraParSel->cmbCampo[0]->currentText(), m.captured(2));
            w.fraParSel->txtDe[0]->setText(m.captured(3));
            w.fraParSel->txtAt[0]->setText(m.captured(4));
        } else {
            QAbstractButton *opcao = nullptr;
            for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
                if (!qobject_cast<QPushButton *>(b) && b->text().startsWith(m.captured(5)))
                    opcao = b;
            ASSERT_TRUE(opcao) << m.captured(0).toStdString();
            opcao->setChecked(true);
        }
    }
    ASSERT_TRUE(selecionou) << words.toStdString();
}

} // namespace slipkit
