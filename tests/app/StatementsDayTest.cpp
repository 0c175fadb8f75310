// The month's statement through the main window: after the balance update
// of March the user writes the statement text file ("Geração de Textos")
// into a folder chosen in the window's folder list, and is asked before a
// second run replaces it.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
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
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

using ui::Answer;

namespace {

using daykit::alt;
using daykit::control;
using daykit::q;
using daykit::settle;
using daykit::type;

struct StatementsDay : daykit::Day
{
    // The fixture hands Day the names of the report files the plan, balance and statement windows
    // use.
    StatementsDay() : Day({"Plano.rpt", "Balancete.rpt", "Pct.rpt", "PctPr.rpt", "PctEspecial.rpt"})
    {}
};

} // namespace

TEST_F(StatementsDay, UserWritesTheMonthsStatementTextToAFolder)
{
    gPath = folder.path();
    folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfalt) "
                   "VALUES (3, 'LUCIA', ?, 'J', 7, 1, 1)"),
                 {Transforma_Senha(q("livro1"))});
        db::Connection base(Conexao_Condominio(7));
        // Movement year 2026 with the closed balance at February. The two March entries put
        // 1.500,00 of fees into the bank and take 320,00 out for water, leaving the bank at
        // 1.180,00.
        base.execRaw(
            q("UPDATE Parametros SET ano_mov = '2026-01-01', mes_movSaldfin = '2026-02-01';"
              "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) VALUES "
              "('01.', 'Receitas', 'R', 'O', 1), ('01.001', 'Taxa de condomínio', 'R', 'O', 0),"
              "('02.', 'Despesas', 'D', 'O', 1), ('02.001', 'Água', 'D', 'O', 0),"
              "('03.', 'Bancos', 'C', 'C', 1), ('03.001', 'Banco Itaú', 'C', 'C', 0);"
              "INSERT INTO Mov26 (datalan, ctadeb, ctacre, nrdoc, histlan, vlrlan) VALUES "
              "('2026-03-05', '03.001', '01.001', '1', 'Taxas', 15000000),"
              "('2026-03-10', '02.001', '03.001', '2', 'Água', 3200000);"));
    }
    // The target folder must exist before the text window lists folders.
    ASSERT_TRUE(QDir(folder.path()).mkdir(q("textos")));
    mdiQuintavela w;
    {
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

    // ---- March's balances, as the accountant leaves them
    QWidget *atualiza = open(w, "mnuAtualizaS", "frmMov_Atualiza");
    ASSERT_TRUE(atualiza);
    // "032026" is March 2026. Alt+A runs the update, which must finish without a message.
    type(atualiza, "tdbAnomesfim", q("032026"));
    alt(atualiza, Qt::Key_A);
    EXPECT_EQ(said(), QStringList());
    escape(w, atualiza, "frmMov_Atualiza");

    // ---- the statement text of March, into the folder "textos"
    QWidget *texto = open(w, "mnuGtexto", "frmCriaTxt");
    ASSERT_TRUE(texto);
    type(texto, "tdbMesano", q("032026"));
    auto *modelo = control<QComboBox>(texto, "cmbModelo");
    ASSERT_TRUE(modelo);
    modelo->setFocus();
    // The model is picked as the entry whose text starts with "1 - ".
    modelo->setCurrentIndex(modelo->findText(q("1 - "), Qt::MatchStartsWith));
    auto *pastas = control<QListWidget>(texto, "dirPastatxt");
    ASSERT_TRUE(pastas);
    // Exactly one folder item may end with "textos", so the choice cannot be ambiguous.
    const QList<QListWidgetItem *> achados = pastas->findItems(q("textos"), Qt::MatchEndsWith);
    ASSERT_EQ(achados.size(), 1);
    pastas->setFocus();
    pastas->setCurrentItem(achados.first());
    // Return on the chosen item makes it the path that lblCaminhotxt shows. The path is compared
    // as QDir.
    QTest::keyClick(pastas, Qt::Key_Return);
    settle();
    const QString pasta = folder.path() + q("textos");
    EXPECT_EQ(QDir(control<QLabel>(texto, "lblCaminhotxt")->text()), QDir(pasta));
    type(texto, "txtLinAdic0", q("Assembleia dia 10/04 as 20h."));
    type(texto, "txtNometxt", q("Marco"));
    alt(texto, Qt::Key_G);
    EXPECT_EQ(said(), QStringList());
    // The name "Marco" is written as Marco.TXT in the chosen folder.
    QFile arquivo(pasta + q("/Marco.TXT"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bruto = arquivo.readAll();
    arquivo.close();
    // Lines end in CRLF, and the bytes are read back as Latin-1.
    EXPECT_TRUE(bruto.endsWith("\r\n"));
    const QStringList linhas = QString::fromLatin1(bruto).split(q("\r\n"));
    // Returns the first line that starts with the given prefix, or an empty string when none does.
    const auto linha = [&linhas](const char *inicio) {
        for (const QString &l : linhas)
            if (l.startsWith(q(inicio)))
                return l;
        return QString();
    };
    // The second line, index 1, carries the month's title.
    EXPECT_EQ(linhas.value(1), q("DEMONSTRATIVO MENSAL REFERENTE Março/2026"));
    EXPECT_TRUE(linha("Taxa de condomínio").endsWith(q(" 1.500,00")))
        << linha("Taxa").toStdString();
    EXPECT_TRUE(linha("Água").endsWith(q(" 320,00"))) << linha("Água").toStdString();
    // The bank line shows 1.500,00 − 320,00 = 1.180,00.
    EXPECT_TRUE(linha("Banco Itaú").endsWith(q(" 1.180,00"))) << linha("Banco").toStdString();
    EXPECT_TRUE(linhas.contains(q("Assembleia dia 10/04 as 20h.")));

    // A second run under the same name asks first; No keeps the file as it was.
    boxes.push(Answer::No);
    alt(texto, Qt::Key_G);
    EXPECT_EQ(said(), QStringList{q("Já existe um arquivo com este nome no local indicado, "
                                    "sobregrava ?")});
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), bruto);
    escape(w, texto, "frmCriaTxt");
    // The update leaves RBalRec's base month at March 2026.
    EXPECT_EQ(
        db::Connection(Conexao_Condominio(7)).scalar(q("SELECT mesbase FROM RBalRec")).toString(),
        q("2026-03-01"));
    EXPECT_EQ(boxes.unexpected(), 0);
}
