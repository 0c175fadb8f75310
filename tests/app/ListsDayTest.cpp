// The lists of a condominium through the main window: the unit list, the
// owners' address labels and a listing model from the listing builder, one
// of its ranges first left half empty.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "lists/Listagens.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

using ui::Answer;

namespace {

using daykit::alt;
using daykit::control;
using daykit::pageTexts;
using daykit::q;
using daykit::settle;
using daykit::type;

// Picks the combo entry whose text matches exactly and gives the combo focus first. A missing
// entry fails the test and names both the combo and the entry, while a combo that control does not
// find is passed over without a failure.
void choose(QWidget *window, const char *name, const char *entry)
{
    if (auto *c = control<QComboBox>(window, name)) {
        const int i = c->findText(q(entry));
        ASSERT_GE(i, 0) << name << ": " << entry;
        c->setFocus();
        c->setCurrentIndex(i);
    }
}

// The fixture hands Day the names of the report files that the unit list, the address labels and
// the five listing models print with.
struct ListsDay : daykit::Day
{
    ListsDay()
        : Day({"RAptos.rpt", "EtiqNor.rpt", "lrMod01.rpt", "lrMod02.rpt", "lrMod03.rpt",
               "lrMod04.rpt", "lrMod05.rpt"})
    {}
};

} // namespace

TEST_F(ListsDay, UserPrintsTheUnitListLabelsAndAListingModel)
{
    // Everything is stored before the main window starts, so the login and the lists already find
    // the client, the user and the units.
    gPath = folder.path();
    folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        // LUCIA works on company 7 with cfcon and cfalt set. Her password goes in through
        // Transforma_Senha, so the login below with "livro1" has to match it.
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfalt) "
                   "VALUES (3, 'LUCIA', ?, 'J', 7, 1, 1)"),
                 {Transforma_Senha(q("livro1"))});
        // The units are inserted out of code order, and their names differ in case and accent, so
        // each order checked below must come from the list itself and not from the insert order.
        db::Connection(Conexao_Condominio(7))
            .exec(q("INSERT INTO Aptos (codigo, codinterno, nome, enderecopro, numeropro, "
                    "cidadepro, ufpro, ceppro) VALUES "
                    "('030303', 'C-3', 'Zulmira Reis', 'Rua B', '10', 'Santos', 'SP', "
                    "'11000-000'), "
                    "('010101', 'A-1', 'Álvaro Lima', 'Rua A', '5', 'Lins', 'SP', '16400-000'), "
                    "('020202', 'B-2', 'alberto Cruz', 'Av. C', '1', 'Lins', 'SP', "
                    "'16400-000')"));
    }
    mdiQuintavela w;
    {
        // The script is scoped to this block, so it only answers the login dialog that startup
        // shows.
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", q("lucia"));
            type(d, "txtsenha", q("livro1"));
        }});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // ---- the unit list, by unit
    QWidget *lista = open(w, "mnuRAptos", "frmRAptos");
    ASSERT_TRUE(lista);
    control<QRadioButton>(lista, "optApto")->setChecked(true);
    alt(lista, Qt::Key_I);
    EXPECT_EQ(said(), QStringList());
    QStringList t = pageTexts();
    // By unit, the expected order is 010101, then 020202, then 030303, even though 030303 was
    // inserted first.
    EXPECT_LT(t.indexOf(q("010101")), t.indexOf(q("020202")));
    EXPECT_LT(t.indexOf(q("020202")), t.indexOf(q("030303")));
    EXPECT_TRUE(t.contains(q("Zulmira Reis")));
    // The report window is closed and events are settled before escape, so escape only has the
    // list window left to close.
    frmRelatorio::current()->close();
    settle();
    escape(w, lista, "frmRAptos");

    // ---- the owners' address labels, by name
    QWidget *etiquetas = open(w, "mnuEtiqNormal", "frmNormal");
    ASSERT_TRUE(etiquetas);
    control<QRadioButton>(etiquetas, "optPro")->setChecked(true);
    // optPro selects the owners' addresses and optNome orders them by name.
    control<QRadioButton>(etiquetas, "optNome")->setChecked(true);
    alt(etiquetas, Qt::Key_I);
    EXPECT_EQ(said(), QStringList());
    ASSERT_TRUE(frmRelatorio::current());
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Etiquetas Normal"));
    t = pageTexts();
    const qsizetype alberto = t.indexOf(q("alberto Cruz"));
    // On failure, all the page texts are dumped joined by '|', which shows what was printed
    // instead.
    ASSERT_GE(alberto, 0) << t.join(u'|').toStdString();
    // Lowercase "alberto" comes before "Álvaro": with case and accent not separating them, "al"
    // ties and 'b' sorts before 'v'.
    EXPECT_LT(alberto, t.indexOf(q("Álvaro Lima")));
    EXPECT_LT(t.indexOf(q("Álvaro Lima")), t.indexOf(q("Zulmira Reis")));
    frmRelatorio::current()->close();
    settle();
    escape(w, etiquetas, "frmNormal");

    // ---- the listing builder: model 1, owners from A to B
    QWidget *listagem = open(w, "mnuRelArq", "frmRelatArq");
    ASSERT_TRUE(listagem);
    auto *modelos = control<ui::SortableList>(listagem, "tdlModelo");
    ASSERT_TRUE(modelos);
    // Finds the row whose first column holds "1", which is model 1.
    const int linha = modelos->findRow(0, q("1"));
    ASSERT_GE(linha, 0);
    // Chosen from the keyboard: the row made current, then Enter.
    QTableView *v = modelos->view();
    v->setFocus();
    // Only the row is made current here. The Return key then picks it, as a keyboard user would.
    v->setCurrentIndex(v->model()->index(linha, 0));
    QTest::keyClick(v, Qt::Key_Return);
    settle();
    // Picking the model fills in its title and moves the focus to the title field.
    EXPECT_EQ(control<QLineEdit>(listagem, "txtTitu")->text(),
              q("Apartamentos: Código, Código Interno e Proprietário"));
    EXPECT_TRUE(control<QLineEdit>(listagem, "txtTitu")->hasFocus());
    // Only the "from" bound of the name range is filled, so the print must refuse with
    // FiltroIncompleto and open no report.
    choose(listagem, "cmbCampo0", "Nome");
    type(listagem, "txtDe0", q("A"));
    alt(listagem, Qt::Key_I);
    EXPECT_EQ(said(), QStringList{listagens::msg::FiltroIncompleto});
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    // With the range now A to B, both "alberto" and "Álvaro" fall inside it and "Zulmira" falls
    // outside.
    type(listagem, "txtAt0", q("B"));
    alt(listagem, Qt::Key_I);
    EXPECT_EQ(said(), QStringList());
    ASSERT_TRUE(frmRelatorio::current());
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Listagens Resumidas"));
    t = pageTexts();
    EXPECT_TRUE(t.contains(q("Álvaro Lima")));
    EXPECT_TRUE(t.contains(q("alberto Cruz")));
    EXPECT_FALSE(t.contains(q("Zulmira Reis")));
    frmRelatorio::current()->close();
    settle();
    escape(w, listagem, "frmRelatArq");
    // Over the whole day, no message box may have gone unexpected.
    EXPECT_EQ(boxes.unexpected(), 0);
}
