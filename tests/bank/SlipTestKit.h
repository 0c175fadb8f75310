#pragma once

// What the tests of the slips and of the offers to make their codes again
// share: the report window closed between prints, and the receipts a
// remittance file sends.

#include "bank/Remittance.h"
#include "platform/report/frmRelatorio.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace slipkit {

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

} // namespace slipkit
