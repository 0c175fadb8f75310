// The laps of Tab and Shift+Tab through a window with pages: both go through
// the same controls, whichever page is in front when the lap starts.

#include "platform/ui/TabTurns.h"

#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A register-like window: a company field above two pages, the personal data
// (name, document) and the notes, which Tab turns to on leaving the document;
// beside them a second set of pages no turn is declared for.
class PagesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&w);
        kit = new ui::WindowKit(&w);
        empresa = field("empresa");
        l->addWidget(empresa);
        paginas = new QTabWidget;
        auto *dados = new QWidget;
        auto *dl = new QVBoxLayout(dados);
        nome = field("nome");
        documento = field("documento");
        dl->addWidget(nome);
        dl->addWidget(documento);
        auto *pObs = new QWidget;
        obs = new QPlainTextEdit;
        obs->setObjectName(q("obs"));
        obs->setTabChangesFocus(true);
        (new QVBoxLayout(pObs))->addWidget(obs);
        paginas->addTab(dados, q("Dados Pessoais"));
        paginas->addTab(pObs, q("Obs."));
        l->addWidget(paginas);
        // Pages the window never turns: their hidden controls are skipped.
        outras = new QTabWidget;
        visivel = field("visivel");
        escondido = field("escondido");
        outras->addTab(visivel, q("Um"));
        outras->addTab(escondido, q("Dois"));
        l->addWidget(outras);
        gravar = new QPushButton(q("&Gravar"));
        gravar->setObjectName(q("gravar"));
        l->addWidget(gravar);
        const QList<QWidget *> ordem{empresa, nome, documento, obs, visivel, escondido, gravar};
        for (int i = 1; i < ordem.size(); ++i)
            QWidget::setTabOrder(ordem[i - 1], ordem[i]);
        ui::turnOnLeaving(kit, documento, obs);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    static QLineEdit *field(const char *name)
    {
        auto *e = new QLineEdit;
        e->setObjectName(q(name));
        return e;
    }

    // The controls reached from `from` by `steps` presses of the key, each
    // with the page in front then.
    QStringList lap(QWidget *from, Qt::Key key, int steps)
    {
        from->setFocus();
        QApplication::processEvents();
        QStringList reached;
        for (int i = 0; i < steps; ++i) {
            QWidget *f = QApplication::focusWidget();
            if (!f)
                break;
            QTest::keyClick(f, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::processEvents();
            f = QApplication::focusWidget();
            reached << (f ? f->objectName() : q("(nenhum)")) + u'@'
                           + paginas->tabText(paginas->currentIndex());
        }
        return reached;
    }

    QWidget w;
    ui::WindowKit *kit = nullptr;
    QLineEdit *empresa = nullptr, *nome = nullptr, *documento = nullptr;
    QLineEdit *visivel = nullptr, *escondido = nullptr;
    QPlainTextEdit *obs = nullptr;
    QTabWidget *paginas = nullptr, *outras = nullptr;
    QPushButton *gravar = nullptr;
};

} // namespace

// With the notes in front, Tab (and Enter, which moves on as Tab) from the
// company goes to the personal data, its page brought forward, as the
// Shift+Tab lap goes back through it; a page no turn is declared for keeps
// its hidden control out of both laps.
TEST_F(PagesWindow, TabGoesThroughThePagesTheShiftTabLapGoesThrough)
{
    const QStringList forward{q("nome@Dados Pessoais"), q("documento@Dados Pessoais"),
                              q("obs@Obs."), q("visivel@Obs."), q("gravar@Obs.")};
    outras->setCurrentIndex(0);
    paginas->setCurrentIndex(1);
    EXPECT_EQ(lap(empresa, Qt::Key_Tab, 5), forward);
    // Enter goes the same way up to the notes, where it starts a new line.
    paginas->setCurrentIndex(1);
    EXPECT_EQ(lap(empresa, Qt::Key_Return, 3), forward.mid(0, 3));
    // Back from the button, the notes in front: the same controls, reversed.
    paginas->setCurrentIndex(1);
    const QStringList back = lap(gravar, Qt::Key_Backtab, 5);
    EXPECT_EQ(back, (QStringList{q("visivel@Obs."), q("obs@Obs."), q("documento@Dados Pessoais"),
                                 q("nome@Dados Pessoais"), q("empresa@Dados Pessoais")}));
}

// Tab from a control on the page in front goes on as the toolkit does: the
// next control shown, its page left as it is.
TEST_F(PagesWindow, TabWithinThePageInFrontChangesNoPage)
{
    paginas->setCurrentIndex(0);
    EXPECT_EQ(lap(nome, Qt::Key_Tab, 1), QStringList{q("documento@Dados Pessoais")});
    paginas->setCurrentIndex(1);
    EXPECT_EQ(lap(obs, Qt::Key_Tab, 1), QStringList{q("visivel@Obs.")});
}
