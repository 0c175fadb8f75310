// The parts of the register cycle the first registers do not use: the
// search, the buttons of a register that prints its record, the other
// closing wording, a numeric key, and a window that cannot load.

#include "shell/Cadastro.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using ui::Answer;

namespace {
// Accented literals such as "Inválido" are UTF-8 in the source, so every text in these tests goes
// through fromUtf8.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A register of companies keyed by their number, with a search button.
class frmTeste : public Cadastro
{
public:
    // The test on printing registers expects this option set's closing message, which ends in
    // "...", and an Imprimir button that is enabled only for a stored record.
    frmTeste()
        : Cadastro({.titulo = q("Cadastro de Teste"),
                    .abandono = Abandono::Reticencias,
                    .impressao = Impressao::Registro})
    {
        auto *l = new QVBoxLayout(this);
        txtCodigo = new QLineEdit(this);
        txtnome = new QLineEdit(this);
        l->addWidget(txtCodigo);
        l->addWidget(txtnome);
        // Same order as the buttons() helper, so its lists of enabled flags read button by button.
        for (Botao b : {Botao::Pesquisar, Botao::GravaR, Botao::Cancelar, Botao::Apagar,
                        Botao::Imprimir, Botao::Sair})
            l->addWidget(criaBotao(b));
        kit()->setDigitsOnly(txtCodigo);
        // The record is looked up when the key field is left; afterwards focus goes to the name
        // field, as the search test checks.
        defineChave(txtCodigo);
        definePrimeiroCampo(txtnome);
    }
    QLineEdit *txtCodigo;
    QLineEdit *txtnome;

protected:
    QString tabela() const override { return q("PJuridica"); }
    QString colunaChave() const override { return q("codigo"); }
    // The key reaches the query as an integer, for example "12" becomes 12.
    QVariant parametroChave(const QString &chave) const override { return chave.toLongLong(); }
    QString tituloPesquisa() const override { return q("Empresas"); }
    void mostraRegistro(const db::Row &r) override { txtnome->setText(r.text(q("nome"))); }
    void valida(const QString &) override
    {
        // A blank or all-space name is refused, so the first save in the transaction test stops
        // here and no question is asked.
        if (txtnome->text().trimmed().isEmpty())
            gErros.fatal(q("O Campo Nome é Obrigatório !"));
    }
    // Both writes use the connection the caller passes in, the one carrying the write.
    void insere(db::Connection &c, const QString &chave) override
    {
        c.exec(q("INSERT INTO PJuridica (codigo, nome) VALUES (?, ?)"),
               {chave.toLongLong(), txtnome->text()});
    }
    void atualiza(db::Connection &c, const QString &chave) override
    {
        c.exec(q("UPDATE PJuridica SET nome = ? WHERE codigo = ?"),
               {txtnome->text(), chave.toLongLong()});
    }
};

// The same register, asking before it writes and noting what it finds around
// the write.
class frmConfirma : public frmTeste
{
public:
    bool outraGravou = false;
    QStringList depois; // "key|new|mode" per run of depoisDeGravar

protected:
    bool antesDeGravar(const QString &) override
    {
        // With a write transaction of ours open, another window would wait
        // here and then fail.
        db::Connection outra(gConexao);
        // A second connection changes row 5 without changing its value; exec returning 1 shows the
        // statement completed and was not blocked, which is how the test proves this step runs
        // outside the write's transaction.
        outraGravou = outra.exec(q("UPDATE PJuridica SET nome = nome WHERE codigo = 5")) == 1;
        return ui::msgYesNo(q("Confirma ?"));
    }
    void depoisDeGravar(const QString &chave, bool eraNovo) override
    {
        // A new record saved from key 40 gives "40|1|1", the value the transaction test expects.
        depois << QStringLiteral("%1|%2|%3").arg(chave).arg(eraNovo).arg(modo());
    }
};

// The same register checking, as the simplest registers do, that a new code is
// free, and asking before it writes.
class frmCodigoLivre : public frmTeste
{
protected:
    void valida(const QString &chave) override
    {
        // Passes the typed code, the key and the name to the shared check used by the simplest
        // registers.
        validaCodigoDescricao(txtCodigo->text(), chave, txtnome->text());
    }
    bool antesDeGravar(const QString &) override { return ui::msgYesNo(q("Confirma ?")); }
};

// The same register with two checked fields: the state on the first page of
// a tab control (refused with a message) and a postal code on the second
// (refused quietly).
class frmChecado : public frmTeste
{
public:
    frmChecado()
    {
        // Page "Um" holds the state and page "Dois" the postal code, so a refusal on the second
        // page can be shown to bring it forward.
        auto *abas = new QTabWidget(this);
        auto *p1 = new QWidget;
        auto *p2 = new QWidget;
        abas->addTab(p1, q("Um"));
        abas->addTab(p2, q("Dois"));
        txtUf = new QLineEdit(p1);
        txtCep = new QLineEdit(p2);
        (new QVBoxLayout(p1))->addWidget(txtUf);
        (new QVBoxLayout(p2))->addWidget(txtCep);
        // This is the vertical layout created in frmTeste's constructor.
        layout()->addWidget(abas);
        // The tab order runs name, state, postal code, so Tab from the name reaches the checked
        // fields in turn.
        setTabOrder(txtnome, txtUf);
        setTabOrder(txtUf, txtCep);
        this->abas = abas;
        kit()->onLeave(txtUf, [this] {
            // Only "xx" is refused for the state, with a message; any other text passes.
            if (txtUf->text() != q("xx"))
                return true;
            ui::msgBox(q("Sigla do Estado Inválido"));
            return false;
        });
        // Only "1234" is refused for the postal code, and no message is shown.
        kit()->onLeave(txtCep, [this] { return txtCep->text() != q("1234"); });
    }
    QTabWidget *abas;
    QLineEdit *txtUf;
    QLineEdit *txtCep;
};

class CadastroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        // Every test works in condominium 3, seeded with company 5, type '0', and company 12, type
        // '1'.
        gConexao = folder.makeCondominium(3);
        db::Connection c(gConexao);
        c.exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (5, 'Imobiliária Sol', '0'), "
                 "(12, 'Financeira Lua', '1')"));
    }
    void open(frmTeste &w)
    {
        // The window must load, then be shown and active, before keys, focus and Alt shortcuts
        // reach it.
        ASSERT_TRUE(w.carrega());
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static QList<bool> buttons(const frmTeste &w)
    {
        QList<bool> on;
        // Returns the enabled flags in the order Pesquisar, GravaR, Cancelar, Apagar, Imprimir,
        // Sair.
        for (auto b :
             {Cadastro::Botao::Pesquisar, Cadastro::Botao::GravaR, Cadastro::Botao::Cancelar,
              Cadastro::Botao::Apagar, Cadastro::Botao::Imprimir, Cadastro::Botao::Sair})
            on << w.botao(b)->isEnabled();
        return on;
    }
    qvtest::ProgramFolder folder;
};
} // namespace

TEST_F(CadastroTest, SearchPutsTheChosenCodeInTheKeyAndLooksItUp)
{
    frmTeste w;
    open(w);
    ui::ScriptedResponder boxes;
    QString caption;
    // Scripts two searches in turn: the first is rejected, and the second records its caption,
    // selects the row whose first column is "12" and presses OK.
    ui::ModalScript search({
        [](QDialog *d) { d->reject(); },
        [&caption](QDialog *d) {
            caption = d->findChild<QWidget *>(q("tdbPesqCaption"))->property("text").toString();
            auto *list = d->findChild<ui::SortableList *>(q("tdbPesq"));
            list->setCurrentRow(list->findRow(0, q("12")));
            d->findChild<QPushButton *>(q("cmdOk"))->click();
        },
    });
    QPushButton *cmdPesquisar = w.botao(Cadastro::Botao::Pesquisar);

    cmdPesquisar->click(); // cancelled: nothing changes, the key has the focus
    EXPECT_FALSE(gCancela);
    EXPECT_TRUE(w.txtCodigo->hasFocus());
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);

    cmdPesquisar->click();
    EXPECT_EQ(caption, q("Empresas"));
    EXPECT_EQ(w.txtCodigo->text(), q("12"));
    // The lookup runs once the click is over, as the queued Tab leaves the key.
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    // The lookup finds 12 and shows its name, and focus moves to the first field.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.modo() == Cadastro::Registro; }));
    EXPECT_EQ(w.txtnome->text(), q("Financeira Lua"));
    EXPECT_EQ(w.focusWidget(), w.txtnome);
    // Both scripted searches ran, and no message box opened on the way.
    EXPECT_EQ(search.shownCount(), 2);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CadastroTest, ButtonsOfARegisterThatPrintsItsRecord)
{
    frmTeste w;
    open(w);
    ui::ScriptedResponder boxes({Answer::Yes});
    // With no record, only Pesquisar and Sair are enabled.
    EXPECT_EQ(buttons(w), (QList<bool>{true, false, false, false, false, true}));
    w.txtCodigo->setFocus();
    QTest::keyClicks(w.txtCodigo, q("5"));
    QTest::keyClick(w.txtCodigo, Qt::Key_Return);
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.txtnome->text(), q("Imobiliária Sol"));
    // With a stored record, the flags flip: everything except Pesquisar and Sair.
    EXPECT_EQ(buttons(w), (QList<bool>{false, true, true, true, true, false}));
    // Closing is refused while a record is open, with the wording that ends in "...".
    EXPECT_FALSE(w.close());
    EXPECT_EQ(boxes.texts(), QStringList{q("Você não pode abandonar uma operação em andamento, "
                                           "grave ou cancele antes...")});
    w.Cancelar();
    w.txtCodigo->setFocus();
    QTest::keyClicks(w.txtCodigo, q("40"));
    QTest::keyClick(w.txtCodigo, Qt::Key_Return);
    // Code 40 does not exist, so the scripted Yes answers the not-registered question and a new
    // record starts.
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    // A new record can be saved or cancelled, but not deleted or printed.
    EXPECT_EQ(buttons(w), (QList<bool>{false, true, true, false, false, false}));
    // The apostrophe checks that the name is written as a bound value and stored exactly as typed.
    w.txtnome->setText(q("Terceirizada O'Hara"));
    w.botao(Cadastro::Botao::GravaR)->click();
    db::Connection c(gConexao);
    EXPECT_EQ(c.scalar(q("SELECT nome FROM PJuridica WHERE codigo = 40")).toString(),
              q("Terceirizada O'Hara"));
}

TEST_F(CadastroTest, StepsAroundTheWriteRunOutsideItsTransaction)
{
    frmConfirma w;
    open(w);
    // The answers are taken in order: Yes to start the new record 40, No to the first Confirma and
    // Yes to the second.
    ui::ScriptedResponder boxes({Answer::Yes, Answer::No, Answer::Yes});
    w.txtCodigo->setFocus();
    QTest::keyClicks(w.txtCodigo, q("40"));
    QTest::keyClick(w.txtCodigo, Qt::Key_Return);
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    QPushButton *cmdGravaR = w.botao(Cadastro::Botao::GravaR);
    db::Connection c(gConexao);
    const auto gravado = [&c] {
        return c.first(q("SELECT nome FROM PJuridica WHERE codigo = 40"));
    };

    // Refused by the checks: no question.
    {
        // The refusal opens a modal error dialog, not a message box; the script closes it through
        // its OK button.
        ui::ModalScript erros(
            {[](QDialog *d) { d->findChild<QPushButton *>(q("cmdOk"))->click(); }});
        cmdGravaR->click();
        EXPECT_EQ(erros.shownCount(), 1);
    }
    // Only the not-registered question so far: a refused save never reaches the confirmation.
    EXPECT_EQ(boxes.shown().size(), 1);

    // No: nothing written, the record as typed, no after step.
    w.txtnome->setText(q("Terceirizada Sul"));
    cmdGravaR->click();
    // The second connection could write during the question, so no transaction of the window's was
    // open yet.
    EXPECT_TRUE(w.outraGravou);
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    // After No, the window is still on a new record with the text as typed.
    EXPECT_TRUE(w.novo());
    EXPECT_EQ(w.txtnome->text(), q("Terceirizada Sul"));
    EXPECT_FALSE(gravado());
    EXPECT_TRUE(w.depois.isEmpty());

    // Yes: written, then the after step with the window idle again.
    w.outraGravou = false;
    cmdGravaR->click();
    EXPECT_TRUE(w.outraGravou);
    ASSERT_TRUE(gravado());
    EXPECT_EQ(gravado()->text(q("nome")), q("Terceirizada Sul"));
    // The after step ran once, for key 40 as a new record.
    EXPECT_EQ(w.depois, QStringList{q("40|1|1")});
    EXPECT_EQ(boxes.texts(),
              (QStringList{msgCadastro::NaoCadastrado, q("Confirma ?"), q("Confirma ?")}));
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(CadastroTest, AWindowWhoseDatabaseIsMissingDoesNotOpen)
{
    // Points the session at a condominium file that was never created.
    gConexao = db::connectionString(folder.path(), q("Con099.mdb"), QString());
    ui::ScriptedResponder boxes;
    // abre returns null instead of a window, after a single box titled "Erro", and does not create
    // the file.
    EXPECT_EQ(Cadastro::abre<frmTeste>(), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, q("Erro"));
    EXPECT_FALSE(folder.exists(q("Con099.mdb")));
}

TEST(CadastroValores, ListCellsAndTypedNumbers)
{
    // A null value shows as empty, and doubles use a decimal comma with no thousands separator, so
    // 1234567.25 becomes "1234567,25" and 2.0 becomes "2".
    EXPECT_EQ(Cadastro::textoCelula(QVariant()), QString());
    EXPECT_EQ(Cadastro::textoCelula(1.5), q("1,5"));
    EXPECT_EQ(Cadastro::textoCelula(1234567.25), q("1234567,25"));
    EXPECT_EQ(Cadastro::textoCelula(2.0), q("2"));
    EXPECT_EQ(Cadastro::textoCelula(q("Ed. O'Neil")), q("Ed. O'Neil"));
    // Leading spaces are skipped and reading stops at the first non-digit: "01__" gives 1, "  12a"
    // gives 12, and all underscores give 0.
    EXPECT_EQ(Cadastro::valorNumerico(u"01__"), 1);
    EXPECT_EQ(Cadastro::valorNumerico(u"  12a"), 12);
    EXPECT_EQ(Cadastro::valorNumerico(u"____"), 0);
    // A 23-digit input is capped at 18 nines.
    EXPECT_EQ(Cadastro::valorNumerico(u"99999999999999999999999"), 999999999999999999);
}

TEST_F(CadastroTest, TheFieldChecksRunAgainWhenSaving)
{
    frmChecado w;
    open(w);
    db::Connection c(gConexao);
    const auto nome = [&c] {
        return c.scalar(q("SELECT nome FROM PJuridica WHERE codigo = 5")).toString();
    };
    w.txtCodigo->setFocus();
    QTest::keyClicks(w.txtCodigo, q("5"));
    QTest::keyClick(w.txtCodigo, Qt::Key_Return);
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    w.txtnome->setText(q("Outro Nome"));
    QPushButton *cmdGravaR = w.botao(Cadastro::Botao::GravaR);

    // The refused state still in its field: Alt+G leaves no field, a click
    // leaves it for the button; either way one message and nothing written.
    const std::function<void()> salvar[] = {
        [&] { ASSERT_TRUE(qvtest::altClick(&w, Qt::Key_G, cmdGravaR)); },
        [&] { QTest::mouseClick(cmdGravaR, Qt::LeftButton); },
    };
    for (const auto &salva : salvar) {
        ui::ScriptedResponder boxes;
        w.txtUf->setFocus();
        w.txtUf->setText(q("xx"));
        salva();
        // Lets queued focus and leave handling finish before checking.
        qvtest::runQueued();
        // Either way the state check runs once, shows its message once, keeps focus and writes
        // nothing.
        EXPECT_EQ(boxes.texts(), QStringList{q("Sigla do Estado Inválido")});
        EXPECT_EQ(nome(), q("Imobiliária Sol"));
        EXPECT_EQ(w.modo(), Cadastro::Registro);
        EXPECT_TRUE(w.txtUf->hasFocus());
    }

    // A quiet refusal on the page not shown: its page comes forward.
    {
        ui::ScriptedResponder boxes;
        w.txtUf->setText(q("SP"));
        w.txtCep->setText(q("1234"));
        w.txtnome->setFocus();
        // The postal code sits on the hidden second page when the save starts.
        ASSERT_EQ(w.abas->currentIndex(), 0);
        EXPECT_FALSE(w.Gravar());
        EXPECT_TRUE(boxes.shown().isEmpty());
        // The quiet refusal brings page 1 forward and puts focus in the postal code, with no
        // message.
        EXPECT_EQ(w.abas->currentIndex(), 1);
        EXPECT_TRUE(w.txtCep->hasFocus());
        EXPECT_EQ(nome(), q("Imobiliária Sol"));
    }

    ui::ScriptedResponder boxes;
    // "12345" passes the postal-code check, so the next save writes the new name.
    w.txtCep->setText(q("12345"));
    EXPECT_TRUE(w.Gravar());
    EXPECT_EQ(nome(), q("Outro Nome"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CadastroTest, AnotherStationsChangeIsNotOverwritten)
{
    // Two stations: two windows, each on its own connection to the one file.
    frmTeste a;
    frmTeste b;
    open(a);
    open(b);
    const auto mostra = [](frmTeste &w, const char *codigo) {
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.txtCodigo->setFocus();
        QTest::keyClicks(w.txtCodigo, q(codigo));
        QTest::keyClick(w.txtCodigo, Qt::Key_Return);
        ASSERT_EQ(w.modo(), Cadastro::Registro);
    };
    db::Connection c(gConexao);
    const auto nome = [&c](int codigo) {
        return c.scalar(q("SELECT nome FROM PJuridica WHERE codigo = ?"), {codigo}).toString();
    };
    ui::ScriptedResponder boxes;

    // Both windows load company 5 with the same stored values.
    mostra(a, "5");
    mostra(b, "5");
    b.txtnome->setText(q("Imobiliária Sol Nascente"));
    ASSERT_TRUE(b.Gravar());
    a.txtnome->setText(q("Imobiliária do Sol"));
    // a still holds the values read before b saved, so its save is refused instead of overwriting
    // b's name.
    EXPECT_FALSE(a.Gravar());
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::AlteradoPorOutraEstacao});
    EXPECT_EQ(nome(5), q("Imobiliária Sol Nascente"));
    // The stored values on screen, ready to be changed again.
    EXPECT_EQ(a.modo(), Cadastro::Registro);
    // After the refusal, a shows the name b stored.
    EXPECT_EQ(a.txtnome->text(), q("Imobiliária Sol Nascente"));
    a.txtnome->setText(q("Imobiliária do Sol"));
    EXPECT_TRUE(a.Gravar());
    EXPECT_EQ(nome(5), q("Imobiliária do Sol"));

    // A record deleted by the other station is not written back either.
    mostra(a, "12");
    mostra(b, "12");
    // Queues the Yes that answers b's delete question.
    boxes.push(Answer::Yes);
    b.botao(Cadastro::Botao::Apagar)->click();
    ASSERT_TRUE(c.first(q("SELECT 1 FROM PJuridica WHERE codigo = 12")) == std::nullopt);
    a.txtnome->setText(q("Financeira Lua Nova"));
    // a's save neither updates nor recreates the row b deleted, and a stays on its record.
    EXPECT_FALSE(a.Gravar());
    EXPECT_EQ(boxes.texts().last(), msgCadastro::NaoMaisCadastrado);
    EXPECT_FALSE(c.first(q("SELECT 1 FROM PJuridica WHERE codigo = 12")));
    EXPECT_EQ(a.modo(), Cadastro::Registro);
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(CadastroTest, ADeletionActsOnTheRecordAsStoredOnceTheQuestionIsAnswered)
{
    const struct
    {
        // Each case is one change another station makes while the delete question is open, and
        // what the window must then say and show.
        const char *meanwhile; // what another station does while the question is up
        QString told;          // empty: nothing but the question
        bool gone;
        const char *shown; // the name on screen afterwards
    } cases[] = {
        {nullptr, {}, true, ""},
        {"UPDATE PJuridica SET nome = 'Imobiliária Sol Poente' WHERE codigo = 5",
         msgCadastro::AlteradoAntesDeExcluir, false, "Imobiliária Sol Poente"},
        {"UPDATE PJuridica SET tipo = '2' WHERE codigo = 5", msgCadastro::AlteradoAntesDeExcluir,
         false, "Imobiliária Sol"},
        {"DELETE FROM PJuridica WHERE codigo = 5", msgCadastro::ExcluidoPorOutraEstacao, true, ""},
    };
    db::Connection outra(gConexao);
    for (const auto &c : cases) {
        // Restores company 5 to its seeded values so each case starts from the same row.
        outra.exec(q("DELETE FROM PJuridica WHERE codigo = 5"));
        outra.exec(q("INSERT INTO PJuridica (codigo, nome, tipo) "
                     "VALUES (5, 'Imobiliária Sol', '0')"));
        frmTeste w;
        open(w);
        w.txtCodigo->setFocus();
        QTest::keyClicks(w.txtCodigo, q("5"));
        QTest::keyClick(w.txtCodigo, Qt::Key_Return);
        ASSERT_EQ(w.modo(), Cadastro::Registro);
        ui::ScriptedResponder boxes({Answer::Yes});
        // Runs the case's statement while the delete question is on screen, after the record was
        // read and before the answer.
        boxes.whileShown([&](const ui::ShownBox &b) {
            if (b.text == msgCadastro::Excluir && c.meanwhile)
                outra.exec(q(c.meanwhile));
        });
        w.botao(Cadastro::Botao::Apagar)->click();
        // Expected boxes: the question, plus the case's second message when it has one.
        QStringList esperado{msgCadastro::Excluir};
        if (!c.told.isEmpty())
            esperado << c.told;
        EXPECT_EQ(boxes.texts(), esperado) << c.meanwhile;
        // The third case changes only tipo, a column not shown on screen, yet the delete is still
        // refused and the name stays "Imobiliária Sol".
        EXPECT_EQ(outra.first(q("SELECT 1 FROM PJuridica WHERE codigo = 5")).has_value(), !c.gone)
            << c.meanwhile;
        // A changed record stays on screen as stored, ready to be deleted again.
        EXPECT_EQ(w.modo(), c.gone ? Cadastro::Ocioso : Cadastro::Registro) << c.meanwhile;
        EXPECT_EQ(w.txtnome->text(), q(c.shown)) << c.meanwhile;
        EXPECT_EQ(boxes.unexpected(), 0);
    }
}

TEST_F(CadastroTest, ANewKeyTakenWhileTheQuestionIsUpIsNotWrittenTwice)
{
    frmCodigoLivre w;
    open(w);
    w.txtCodigo->setFocus();
    // The two Yes answers go to the not-registered question for 40 and to the Confirma before the
    // write.
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    QTest::keyClicks(w.txtCodigo, q("40"));
    QTest::keyClick(w.txtCodigo, Qt::Key_Return);
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    w.txtnome->setText(q("Construtora Norte"));
    db::Connection outra(gConexao);
    // While Confirma is up, another connection takes key 40 first.
    boxes.whileShown([&](const ui::ShownBox &b) {
        if (b.text == q("Confirma ?"))
            outra.exec(q("INSERT INTO PJuridica (codigo, nome) VALUES (40, 'Construtora Sul')"));
    });
    // The save is refused with a message instead of writing a second row with key 40.
    EXPECT_FALSE(w.Gravar());
    EXPECT_EQ(boxes.texts().last(), msgCadastro::CadastradoPorOutraEstacao);
    // The only row with key 40 is the other station's "Construtora Sul".
    EXPECT_EQ(outra.scalar(q("SELECT count(*) FROM PJuridica WHERE codigo = 40")).toInt(), 1);
    EXPECT_EQ(outra.scalar(q("SELECT nome FROM PJuridica WHERE codigo = 40")).toString(),
              q("Construtora Sul"));
    // The typed record stays for a new number.
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(w.txtnome->text(), q("Construtora Norte"));
}

TEST_F(CadastroTest, CancelAndExitLeaveARefusedFieldUnchecked)
{
    frmTeste w;
    open(w);
    ui::ScriptedResponder boxes;
    const QString invalido = q("Nome Inválido !");
    // Adds a leave check to the name field for this test: "x" is refused with an exclamation box.
    w.kit()->onLeave(w.txtnome, [&] {
        if (w.txtnome->text() != q("x"))
            return true;
        ui::msgBox(invalido, ui::Buttons::Ok, ui::Icon::Exclamation);
        return false;
    });
    // Loads code 5, moves focus to the name field and puts the refused value in it, ready for the
    // next step.
    const auto ate = [&](const QString &codigo) {
        w.txtCodigo->setFocus();
        QTest::keyClicks(w.txtCodigo, codigo);
        QTest::keyClick(w.txtCodigo, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(w.focusWidget(), w.txtnome);
        w.txtnome->setText(q("x"));
    };

    ate(q("5"));
    QTest::keyClick(w.txtnome, Qt::Key_Tab); // towards "Gravar": checked, refused
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtnome->hasFocus(); }));
    EXPECT_EQ(boxes.texts(), QStringList{invalido});
    boxes.clear();

    QPushButton *cancelar = w.botao(Cadastro::Botao::Cancelar);
    // Leaving the refused name field for Cancelar skips its check: no box, the window returns to
    // idle and focus goes back to the key.
    QTest::mouseClick(cancelar, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_TRUE(w.txtCodigo->hasFocus());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Leaving the key for "Sair" looks nothing up: the window just closes.
    w.txtCodigo->setFocus();
    QTest::keyClicks(w.txtCodigo, q("99"));
    // Typed key 99 is left for Sair without a lookup, so no not-registered question appears.
    QTest::mouseClick(w.botao(Cadastro::Botao::Sair), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CadastroTest, AltKeysOfTheActiveRegisterComeBeforeTheMenuBar)
{
    // Registers the window under this name so showChild can create it inside the main window.
    mdiQuintavela::registerWindow(q("frmTeste"), &Cadastro::abre<frmTeste>);
    mdiQuintavela main;
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // The three menus whose Alt letters the test expects to open: C, R and I.
    QMenu *cartas = main.menu(q("mnuCartas"));
    QMenu *recibos = main.menu(q("mnuRecibos"));
    QMenu *integra = main.menu(q("mnuIntegra"));

    // No child window: Alt+C opens "&Cartas".
    QTest::keyClick(&main, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cartas->isVisible(); }));
    cartas->close();
    QApplication::processEvents();

    // The window was registered as frmTeste, so the cast matches the window showChild returns.
    auto *w = static_cast<frmTeste *>(main.showChild(q("frmTeste")));
    ASSERT_TRUE(w);
    ui::ScriptedResponder boxes;
    QApplication::setActiveWindow(&main);
    w->txtCodigo->setFocus();
    ASSERT_TRUE(w->txtCodigo->hasFocus());
    QTest::keyClicks(w->txtCodigo, q("5"));
    QTest::keyClick(w->txtCodigo, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    ASSERT_TRUE(w->txtnome->hasFocus());
    // Appends to the loaded name so the record has been edited before Alt+C.
    QTest::keyClicks(w->txtnome, q(" alterado"));

    // Alt+C presses "&Cancelar" at the first press; no menu opens.
    QTest::keyClick(w->txtnome, Qt::Key_C, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_FALSE(cartas->isVisible());
    EXPECT_TRUE(w->txtCodigo->hasFocus());
    // "&Imprimir" shown disabled gives Alt+I up to "&Integrações", and the
    // digit-only key field takes no letter from it.
    QTest::keyClick(w->txtCodigo, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return integra->isVisible(); }));
    integra->close();
    QApplication::processEvents();
    // (Offscreen, nothing gives the main window back its activation.)
    QApplication::setActiveWindow(&main);
    EXPECT_TRUE(w->txtCodigo->hasFocus());
    EXPECT_TRUE(w->txtCodigo->text().isEmpty());
    // A letter no control of the window has goes to the menu bar.
    QTest::keyClick(w->txtCodigo, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recibos->isVisible(); }));
    recibos->close();
    EXPECT_TRUE(boxes.shown().isEmpty());
}
