// The unit windows field by field, as a new operator meets them on the first
// day: the caption each field lights, a value beyond each bounded field, and
// where the focus stands after each question, answered on the real box.

#include "RegisterWindowFixture.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/RefusedKey.h"
#include "support/CaixaReal.h"
#include "support/CamposA.h"
#include "units/frmAptos.h"
#include "units/frmBlocos.h"
#include "units/frmMoradores.h"
#include "units/frmPesqap.h"
#include "units/frmTTipAp.h"

#include <QComboBox>
#include <QTabWidget>
#include <functional>

using qvtest::q;
using ui::Answer;

namespace {

class CamposUnidades : public qvtest::RegisterWindowTest
{
public:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gConexaoSistema = folder.systemConnection();
        ASSERT_TRUE(folder.copyFromApp(q("CadAp.rpt")));
        base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES "
                     "('1', 'Apartamento', 1), ('2', 'Cobertura', 2)"));
        base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                     "(0, '(Nenhum)', '1')"));
        base->exec(q("INSERT INTO Aptos (codigo, nome, tapto) VALUES ('010101', 'Ana', '1')"));
        base->exec(q("INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES ('03', 1, 'Bloco C')"));
        base->exec(q("INSERT INTO Moradores (nome, vinculo, codap) VALUES ('Ana', '1', '010101')"));
    }

    // The window loaded, shown and active, large enough for all it holds.
    template <class Janela> std::unique_ptr<Janela> load()
    {
        auto w = std::make_unique<Janela>();
        EXPECT_TRUE(w->carrega());
        open(*w);
        w->resize(900, 720);
        qvtest::janelaA() = w.get();
        qvtest::settleA();
        return w;
    }

    static bool keyEmpty(const Cadastro &w)
    {
        return QString(w.campoChave()->text()).remove(u'_').trimmed().isEmpty();
    }
};

// One register on the cycle: a code it lacks, one it holds, its first data field.
struct Registro
{
    const char *janela;
    std::function<std::unique_ptr<Cadastro>(CamposUnidades &)> abre;
    const char *novo;
    const char *existente;
    const char *primeiro; // object name of the first data field
    const char *exclusao; // how the deletion question begins
};

} // namespace

// Each field lights its own caption as the Tab goes round: the unit register's
// captions by their tab positions (check boxes light their own text, the
// phone boxes light none), the resident register's four and
// the block register's; the unit-type register lights none.
TEST_F(CamposUnidades, EachFieldLightsItsOwnCaption)
{
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    {
        auto w = load<frmAptos>();
        typeAndLeave(w->txtCodigo, q("202020"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        QStringList esperado = {q("txtnome=Proprietário"),
                                q("txtCodinterno=Código Interno:"),
                                q("cmbTipoapt=Tipo do Imóvel"),
                                q("cmbUso=Uso do Imóvel:"),
                                q("cmbSituacao=Situação"),
                                q("mskCtrPref=Nr.Ctr.Prefeitura"),
                                q("chkSegpro=Seguro Próprio"),
                                q("chkCabina=Cabina"),
                                q("chkQuitado=Quitado"),
                                q("chkAposentado=Aposentado"),
                                q("tdbCrateio=Coeficiente Básico:"),
                                q("cmbFinanceira=Financeira:"),
                                q("cmbImobiliaria=Imobiliária:"),
                                q("txtConjugepro=Cônjuge:"),
                                q("txtEnderecopro=Rua:"),
                                q("txtNumeropro=Nr.:"),
                                q("txtComplementopro=Complemento:"),
                                q("txtBairropro=Bairro:"),
                                q("txtCidadepro=Cidade"),
                                q("txtUfpro=UF:"),
                                q("mskCeppro=Cep:"),
                                q("mskCpfpro=CPF:"),
                                q("mskCnpjpro=CNPJ:"),
                                q("mskRgpro=RG:"),
                                q("txtMailpro=E-mail"),
                                q("txtNomeinq=Nome:"),
                                q("txtEnderecoinq=Rua:"),
                                q("txtNumeroinq=Nr.:"),
                                q("txtComplementoinq=Complemento:"),
                                q("txtBairroinq=Bairro:"),
                                q("txtCidadeinq=Cidade:"),
                                q("txtUfinq=UF:"),
                                q("mskCepinq=Cep:"),
                                q("mskCpfinq=CPF:"),
                                q("mskCnpjinq=CNPJ:"),
                                q("mskRginq=RG:"),
                                q("txtMailinq=E-mail")};
        // The phone boxes have no caption: the tenant's "E-mail" stays lit on
        // its page, now behind "Fones", so none shows lit.
        for (const char *fone : {"txtDddapto", "txtfoneapto", "txtDddFonepro", "txtFonepro",
                                 "txtDddInq", "txtfoneinq", "txtDddComl", "txtFonecoml"})
            esperado << q(fone) + u'=';
        esperado << q("txtTipbolbco=Tipo de Boleto Bancário:") << q("txtTipCob=Local de Cobrança:")
                 << q("txtObserv=Local de Cobrança:");
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtnome, int(esperado.size()) - 1), esperado);
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmMoradores>();
        w->cmdNovo->click();
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtAp, 3),
                           (QStringList{q("txtAp=Apartamento"), q("txtnome=Morador"),
                                        q("cmbVinculo=Vínculo"), q("tdbNascto=Nascimento")}));
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmBlocos>();
        qvtest::expectLapA(qvtest::lapA(w.get(), w->mskCodigo, 0),
                           QStringList{q("mskCodigo=Código")});
        typeAndLeave(w->mskCodigo, q("05"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtDescri, 0),
                           QStringList{q("txtDescri=Descrição")});
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmTTipAp>();
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtCodigo, 0), QStringList{q("txtCodigo=")});
        typeAndLeave(w->txtCodigo, q("1"));
        ASSERT_EQ(w->modo(), Cadastro::Registro);
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtDescri, 1),
                           (QStringList{q("txtDescri="), q("tdbRateio=")}));
        w->cmdcancelar->click();
    }
}

// A birth date that does not exist is refused naming "Nascimento", on the real
// box; the field keeps the focus and the text for the operator to mend.
TEST_F(CamposUnidades, ImpossibleBirthDateIsRefusedByItsCaption)
{
    auto w = load<frmMoradores>();
    w->cmdNovo->click();
    qvtest::CaixasReais caixas({Answer::Ok});
    w->tdbNascto->setFocus(Qt::TabFocusReason);
    w->tdbNascto->setCursorPosition(0);
    QTest::keyClicks(w->tdbNascto, q("31022001"));
    QTest::keyClick(w->tdbNascto, Qt::Key_Return);
    qvtest::settleA();
    ASSERT_EQ(caixas.textos().size(), 1);
    EXPECT_TRUE(caixas.textos()[0].startsWith(q("O campo \"Nascimento\" não aceita 31/02/2001")))
        << caixas.textos()[0].toStdString();
    EXPECT_TRUE(w->tdbNascto->hasFocus());
    EXPECT_EQ(w->tdbNascto->maskedText(), q("31/02/2001"));
    EXPECT_EQ(caixas.inesperadas(), 0);
    w->cmdcancelar->click();
}

// The apportionment coefficients take what "###,###,##0.000000" shows: a
// tenth whole digit is refused as it is typed (a hint, the focus kept), never
// saved to be shown cut; a longer one stored before shows whole.
TEST_F(CamposUnidades, CoefficientsTakeNineWholeDigitsAndShowAStoredOneWhole)
{
    const auto tryField = [](ui::NumberEdit *campo) {
        ui::RefusalRecorder refusals;
        campo->setFocus(Qt::TabFocusReason);
        campo->selectAll();
        QTest::keyClicks(campo, q("12345678901"));
        EXPECT_EQ(refusals.count(), 2) << campo->objectName().toStdString();
        for (const QString &hint : refusals.hints())
            EXPECT_TRUE(hint.startsWith(q("Tecla recusada: o maior valor deste campo é "
                                          "999.999.999,")))
                << hint.toStdString();
        EXPECT_TRUE(campo->hasFocus());
        EXPECT_EQ(campo->text(), q("123456789"));
        // Whatever it holds shows whole in it.
        EXPECT_GE(campo->width(), campo->fontMetrics().horizontalAdvance(q("999.999.999,999999")))
            << campo->objectName().toStdString();
    };
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    {
        auto w = load<frmTTipAp>();
        typeAndLeave(w->txtCodigo, q("4"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        tryField(w->tdbRateio);
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmAptos>();
        typeAndLeave(w->txtCodigo, q("202020"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        tryField(w->tdbCrateio);
        w->cmdcancelar->click();
    }

    base->exec(q("UPDATE TpAp SET rateio = 12345678901.5 WHERE codigo = '2'"));
    base->exec(q("UPDATE Aptos SET crateio = 12345678901.5 WHERE codigo = '010101'"));
    const auto shownWhole = [](ui::NumberEdit *campo) {
        EXPECT_EQ(campo->text(), q("12.345.678.901,500000"));
        EXPECT_GE(campo->width(), campo->fontMetrics().horizontalAdvance(campo->text()) + 4);
    };
    {
        auto w = load<frmTTipAp>();
        typeAndLeave(w->txtCodigo, q("2"));
        ASSERT_EQ(w->modo(), Cadastro::Registro);
        shownWhole(w->tdbRateio);
        w->cmdcancelar->click();
        // The next new type takes nine whole digits again.
        typeAndLeave(w->txtCodigo, q("5"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        EXPECT_EQ(w->tdbRateio->maxLength(), 18);
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmAptos>();
        typeAndLeave(w->txtCodigo, q("010101"));
        ASSERT_EQ(w->modo(), Cadastro::Registro);
        shownWhole(w->tdbCrateio);
        w->cmdcancelar->click();
    }
}

// The cycle's questions answered on the real box, for each register of units:
// a code it lacks, No: the key emptied and focused, idle; Yes: a new record,
// the key kept and locked, the focus in the first data field. The deletion
// question, No: the record stays on screen; Yes: the row gone, idle, the
// focus in the key.
TEST_F(CamposUnidades, QuestionsLeaveTheFocusWhereTheCycleSays)
{
    const Registro registros[] = {
        {"frmTTipAp", [](CamposUnidades &t) { return t.load<frmTTipAp>(); }, "4", "1", "txtDescri",
         "Deseja Realmente Excluir Este Registro ?"},
        {"frmBlocos", [](CamposUnidades &t) { return t.load<frmBlocos>(); }, "05", "03",
         "txtDescri", "Deseja Realmente Excluir Este Registro ?"},
        {"frmAptos", [](CamposUnidades &t) { return t.load<frmAptos>(); }, "202020", "010101",
         "txtnome", "Deseja realmente excluir este apartamento ?"},
    };
    for (const Registro &r : registros) {
        SCOPED_TRACE(r.janela);
        auto w = r.abre(*this);
        QWidget *primeiro = w->findChild<QWidget *>(q(r.primeiro));
        ASSERT_TRUE(primeiro);
        qvtest::cicloPerguntasA(*w, primeiro, q(r.novo), q(r.existente), q(r.exclusao));
    }
}

// The resident register: a unit that does not exist, typed for a new
// resident, is refused on the real box and the unit field keeps the focus with
// its text selected; the deletion question's No keeps the resident on screen,
// Yes removes it and leaves the window idle, with the focus in the list.
TEST_F(CamposUnidades, ResidentQuestionsLeaveTheFocusWhereThePartSays)
{
    auto w = load<frmMoradores>();
    w->cmdNovo->click();
    {
        qvtest::CaixasReais caixas({Answer::Ok});
        qvtest::typeEnterA(w->txtAp, q("999999"));
        EXPECT_EQ(caixas.textos(), QStringList{q("Apartamento Não Cadastrado !")});
        EXPECT_TRUE(w->txtAp->hasFocus());
        EXPECT_EQ(w->txtAp->selectedText(), q("999999"));
    }
    w->cmdcancelar->click();
    clickRow(w->tdbMoradores, 0);
    ASSERT_EQ(w->modo(), frmMoradores::Mostrando);
    {
        qvtest::CaixasReais caixas({Answer::No});
        w->cmdApagar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->cmdApagar, Qt::Key_Space);
        qvtest::settleA();
        EXPECT_EQ(caixas.textos(), QStringList{q("Deseja Realmente Excluir Este Registro ?")});
        EXPECT_EQ(w->modo(), frmMoradores::Mostrando);
        EXPECT_EQ(w->txtnome->text(), q("Ana"));
        EXPECT_TRUE(w->cmdApagar->hasFocus());
    }
    {
        qvtest::CaixasReais caixas({Answer::Yes});
        QTest::keyClick(w->cmdApagar, Qt::Key_Space);
        qvtest::settleA();
        EXPECT_EQ(w->modo(), Cadastro::Ocioso);
        EXPECT_EQ(count(q("Moradores")), 0);
        QWidget *f = QApplication::focusWidget();
        EXPECT_TRUE(f && (f == w->tdbMoradores || w->tdbMoradores->isAncestorOf(f)));
        EXPECT_TRUE(w->cmdSair->isEnabled());
    }
    w->close();
    EXPECT_FALSE(w->isVisible());
}

// A code the key rule refuses is emptied, as the rule says, but never in
// silence: a beep and a hint under the field say what was refused and what
// the field takes; the field keeps the focus and nothing is asked.
TEST_F(CamposUnidades, RefusedCodesSayWhyUnderTheField)
{
    struct Caso
    {
        const char *janela;
        std::function<std::unique_ptr<Cadastro>(CamposUnidades &)> abre;
        const char *digitado;
        const char *dica;
    } casos[] = {
        {"frmAptos", [](CamposUnidades &t) { return t.load<frmAptos>(); }, "12345",
         "Código 12345 recusado: informe os 6 dígitos do apartamento, sem começar por 00"},
        {"frmAptos", [](CamposUnidades &t) { return t.load<frmAptos>(); }, "001234",
         "Código 001234 recusado: informe os 6 dígitos do apartamento, sem começar por 00"},
        {"frmBlocos", [](CamposUnidades &t) { return t.load<frmBlocos>(); }, "010",
         "Código 010 recusado: informe 2 dígitos para um grupo ou 4 para um subgrupo, este "
         "sem terminar em 00"},
        {"frmBlocos", [](CamposUnidades &t) { return t.load<frmBlocos>(); }, "0100",
         "Código 0100 recusado: informe 2 dígitos para um grupo ou 4 para um subgrupo, este "
         "sem terminar em 00"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado);
        auto w = c.abre(*this);
        ui::ScriptedResponder boxes;
        ui::RefusalRecorder refusals;
        qvtest::typeEnterA(w->campoChave(), q(c.digitado));
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(refusals.hints(), QStringList{q(c.dica)});
        EXPECT_EQ(ui::shownRefusalHint(), q(c.dica));
        EXPECT_EQ(w->modo(), Cadastro::Ocioso);
        EXPECT_TRUE(keyEmpty(*w));
        EXPECT_TRUE(w->campoChave()->hasFocus());
    }
}

// The unit search finding nothing: no message, the list as it was, the
// focus in the dialog; Esc then closes it as a cancelled search.
TEST_F(CamposUnidades, UnitSearchThatFindsNothingThenEsc)
{
    gTituloPesquisa = q("Pesquisa de Apartamentos");
    gTabelaPesquisa = q("Aptos");
    gChave = q("antes");
    gCancela = false;
    bool ran = false;
    ui::ScriptedResponder boxes;
    ui::ModalScript script({[&](QDialog *d) {
        ran = true;
        qvtest::pesquisaSemResultadoA(d);
    }});
    frmPesqap::mostra();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(gCancela);
    EXPECT_EQ(gChave, QVariant(q("antes")));
}
