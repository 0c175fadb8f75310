// The fields of the settlement and receivables windows as the operator meets
// them, from one table: the caption that lights for each field (none where
// the window has no focus highlight) and a date out of range refused with the
// field's name while the field keeps the focus and the text.

#include "billing/ReceiptFilterRows.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "settlement/frmConBanco.h"
#include "settlement/frmPesqfin.h"
#include "settlement/frmRCondRec.h"
#include "shell/ModGeral.h"
#include "support/CamposB.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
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

struct Campos : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(1);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 1;
    }
};

using qvtest::campo;
using qvtest::janela;

} // namespace

TEST_F(Campos, EachFieldLightsItsOwnCaptionAndIsRefusedByItsName)
{
    qvtest::confereCampos({
        // No focus highlight in the receivables by entrance.
        {"ReceberInicio", janela<frmRCondRec>(),
         campo<frmRCondRec>([](auto *w) { return w->tdbInicio; }), "", "31022026",
         "O campo \"Início\" não aceita 31/02/2026"},
        {"ReceberFim", janela<frmRCondRec>(), campo<frmRCondRec>([](auto *w) { return w->tdbFim; }),
         "", "32012026", "O campo \"Fim\" não aceita 32/01/2026"},
        {"BancoInicio", janela<frmConBanco>(),
         campo<frmConBanco>([](auto *w) { return w->tdbInicio; }), "Início", "31022026",
         "O campo \"Início\" não aceita 31/02/2026"},
        {"BancoFim", janela<frmConBanco>(), campo<frmConBanco>([](auto *w) { return w->tdbFim; }),
         "Fim", "31042026", "O campo \"Fim\" não aceita 31/04/2026"},
        {"PesquisaVencimento", janela<frmPesqfin>(),
         campo<frmPesqfin>([](frmPesqfin *w) -> QWidget * {
             w->linhas->escolhe(1, q("Data Vencimento"));
             return w->linhas->tdbAt[1];
         }),
         "", "29022026", "O campo \"Até (Data Vencimento)\" não aceita 29/02/2026"},
    });
}
