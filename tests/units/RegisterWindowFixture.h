#pragma once

// What the register-window tests share: a program folder with condominium 7
// active (its database a fresh copy of the template, the report templates
// beside it), and the operator's gestures on a real window.

#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Failing expectations show texts instead of bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace qvtest {

inline QString q(const char *s)
{
    return QString::fromUtf8(s);
}

class RegisterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reinicia_Variaveis();
        gErros.limpa();
        gPath = folder.path();
        gConexao = folder.makeCondominium(7);
        gEmpat = 7;
        gNomeEmpat = q("Residencial Solar");
        gNomeCliente = q("Boa Vista Administradora").leftJustified(40);
        ASSERT_TRUE(folder.copyFromApp(q("RTpAp.rpt")));
        ASSERT_TRUE(folder.copyFromApp(q("RBloc.rpt")));
        base = std::make_unique<db::Connection>(gConexao);
    }

    void TearDown() override
    {
        if (frmRelatorio *w = frmRelatorio::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
    }

    // Shown and active, so that focus moves run the window's leave hooks.
    static void open(QWidget &w)
    {
        w.resize(520, 480);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Types into the field and leaves it with Enter, as the operator does.
    static void typeAndLeave(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents(); // a refused field gets its focus back queued
    }

    static void clickSection(QHeaderView *h, int section)
    {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
    }

    static void clickRow(ui::SortableList *list, int row)
    {
        QTableView *v = list->view();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }

    static QStringList column(const ui::SortableList *list, int c)
    {
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->cell(r, c);
        return out;
    }

    // A frmErros step: keeps its rows ("nr|kind|message") and closes it with Ok.
    static ui::ModalScript::Step errorList(QStringList &rows)
    {
        return [&rows](QDialog *d) {
            auto *t = d->findChild<QTableWidget *>(QStringLiteral("tdbErros"));
            for (int r = 0; r < t->rowCount(); ++r)
                rows << t->item(r, 0)->text() + u'|' + t->item(r, 1)->text() + u'|'
                            + t->item(r, 2)->text();
            d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
        };
    }

    qint64 count(const QString &table) const
    {
        return base->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }

    // The texts of every page of the report now in the report window.
    static QStringList reportTexts()
    {
        QStringList out;
        if (frmRelatorio *w = frmRelatorio::current())
            for (const report::Page &p : w->document().pages)
                out << p.texts();
        return out;
    }

    // The document a register window's print button shows in the report
    // window; nothing when the window does not open or shows no report.
    template <class Janela> static std::optional<report::Document> printedBy()
    {
        Janela w;
        if (!w.carrega())
            return std::nullopt;
        open(w);
        w.cmdImprimir->click();
        if (frmRelatorio *r = frmRelatorio::current())
            return r->document();
        return std::nullopt;
    }

    ProgramFolder folder;
    std::unique_ptr<db::Connection> base;
};

} // namespace qvtest
