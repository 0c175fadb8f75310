// The resident register as the operator uses it: residents added, changed and
// deleted through the window, the list kept row by row by each resident's own
// number, the save's checks and their messages.

#include "RegisterWindowFixture.h"
#include "platform/ui/DateEdit.h"
#include "shell/mdiQuintavela.h"
#include "units/frmMoradores.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

using qvtest::q;
using ui::Answer;

namespace {
class Moradores : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        base->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana'), "
                     "('010102', 'Rui')"));
    }
    qint64 seed(const char *nome, const char *codap, const char *vinculo, QDate nascto = {})
    {
        base->exec(
            q("INSERT INTO Moradores (nome, nascto, vinculo, codap) VALUES (?, ?, ?, ?)"),
            {q(nome), nascto.isValid() ? QVariant(nascto) : QVariant(), q(vinculo), q(codap)});
        return base->lastInsertId();
    }
    void load()
    {
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    // "&Novo" and the fields typed; vinculo is the relation list's index.
    void novo(const QString &codap, const QString &nome, int vinculo, QDate nascto = {})
    {
        w.cmdNovo->click();
        ASSERT_EQ(w.modo(), frmMoradores::Incluindo);
        // The unit written while the focus is elsewhere: the save checks it.
        w.txtnome->setFocus();
        w.txtAp->setText(codap);
        QTest::keyClicks(w.txtnome, nome);
        w.cmbVinculo->setCurrentIndex(vinculo);
        w.tdbNascto->setDate(nascto);
    }
    int rowOf(qint64 codauto) const
    {
        for (int r = 0; r < w.tdbMoradores->rowCount(); ++r)
            if (w.tdbMoradores->cell(r, 4) == QString::number(codauto))
                return r;
        return -1;
    }
    QStringList listRow(qint64 codauto) const
    {
        return w.tdbMoradores->rows().value(rowOf(codauto));
    }
    void pick(qint64 codauto)
    {
        clickRow(w.tdbMoradores, rowOf(codauto));
        ASSERT_EQ(w.modo(), frmMoradores::Mostrando);
        ASSERT_EQ(w.moradorAtual(), codauto);
    }
    std::optional<db::Row> row(qint64 codauto) const
    {
        return base->first(q("SELECT * FROM Moradores WHERE codauto = ?"), {codauto});
    }
    QStringList stored() const
    {
        QStringList out;
        for (const db::Row &r : base->query(q("SELECT * FROM Moradores ORDER BY codauto")))
            out << r.text(q("codauto")) + u'|' + r.text(q("nome")) + u'|' + r.text(q("nascto"))
                       + u'|' + r.text(q("vinculo")) + u'|' + r.text(q("codap"));
        return out;
    }

    frmMoradores w;
};
} // namespace

TEST_F(Moradores, AddChangeAndDeleteThroughTheWindow)
{
    const qint64 carlos = seed("Carlos Lima", "010101", "1", QDate(1970, 3, 15));
    seed("Beatriz Rocha", "010102", "2");
    seed("Daniel Lima", "010101", "7", QDate(2001, 7, 2));
    load();
    // Name order; standing on the first resident of "010101", the unit taken
    // when none was ever chosen.
    EXPECT_EQ(column(w.tdbMoradores, 1),
              QStringList({q("Beatriz Rocha"), q("Carlos Lima"), q("Daniel Lima")}));
    EXPECT_EQ(w.tdbMoradores->currentRow(), rowOf(carlos));
    EXPECT_EQ(gChave.toString(), q("010101"));
    EXPECT_EQ(w.modo(), frmMoradores::Parado);
    EXPECT_FALSE(w.txtnome->isEnabled());

    // By birth date, latest first; a new resident takes its place in that order.
    clickSection(w.tdbMoradores->footer(), 3);
    ui::ScriptedResponder boxes;
    novo(q("010101"), q("Maria D'Ávila"), 4, QDate(1990, 5, 17));
    ASSERT_TRUE(w.Gravar());
    EXPECT_TRUE(boxes.shown().isEmpty());
    const qint64 maria = base->scalar(q("SELECT max(codauto) FROM Moradores")).toLongLong();
    EXPECT_EQ(row(maria)->text(q("nome")), q("Maria D'Ávila"));
    EXPECT_EQ(row(maria)->date(q("nascto")), QDate(1990, 5, 17));
    EXPECT_EQ(row(maria)->text(q("vinculo")), q("4"));
    EXPECT_EQ(listRow(maria), QStringList({q("010101"), q("Maria D'Ávila"), q("Filho(a)"),
                                           q("17/05/1990"), QString::number(maria)}));
    EXPECT_EQ(column(w.tdbMoradores, 3),
              QStringList({q("02/07/2001"), q("17/05/1990"), q("15/03/1970"), QString()}));
    EXPECT_EQ(w.tdbMoradores->currentRow(), 0); // Daniel: first of the unit in this order
    EXPECT_EQ(w.modo(), frmMoradores::Parado);
    EXPECT_FALSE(w.novoMorador());
    EXPECT_TRUE(w.cmdNovo->hasFocus());

    // Shown from the list, changed: only that resident, the row in its place.
    pick(maria);
    EXPECT_EQ(w.txtAp->text(), q("010101"));
    EXPECT_EQ(w.txtnome->text(), q("Maria D'Ávila"));
    EXPECT_EQ(w.cmbVinculo->currentText(), q("Filho(a)"));
    EXPECT_EQ(w.tdbNascto->date(), QDate(1990, 5, 17));
    EXPECT_TRUE(w.cmdApagar->isEnabled());
    const QStringList antes = stored();
    w.txtnome->setText(q("Maria D'Ávila O'Hara"));
    w.cmbVinculo->setCurrentIndex(3);
    w.tdbNascto->setDate(QDate());
    w.cmdGravaR->click();
    EXPECT_TRUE(row(maria)->isNull(q("nascto")));
    EXPECT_EQ(row(maria)->text(q("nome")), q("Maria D'Ávila O'Hara"));
    EXPECT_EQ(row(maria)->text(q("vinculo")), q("3"));
    QStringList depois = stored();
    depois.removeAt(3);
    EXPECT_EQ(depois, antes.mid(0, 3));
    EXPECT_EQ(rowOf(maria), 1);
    EXPECT_EQ(listRow(maria), QStringList({q("010101"), q("Maria D'Ávila O'Hara"), q("Cônjuge"),
                                           QString(), QString::number(maria)}));

    // Deleted after the question; No keeps it on screen.
    pick(maria);
    boxes.push(Answer::No);
    w.cmdApagar->click();
    EXPECT_TRUE(row(maria).has_value());
    EXPECT_EQ(w.modo(), frmMoradores::Mostrando);
    boxes.push(Answer::Yes);
    w.cmdApagar->click();
    EXPECT_FALSE(row(maria).has_value());
    EXPECT_EQ(rowOf(maria), -1);
    EXPECT_EQ(count(q("Moradores")), 3);
    EXPECT_EQ(w.modo(), frmMoradores::Parado);
    ASSERT_EQ(boxes.shown().size(), 2);
    for (const ui::ShownBox &b : boxes.shown()) {
        EXPECT_EQ(b.text, msgCadastro::Excluir);
        EXPECT_EQ(b.title, q("Atenção..."));
        EXPECT_EQ(b.icon, ui::Icon::Critical);
    }
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(Moradores, ListRowsFollowEachResidentByItsOwnNumber)
{
    // Two people of one name in one unit, and the same name next door.
    const qint64 pai = seed("José Souza", "010101", "1", QDate(1950, 1, 1));
    const qint64 filho = seed("José Souza", "010101", "4");
    const qint64 vizinho = seed("José Souza", "010102", "2");
    const qint64 ana = seed("Ana Paz", "010101", "3");
    load();
    ui::ScriptedResponder boxes;

    // A pick abandons a resident being added: the save changes the one shown.
    w.cmdNovo->click();
    w.txtnome->setText(q("Rascunho"));
    pick(filho);
    EXPECT_FALSE(w.novoMorador());
    EXPECT_EQ(w.txtnome->text(), q("José Souza"));
    w.cmbVinculo->setCurrentIndex(6);
    w.tdbNascto->setDate(QDate(1980, 3, 15));
    ASSERT_TRUE(w.Gravar());
    EXPECT_EQ(count(q("Moradores")), 4);
    EXPECT_EQ(listRow(filho), QStringList({q("010101"), q("José Souza"), q("Neto(a)"),
                                           q("15/03/1980"), QString::number(filho)}));
    EXPECT_EQ(listRow(pai), QStringList({q("010101"), q("José Souza"), q("Proprietário(a)"),
                                         q("01/01/1950"), QString::number(pai)}));
    EXPECT_EQ(row(pai)->text(q("vinculo")), q("1"));

    // Renamed into the name and unit of the others (the change has no
    // duplicate check): its row still names it, the others stay as they were.
    pick(ana);
    w.txtnome->setText(q("José Souza"));
    ASSERT_TRUE(w.Gravar());
    EXPECT_EQ(listRow(ana), QStringList({q("010101"), q("José Souza"), q("Cônjuge"), QString(),
                                         QString::number(ana)}));
    EXPECT_EQ(listRow(pai).value(2), q("Proprietário(a)"));
    EXPECT_EQ(listRow(filho).value(2), q("Neto(a)"));
    EXPECT_EQ(w.tdbMoradores->rowCount(), 4);

    pick(ana);
    boxes.push(Answer::Yes);
    w.cmdApagar->click();
    EXPECT_EQ(count(q("Moradores")), 3);
    for (qint64 k : {pai, filho, vizinho}) {
        EXPECT_TRUE(row(k).has_value());
        EXPECT_GE(rowOf(k), 0);
    }
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(Moradores, DuplicateNameInTheUnitIsRefusedWhateverItsCase)
{
    seed("Maria Souza", "010101", "1");
    seed("José Ávila", "010101", "2");
    load();
    const struct
    {
        const char *nome;
        const char *codap;
        bool refused;
    } cases[] = {
        {"Maria Souza", "010101", true},  {"MARIA SOUZA", "010101", true},
        {"maria souza", "010101", true},  {"JOSÉ ÁVILA", "010101", true},
        {"Maria Souza", "010102", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        ui::ScriptedResponder boxes;
        QStringList errors;
        ui::ModalScript script({errorList(errors)});
        const qint64 before = count(q("Moradores"));
        novo(q(c.codap), q(c.nome), 1);
        EXPECT_EQ(w.Gravar(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(errors, QStringList{q("1|Erro Fatal|Morador Já Cadastrado !")});
            EXPECT_EQ(count(q("Moradores")), before);
            // The entry stays for correction.
            EXPECT_EQ(w.modo(), frmMoradores::Incluindo);
            EXPECT_TRUE(w.novoMorador());
            EXPECT_EQ(w.txtnome->text(), q(c.nome));
            w.cmdcancelar->click();
        } else {
            EXPECT_EQ(script.shownCount(), 0);
            EXPECT_EQ(count(q("Moradores")), before + 1);
        }
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST_F(Moradores, SaveChecksAndTheirMessages)
{
    load();
    // Leaving the unit field of a new resident with a code no unit has.
    {
        ui::ScriptedResponder boxes;
        w.cmdNovo->click();
        typeAndLeave(w.txtAp, q(" 99999"));
        QApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, q("Apartamento Não Cadastrado !"));
        EXPECT_EQ(boxes.shown()[0].title, q("Quintavela"));
        EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::None);
        EXPECT_EQ(boxes.shown()[0].buttons, ui::Buttons::Ok);
        EXPECT_TRUE(w.txtAp->hasFocus());
        EXPECT_EQ(w.txtAp->selectedText(), q("99999"));
        EXPECT_EQ(gChave.toString(), q("99999"));
        // An existing unit moves on without a word.
        w.txtAp->clear();
        typeAndLeave(w.txtAp, q("010102"));
        EXPECT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(w.txtnome->hasFocus());
        w.cmdcancelar->click();
    }

    const QString nome = q("O Campo Nome é Obrigatório !");
    const QString apto = q("O Campo Apartamento é Obrigatório !");
    const QString naoVincula = q("Apartamento Não Cadastrado, Impossível Vincular Morador !");
    const QString vinculo = q("O Campo Vínculo é Obrigatório !");
    const struct
    {
        const char *codap;
        const char *nome;
        int vinculo;
        QStringList messages;
    } cases[] = {
        {"", "   ", 0, {nome, apto, vinculo}},
        {"ABC", "Rita", 1, {apto}},
        {"12A", "Rita", 1, {naoVincula}},
        {"010101", "Rita", 0, {vinculo}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codap);
        QStringList rows;
        ui::ModalScript script({errorList(rows)});
        novo(q(c.codap), q(c.nome), c.vinculo);
        EXPECT_FALSE(w.Gravar());
        QStringList expected;
        for (int i = 0; i < c.messages.size(); ++i)
            expected << QString::number(i + 1) + q("|Erro Fatal|") + c.messages[i];
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(count(q("Moradores")), 0);
        EXPECT_EQ(w.modo(), frmMoradores::Incluindo);
        w.cmdcancelar->click();
    }
}

TEST_F(Moradores, AsTheMainWindowOpensPrintsAndClosesIt)
{
    mdiQuintavela::registerWindow(q("frmMoradores"), &Cadastro::abre<frmMoradores>);
    seed("Ana Paz", "010101", "1");
    const qint64 bia = seed("Bia Reis", "010102", "4");
    seed("Zé Reis", "010102", "1");
    gChave = q("010102");
    mdiQuintavela main;
    main.Habilita_Menus();
    open(main);
    main.action(q("mnuMoradores"))->trigger();
    auto *janela = qobject_cast<frmMoradores *>(main.openChild(q("frmMoradores")));
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->windowTitle(), q("Cadastro de Moradores"));
    EXPECT_EQ(janela->tdbMoradores->cell(janela->tdbMoradores->currentRow(), 4),
              QString::number(bia));

    // Idle: the print options at once.
    ui::ScriptedResponder boxes;
    {
        ui::ModalScript options({[](QDialog *d) {
            EXPECT_EQ(d->objectName(), q("frmMoradPa"));
            d->reject();
        }});
        janela->cmdImprimir->click();
        EXPECT_EQ(options.shownCount(), 1);
    }
    // Editing with a blank name: the save's errors, and no print options.
    janela->cmdNovo->click();
    janela->txtAp->setText(q("010101"));
    janela->cmbVinculo->setCurrentIndex(1);
    {
        QStringList rows;
        ui::ModalScript script({errorList(rows), [](QDialog *d) {
                                    ADD_FAILURE() << d->objectName().toStdString();
                                    d->reject();
                                }});
        janela->cmdImprimir->click();
        EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O Campo Nome é Obrigatório !")});
        EXPECT_EQ(script.shownCount(), 1);
    }

    // No closing while a resident is being entered; after cancel it closes.
    QMdiSubWindow *sub = main.mdiArea()->currentSubWindow();
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::AbandonoAntes});
    janela->cmdcancelar->click();
    janela->cmdSair->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.openChild(q("frmMoradores")), nullptr);
}

// Two stations on one resident: the second save does not put back what the
// first one changed; picking a resident shows it as stored, not as the list
// read it earlier.
TEST_F(Moradores, TwoStationsEditingTheSameResident)
{
    const qint64 ana = seed("Ana Paz", "010101", "1");
    load();
    frmMoradores b;
    ASSERT_TRUE(b.carrega());
    ui::ScriptedResponder boxes;
    pick(ana);
    b.Escolhe_Linha(0);
    ASSERT_EQ(b.moradorAtual(), ana);
    b.txtnome->setText(q("Ana Paz Souza"));
    ASSERT_TRUE(b.Gravar());

    w.cmbVinculo->setCurrentIndex(2); // "Inquilino(a)"
    EXPECT_FALSE(w.Gravar());
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::AlteradoPorOutraEstacao});
    EXPECT_EQ(row(ana)->text(q("nome")), q("Ana Paz Souza"));
    EXPECT_EQ(row(ana)->text(q("vinculo")), q("1"));
    EXPECT_EQ(w.modo(), frmMoradores::Mostrando);
    EXPECT_EQ(w.txtnome->text(), q("Ana Paz Souza"));
    EXPECT_EQ(listRow(ana).value(1), q("Ana Paz Souza"));
    // Changed again from what is stored: written.
    w.cmbVinculo->setCurrentIndex(2);
    EXPECT_TRUE(w.Gravar());
    EXPECT_EQ(row(ana)->text(q("nome")), q("Ana Paz Souza"));
    EXPECT_EQ(row(ana)->text(q("vinculo")), q("2"));

    // The other station's list is older than the row: the pick shows the row.
    b.Cancelar();
    b.Escolhe_Linha(0);
    EXPECT_EQ(b.cmbVinculo->currentText(), q("Inquilino(a)"));
    EXPECT_EQ(boxes.shown().size(), 1);
}
