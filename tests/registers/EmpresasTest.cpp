// The company and staff registers: their keys, checks, messages, saved rows
// and printed records.

#include "CadastrosFixture.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "registers/CamposCadastro.h"
#include "registers/RelatoriosCadastros.h"
#include "registers/frmCpj.h"
#include "registers/frmMobra.h"
#include "support/Maximos.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

using qvtest::q;
using ui::Answer;

namespace {

// Opens the company register with only two rows in PJuridica, both code 0 and named "(Nenhum)",
// one of type '0' and one of type '1'. A later count of 2 rows therefore means nothing was
// written.
class Empresas : public qvtest::CadastrosTest
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                     "(0, '(Nenhum)', '1')"));
        // The window must load its lists before it is shown. If loading fails, the test stops here
        // rather than driving a half-built window.
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    frmCpj w;
};

// Opens the staff register. PJuridica holds the two "(Nenhum)" rows, one type '2' firm (5) and one
// type '1' firm (6). Aptos holds three units, and two of them share an owner name, so an employer
// can only be told apart by position or by codauto.
class MaoDeObra : public qvtest::CadastrosTest
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                     "(0, '(Nenhum)', '1'), (5, 'Limpa Tudo Ltda', '2'), (6, 'Banco X', '1')"));
        // Two units whose owners share one name.
        base->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'José da Silva'), "
                     "('020202', 'Ana Souza'), ('030303', 'José da Silva')"));
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    // Reads a unit's codauto by binding its code as a parameter. Mobra.CodEmAp is compared against
    // this value, not against the owner name.
    qint64 codautoApto(const char *codigo) const
    {
        return base->scalar(q("SELECT codauto FROM Aptos WHERE codigo = ?"), {q(codigo)})
            .toLongLong();
    }
    frmMobra w;
};

} // namespace

// Each typed text is padded with '_' to the mask's 8 digits. "" is accepted as an empty code, and
// so is "1234567_" with one digit missing. "123456__" with two missing is refused, and so is a
// code of all zeros.
TEST(CamposCadastro, PostalCodeIsWholeOrEmptyAndNeverZeros)
{
    const struct
    {
        const char *typed;
        bool accepted;
    } cases[] = {{"", true},          {"12345678", true},  {"1234567_", true},
                 {"123456__", false}, {"1234____", false}, {"00000000", false}};
    ui::MaskedEdit cep(q("#####-###"));
    for (const auto &c : cases) {
        // For example, "1234" becomes "1234____" here, the text the mask would hold after four
        // digits.
        cep.setMaskedText(q(c.typed).leftJustified(8, u'_'));
        EXPECT_EQ(cadastros::cepAceito(&cep), c.accepted) << c.typed;
    }
}

// Code "0000" neither finds nor creates a record and shows no box, so the scripted Yes stays
// unused until "007" is typed.
TEST_F(Empresas, KeyZeroOpensNothingAndLeadingZerosAreTheSameCode)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("0000"));
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_TRUE(boxes.shown().isEmpty());

    w.txtCodigo->clear();
    typeAndLeave(w.txtCodigo, q("007"));
    // "007" asks the new-code question once and keeps the digits as typed. The new company starts
    // with the first type option checked.
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(boxes.texts(), QStringList{q("Código Não Cadastrado, Incluir Novo ?")});
    EXPECT_EQ(w.txtCodigo->text(), q("007"));
    EXPECT_TRUE(w.optTipo[0]->isChecked());
    // Quotes and an apostrophe in the name must survive the save unchanged.
    w.txtnome->setText(q("Imobiliária \"Boa\" d'Água"));
    ASSERT_TRUE(w.cmdGravaR->isEnabled());
    w.cmdGravaR->click();
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);

    // The saved row stores untouched masked fields with their prompt characters, leaves the unset
    // birth date Null, and writes the notes as an empty text, not Null.
    const auto row = base->first(q("SELECT * FROM PJuridica WHERE codigo = 7"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(q("nome")), q("Imobiliária \"Boa\" d'Água"));
    EXPECT_EQ(row->text(q("tipo")), q("0"));
    EXPECT_EQ(row->text(q("cep")), q("_____-___"));
    EXPECT_EQ(row->text(q("cnpj")), q("__.___.___/____-__"));
    EXPECT_EQ(row->text(q("cpf")), q("___.___.___-__"));
    EXPECT_TRUE(row->isNull(q("nascto0")));
    EXPECT_FALSE(row->isNull(q("obs"))); // texts are never Null

    // "07" finds the record saved as 7, and the key field then shows the stored form, "7".
    typeAndLeave(w.txtCodigo, q("07"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.txtCodigo->text(), q("7"));
}

TEST_F(Empresas, SaveRefusesABlankNameAndKeepsTheRecord)
{
    base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (3, 'Financeira Sul', '1')"));
    ui::ScriptedResponder boxes;
    typeAndLeave(w.txtCodigo, q("3"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_TRUE(w.optTipo[1]->isChecked());
    w.txtnome->setText(q("   "));
    QStringList rows;
    // The scripted dialog collects each row of the error list as "number|kind|message" into rows.
    ui::ModalScript dialogs({errorList(rows)});
    // The failed check stops the print before any report window opens. The window stays on the
    // record, and the stored name is unchanged.
    w.cmdImprimir->click(); // the print saves first
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O campo Nome é obrigatório !")});
    EXPECT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_EQ(value(q("SELECT nome FROM PJuridica WHERE codigo = 3")).toString(),
              q("Financeira Sul"));
}

TEST_F(Empresas, StateIsCheckedAndCapitalisedOnLeaving)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("12"));
    typeAndLeave(w.txtUf, q("sp"));
    EXPECT_EQ(w.txtUf->text(), q("SP"));
    EXPECT_TRUE(w.mskCep->hasFocus());

    // Clearing the recorded boxes means the next size check counts only the box raised by "XX".
    boxes.clear();
    w.txtUf->clear();
    typeAndLeave(w.txtUf, q("XX"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              q("Sigla do estado inválida, digite corretamente ou deixe o campo vazio"));
    EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Information);
    // After the refusal the focus stays in the state field, so the operator can retype it.
    EXPECT_TRUE(w.txtUf->hasFocus());
}

TEST_F(Empresas, TabFromThePostalCodeReachesTheTypeWhicheverIsChecked)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("12"));
    // Options 3 and then 1 are checked in turn, so the Tab is tried both after the last option and
    // after an inner one.
    for (int tipo : {3, 1}) {
        w.optTipo[tipo]->setChecked(true);
        w.mskCep->setFocus();
        QTest::keyClick(w.mskCep, Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        EXPECT_TRUE(f == w.optTipo[0] || f == w.optTipo[1] || f == w.optTipo[2]
                    || f == w.optTipo[3])
            << tipo << " " << (f ? f->objectName().toStdString() : "-");
    }
}

TEST_F(Empresas, AFailedWriteIsReportedAndTheWindowStaysInItsMode)
{
    // The trigger aborts only the insert of code 9, raising the text "disco cheio". This makes the
    // save fail while every other write still works.
    base->exec(q("CREATE TRIGGER recusa BEFORE INSERT ON PJuridica WHEN NEW.codigo = 9 "
                 "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("9"));
    w.txtnome->setText(q("Outra"));
    w.cmdGravaR->click();
    // The first box is the new-code question, and the second is the reported write error carrying
    // the trigger's text. The window keeps its Novo mode and the typed name, and only the two
    // fixture rows remain.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.contains(q("disco cheio")));
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(w.txtnome->text(), q("Outra"));
    EXPECT_EQ(count(q("PJuridica")), 2);
}

TEST_F(Empresas, RecordPrintGetsTheRowAfterTheSave)
{
    base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo, cep, cnpj, cpf, nascto1, contato1) "
                 "VALUES (4, 'Terceiriza', '2', '12345-678', '__.___.___/____-__', "
                 "'___.___.___-__', '1970-05-31', 'Maria')"));
    ui::ScriptedResponder boxes;
    typeAndLeave(w.txtCodigo, q("4"));
    w.txtinscest->setText(q("ISENTO"));
    // The print saves the edited state registration first, then shows the report and leaves the
    // window idle. The report texts must include both the stored row and the value just typed.
    w.cmdImprimir->click();
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Cadastro de Pessoa Jurídica"));
    const QStringList t = reportTexts();
    for (const char *s :
         {"Terceiriza", "Tercerizadora", "12345-678", "ISENTO", "Maria", "31/05/1970"})
        EXPECT_TRUE(t.contains(q(s))) << s;
    // The empty CNPJ and CPF print blank, never their mask's prompts.
    for (const QString &x : t)
        EXPECT_FALSE(x.contains(u'_')) << x.toStdString();
}

TEST_F(MaoDeObra, EmployerIsTheUnitChosenEvenWhenOwnersShareAName)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    // Code 40000 is the new record; index 0 of the employer list is a blank entry, and units
    // follow in their stored order.
    typeAndLeave(w.txtCodigo, q("40000")); // beyond 16 bits
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    w.txtnome->setText(q("Pedro"));
    w.cmbTipo->setCurrentIndex(frmMobra::Fixo);
    w.Escolhe_Tipo(frmMobra::Fixo);
    ASSERT_EQ(w.cmbEmpr->count(), 4);
    EXPECT_EQ(w.cmbEmpr->itemText(0), q(" "));
    w.cmbEmpr->setCurrentIndex(3); // the second "José da Silva"
    w.txtObs->setPlainText(q("abc"));
    w.cmdGravaR->click();
    ASSERT_EQ(w.modo(), Cadastro::Ocioso);

    const auto row = base->first(q("SELECT * FROM Mobra WHERE codigo = 40000"));
    ASSERT_TRUE(row);
    // The saved employer is the codauto of unit 030303, not the first unit that matches the chosen
    // owner's name. The Fixo type is stored as '3'.
    EXPECT_EQ(row->integer(q("CodEmAp")), codautoApto("030303"));
    EXPECT_EQ(row->text(q("tipo")), q("3"));
    EXPECT_EQ(row->text(q("observ")), q("abc"));
    EXPECT_EQ(row->text(q("rg")), q("__.___.___-_"));

    // Shown again: the same unit is chosen; saved again, nothing grows.
    typeAndLeave(w.txtCodigo, q("40000"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    // Showing the record again selects index 3, the unit whose codauto was stored, even though
    // index 1 has the same text.
    EXPECT_EQ(w.cmbEmpr->currentIndex(), 3);
    w.cmdGravaR->click();
    // A second save keeps the notes and the employer exactly as they were.
    EXPECT_EQ(value(q("SELECT observ FROM Mobra WHERE codigo = 40000")).toString(), q("abc"));
    EXPECT_EQ(value(q("SELECT CodEmAp FROM Mobra WHERE codigo = 40000")).toLongLong(),
              codautoApto("030303"));
}

TEST_F(MaoDeObra, TypeAndEmployerAreRequired)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("1"));
    QStringList rows;
    ui::ModalScript dialogs({errorList(rows)});
    w.cmdGravaR->click();
    // With nothing filled, the two missing fields are numbered 1 and 2 in one error list.
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|O Campo Nome é Obrigatório !"),
                                 q("2|Erro Fatal|O Campo Tipo é Obrigatório !")}));

    rows.clear();
    w.txtnome->setText(q("Rita"));
    w.cmbTipo->setCurrentIndex(frmMobra::Terceirizado);
    w.Escolhe_Tipo(frmMobra::Terceirizado);
    // The outsourcing firms only, without the "(Nenhum)" rows.
    ASSERT_EQ(w.cmbEmpr->count(), 2);
    EXPECT_EQ(w.cmbEmpr->itemText(1), q("Limpa Tudo Ltda"));
    // Each error list consumes one scripted collector, so one is queued before every save expected
    // to fail.
    dialogs.push(errorList(rows));
    w.cmdGravaR->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O Campo Empresa/Apartamento é Obrigatório !")});
    EXPECT_EQ(count(q("Mobra")), 0);
    // A unit's own employee needs the unit as well.
    rows.clear();
    w.cmbTipo->setCurrentIndex(frmMobra::Fixo);
    w.Escolhe_Tipo(frmMobra::Fixo);
    dialogs.push(errorList(rows));
    w.cmdGravaR->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O Campo Empresa/Apartamento é Obrigatório !")});
    EXPECT_EQ(count(q("Mobra")), 0);

    w.cmbTipo->setCurrentIndex(frmMobra::Condominio);
    w.Escolhe_Tipo(frmMobra::Condominio);
    // The Condominio type disables the employer list, and its save stores CodEmAp 0.
    EXPECT_FALSE(w.cmbEmpr->isEnabled());
    w.cmdGravaR->click();
    EXPECT_EQ(value(q("SELECT CodEmAp FROM Mobra WHERE codigo = 1")).toLongLong(), 0);
}

TEST_F(MaoDeObra, RecordPrintNamesTheEmployer)
{
    // Firm 5's codauto becomes Rita's CodEmAp, so the print can name the firm "Limpa Tudo Ltda".
    const qint64 firma =
        base->scalar(q("SELECT codauto FROM PJuridica WHERE codigo = 5")).toLongLong();
    base->exec(q("INSERT INTO Mobra (codigo, nome, tipo, CodEmAp, nascto, observ) VALUES "
                 "(70000, 'Rita', '2', ?, '1980-01-02', 'obs'), (8, 'Zé', '1', 0, NULL, '')"),
               {firma});
    ui::ScriptedResponder boxes;
    typeAndLeave(w.txtCodigo, q("70000"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.cmbEmpr->currentText(), q("Limpa Tudo Ltda"));
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Cadastro de Mão de Obra"));
    QStringList t = reportTexts();
    for (const char *s : {"70000", "Rita", "Terceirizado", "Limpa Tudo Ltda", "02/01/1980"})
        EXPECT_TRUE(t.contains(q(s))) << s;

    auto ficha = cadastros::Ficha_Mobra(*base, 8);
    ASSERT_TRUE(ficha);
    // For record 8 with CodEmAp 0, the report table's employer column holds a single space and its
    // type column holds 1.
    EXPECT_EQ(ficha->table().value(0, ficha->table().indexOf(q("codemap"))).toString(), q(" "));
    EXPECT_EQ(ficha->table().value(0, ficha->table().indexOf(q("tipo"))).toLongLong(), 1);

    // A part left empty takes its separator with it: "RJ" beside "Cidade:",
    // never " - RJ", and the street line without a leading ", ".
    base->exec(q("UPDATE Mobra SET endereco = '', numero = '10', complemento = 'fundos', "
                 "cidade = '', uf = 'RJ' WHERE codigo = 8"));
    const auto doc = qvtest::laidOut(cadastros::Ficha_Mobra(*base, 8));
    ASSERT_TRUE(doc);
    const QStringList linhas = doc->pages[0].texts();
    ASSERT_GE(linhas.indexOf(q("Cidade:")), 0);
    EXPECT_EQ(linhas[linhas.indexOf(q("Cidade:")) + 1], q("RJ"));
    EXPECT_EQ(linhas[linhas.indexOf(q("Rua:")) + 1], q("10 fundos"));

    // An employer that is gone prints nothing.
    base->exec(q("DELETE FROM PJuridica WHERE codigo = 5"));
    // Once firm 5 is deleted, the record whose employer it was yields no report at all.
    EXPECT_FALSE(cadastros::Ficha_Mobra(*base, 70000));
}

// With the "Obs." page in front, Tab from the employer goes through the
// personal data, their page brought forward, as the Shift+Tab lap back from
// the notes goes through them; Enter goes the same way.
TEST_F(MaoDeObra, TabFromTheEmployerGoesThroughThePersonalDataWhicheverPageIsInFront)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.txtCodigo, q("1"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    w.cmbTipo->setCurrentIndex(frmMobra::Terceirizado);
    w.Escolhe_Tipo(frmMobra::Terceirizado);
    ASSERT_TRUE(w.cmbEmpr->isEnabled());
    // Tab and Enter are both tried from the employer list. Each must land on the birth date, or a
    // widget inside it, and bring the personal-data page to the front.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
        // The page is set back to "Obs." on each pass, because the previous pass brought page 0
        // forward.
        w.ssTab->setCurrentIndex(1);
        w.cmbEmpr->setFocus();
        // Pending events are handled so the page change and the focus are in place before the key
        // is sent.
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        QWidget *f = QApplication::focusWidget();
        EXPECT_TRUE(f == w.tdbNascto || w.tdbNascto->isAncestorOf(f))
            << (f ? f->objectName().toStdString() : "(none)");
        EXPECT_EQ(w.ssTab->currentIndex(), 0);
    }
    // Back from the notes: the last personal field, its page in front.
    w.ssTab->setCurrentIndex(1);
    w.txtObs->setFocus();
    QTest::keyClick(w.txtObs, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(w.txtQ3->hasFocus());
    EXPECT_EQ(w.ssTab->currentIndex(), 0);
    // No box beyond the scripted new-code question was raised while moving through the fields.
    EXPECT_EQ(boxes.unexpected(), 0);
}
