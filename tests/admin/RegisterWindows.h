#pragma once

// The operator's gestures on the two register windows of this folder.

#include "AdminFixture.h"
#include "platform/ui/MessageBox.h"
#include "shell/Erros.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct RegisterWindowTest : AdminFixture
{
    void SetUp() override
    {
        AdminFixture::SetUp();
        gErros.limpa();
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
    }

    // Shown and active, so that focus moves run the window's leave hooks.
    static void open(QWidget &w)
    {
        w.resize(640, 560);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QApplication::processEvents();
    }

    // Types into the field and leaves it with Enter, as the operator does.
    static void typeAndLeave(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents(); // queued refocus and selection
    }

    // A frmErros step: keeps its messages and closes it with Ok.
    static ui::ModalScript::Step errorList(QStringList &messages)
    {
        return [&messages](QDialog *d) {
            auto *t = d->findChild<QTableWidget *>(QStringLiteral("tdbErros"));
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->item(r, 2) && !t->item(r, 2)->text().isEmpty())
                    messages << t->item(r, 1)->text() + u'|' + t->item(r, 2)->text();
            d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
        };
    }
};
