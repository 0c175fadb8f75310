// The date fields of the bank window as the operator meets them: no caption
// lights (the window has no focus highlight), and a date out of range is
// refused with the field's caption while the field keeps the focus and the
// text.

#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilterRows.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/CamposB.h"
#include "support/TestSupport.h"

#include <QTabWidget>
#include <functional>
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

struct CamposBanco : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
    }

    void TearDown() override { ui::setBusy(false); }
};

} // namespace

TEST_F(CamposBanco, DatesAreRefusedByTheirCaptions)
{
    using qvtest::campo;
    qvtest::confereCampos({
        {"DataDeGeracao", qvtest::janela<frmBcoDiversos>(),
         campo<frmBcoDiversos>([](frmBcoDiversos *w) -> QWidget * {
             w->sstBco->setCurrentIndex(0);
             return w->tdbDatagR;
         }),
         "", "31022026", "O campo \"Data de Geração\" não aceita 31/02/2026"},
        {"SelecaoVencimento", qvtest::janela<frmBcoDiversos>(),
         campo<frmBcoDiversos>([](frmBcoDiversos *w) -> QWidget * {
             w->sstBco->setCurrentIndex(2);
             w->fraParSel->escolhe(0, q("Data Vencimento"));
             return w->fraParSel->tdbDe[0];
         }),
         "", "31062026", "O campo \"De (Data Vencimento)\" não aceita 31/06/2026"},
    });
}
