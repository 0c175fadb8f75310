/*
 * Tests the report helpers, the file chooser dialog and the about box, all through process-wide
 * state that each test sets and then restores. Reinicia_Variaveis resets the globals such as
 * gPath, gPathDados, gArquivoTexto and gImpressora, and tests that change the installation
 * settings or report folders put the old values back before they end. The chooser fixture builds a
 * throwaway program folder and replaces the static drive-list hook before each dialog is built.
 * ui::ScriptedResponder records every message box shown while it lives, so each test creates one
 * before the action whose boxes it checks.
 */
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"
#include "shell/frmGAbre_Arq.h"
#include "shell/frmSobre.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Creates an empty file at the path; a failed open fails the test but only returns from this
// helper.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A program folder with a text file, another file and a sub-folder.
struct ChooserFixture : ::testing::Test
{
    // Starts without files, so the chooser's lists hold only what SetUp creates.
    qvtest::ProgramFolder folder{qvtest::ProgramFolder::Empty};

    void SetUp() override
    {
        // The reset comes first because it would otherwise overwrite the gPath set on the next
        // line.
        Reinicia_Variaveis();
        gPath = folder.path();
        touch(folder.file(QStringLiteral("avisos.txt")));
        touch(folder.file(QStringLiteral("dados.csv")));
        QDir(folder.path()).mkdir(QStringLiteral("textos"));
        touch(folder.file(QStringLiteral("textos/carta.txt")));
        // Fixes the drive list at one root so the drive combo's contents and index 0 are known;
        // TearDown clears the hook so later tests see the default.
        frmGAbre_Arq::unidades = [] { return QStringList{QStringLiteral("/")}; };
    }
    void TearDown() override { frmGAbre_Arq::unidades = nullptr; }

    // cleanPath drops a trailing separator, which gives the form pasta() reports while txtArquivo
    // still shows gPath as given.
    QString programFolder() const { return QDir::cleanPath(folder.path()); }
};
} // namespace

TEST(ReportHelpers, UsualFormulasAndPrinterKind)
{
    Reinicia_Variaveis();
    // These globals feed the standard formulas that Formulas_Padrao writes into the report.
    gEmpat = 7;
    gNomeEmpat = QStringLiteral("Solar das Flores");
    gNomeCliente = QStringLiteral("Adm Silva");
    Instalacao settings = instalacaoAtual();
    const Instalacao before = settings;
    settings.pastaImpressao = QStringLiteral("/tmp/impressos");
    // Installing a print folder before Abre_Relatorio is what makes the report's direct-print
    // folder follow the setting, as the check below shows.
    defineInstalacao(settings);

    report::Report r = Abre_Relatorio(QStringLiteral("RTpAp.rpt"));
    Formulas_Padrao(r);
    EXPECT_EQ(r.formula(QStringLiteral("uEmpat")), QStringLiteral("7"));
    EXPECT_EQ(r.formula(QStringLiteral("uNempat")), QStringLiteral("Solar das Flores"));
    // The client name comes back padded with spaces to 40 characters, not trimmed.
    EXPECT_EQ(r.formula(QStringLiteral("gClient")), QStringLiteral("Adm Silva").leftJustified(40));
    EXPECT_EQ(report::directPrintFolder(), QStringLiteral("/tmp/impressos"));
    // The settings and the direct-print folder are process-wide, so both are restored here to keep
    // later tests independent.
    defineInstalacao(before);
    report::setDirectPrintFolder(QString());

    // "Salvar como PDF" opens in the data folder, the program folder without
    // one: where the office's other stations see the file.
    gPath = QStringLiteral("/opt/quintavela/");
    gPathDados = QStringLiteral("/srv/quintavela/");
    Abre_Relatorio(QStringLiteral("RTpAp.rpt"));
    EXPECT_EQ(report::pdfFolder(), gPathDados);
    gPathDados.clear();
    Abre_Relatorio(QStringLiteral("RTpAp.rpt"));
    EXPECT_EQ(report::pdfFolder(), gPath);
    // The PDF folder is also process-wide and is cleared before the printer cases run.
    report::setPdfFolder(QString());
    Reinicia_Variaveis();

    // Only an exact uppercase "M" chooses the first template; "J", "L", "S", the empty text and a
    // lowercase "m" all fall to the second.
    const QList<QPair<QString, QString>> kinds{{"M", "ReciboM.rpt"}, {"J", "ReciboL.rpt"},
                                               {"L", "ReciboL.rpt"}, {"S", "ReciboL.rpt"},
                                               {"", "ReciboL.rpt"},  {"m", "ReciboL.rpt"}};
    for (const auto &[kind, expected] : kinds) {
        gImpressora = kind;
        EXPECT_EQ(Modelo_Impressora(QStringLiteral("ReciboM.rpt"), QStringLiteral("ReciboL.rpt")),
                  expected)
            << kind.toStdString();
    }
}

TEST_F(ChooserFixture, OpensOnTheProgramFolderAndJoinsTheClickedFile)
{
    // With no prior file the dialog shows gPath; the filter test shows that a prior file's path is
    // shown instead.
    gArquivoTexto.clear();
    frmGAbre_Arq dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Selecionar Arquivo"));
    EXPECT_EQ(dlg.txtArquivo->text(), gPath);
    EXPECT_EQ(dlg.pasta(), programFolder());
    // The default type lists only the text file, not the CSV file or the sub-folder.
    EXPECT_EQ(dlg.arquivos(), QStringList{QStringLiteral("avisos.txt")});

    // Folder change shows the folder; a click on a file joins them with one separator.
    dlg.mudaPasta(folder.file(QStringLiteral("textos")));
    EXPECT_EQ(dlg.txtArquivo->text(), programFolder() + QStringLiteral("/textos"));
    // The sub-folder holds a single file, so item 0 is the file the click picks.
    QTest::mouseClick(dlg.filArquivo->viewport(), Qt::LeftButton, {},
                      dlg.filArquivo->visualItemRect(dlg.filArquivo->item(0)).center());
    EXPECT_EQ(dlg.txtArquivo->text(), programFolder() + QStringLiteral("/textos/carta.txt"));

    // The responder is created before OK so that any refusal box would be caught; none is
    // expected.
    ui::ScriptedResponder responder;
    QTest::mouseClick(dlg.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(gArquivoTexto, programFolder() + QStringLiteral("/textos/carta.txt"));
}

TEST_F(ChooserFixture, FileTypeFiltersTheList)
{
    gArquivoTexto = QStringLiteral("/outro/lugar/texto.txt");
    frmGAbre_Arq dlg;
    EXPECT_EQ(dlg.txtArquivo->text(), QStringLiteral("/outro/lugar/texto.txt"));
    // Index 1 lists every file, index 0 only text files.
    dlg.cmbTipoArq->setCurrentIndex(1);
    EXPECT_EQ(dlg.arquivos(), QStringList({"avisos.txt", "dados.csv"}));
    dlg.cmbTipoArq->setCurrentIndex(0);
    EXPECT_EQ(dlg.arquivos(), QStringList{QStringLiteral("avisos.txt")});
    dlg.cmbTipoArq->setEditText(QStringLiteral("qualquer"));
    EXPECT_EQ(dlg.arquivos().size(), 2);
}

TEST_F(ChooserFixture, RefusedNameThenSairOrClose)
{
    struct Case
    {
        QString typed;
        bool useSair;
        QString after;
    };
    // Refused names: a folder with a trailing separator, a file that does not exist, and a folder
    // without one.
    const QList<Case> cases{
        {programFolder() + QStringLiteral("/"), true, QString()},
        {programFolder() + QStringLiteral("/nada.txt"), false, QStringLiteral("X")},
        {programFolder(), false, QStringLiteral("X")}, // a folder is not a file
    };
    for (const Case &c : cases) {
        gArquivoTexto = QStringLiteral("anterior.txt");
        ui::ScriptedResponder responder;
        frmGAbre_Arq dlg;
        // The dialog must be shown for the visibility checks to tell whether a refused OK kept it
        // open.
        dlg.show();
        dlg.txtArquivo->setText(c.typed);
        QTest::mouseClick(dlg.cmdOk, Qt::LeftButton);
        ASSERT_EQ(responder.shown().size(), 1);
        const ui::ShownBox &box = responder.shown().first();
        EXPECT_EQ(box.text, QStringLiteral("Você não selecionou um arquivo válido, verifique !"));
        EXPECT_EQ(box.title, QStringLiteral("Erro Fatal"));
        EXPECT_EQ(box.icon, ui::Icon::Critical);
        EXPECT_TRUE(dlg.isVisible());
        // A refused name leaves gArquivoTexto as "X"; Esc then clears it, while closing the window
        // keeps the "X".
        EXPECT_EQ(gArquivoTexto, QStringLiteral("X"));
        if (c.useSair)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(gArquivoTexto, c.after);
    }

    // Closed before any button: the caller's value stays.
    gArquivoTexto = QStringLiteral("anterior.txt");
    // No OK press here, so the value set before the dialog must survive.
    frmGAbre_Arq dlg;
    dlg.show();
    dlg.close();
    EXPECT_EQ(gArquivoTexto, QStringLiteral("anterior.txt"));
}

// A file deep in folders is chosen by its whole path; a typed wildcard
// filters the list and is never the chosen file.
// Where the office keeps its data apart, the chooser opens there, on the
// files the program wrote, never among the program's own.
TEST_F(ChooserFixture, OpensOnTheDataFolderWhereOneIsSet)
{
    qvtest::ProgramFolder data{qvtest::ProgramFolder::Empty};
    touch(data.file(QStringLiteral("extrato.txt")));
    gPathDados = data.path();
    // The destructor clears gPathDados on every exit from the test, so later chooser tests open on
    // the program folder again.
    struct Back
    {
        ~Back() { gPathDados.clear(); }
    } back;
    gArquivoTexto.clear();
    frmGAbre_Arq dlg;
    EXPECT_EQ(dlg.txtArquivo->text(), data.path());
    EXPECT_EQ(dlg.pasta(), QDir::cleanPath(data.path()));
    EXPECT_EQ(dlg.arquivos(), QStringList{QStringLiteral("extrato.txt")});
}

TEST_F(ChooserFixture, LongPathsAreTakenAndAWildcardOnlyFilters)
{
    QString deep = folder.file(QStringLiteral("textos"));
    // Appends 20-character folder names until the path is over 120 characters long, which takes
    // several levels.
    for (int i = 0; deep.size() <= 120; ++i)
        deep += QStringLiteral("/pasta_de_remessas_%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    // Spaces and brackets are kept in the name to show the typed path is taken literally, even
    // though brackets are pattern syntax.
    const QString file = deep + QStringLiteral("/retorno do banco [1].txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    gArquivoTexto = QStringLiteral("anterior.txt");
    ui::ScriptedResponder responder;
    {
        frmGAbre_Arq dlg;
        dlg.show();
        dlg.txtArquivo->setText(file);
        EXPECT_EQ(dlg.txtArquivo->text(), file);
        QTest::mouseClick(dlg.cmdOk, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(gArquivoTexto, file);
    }

    gArquivoTexto = QStringLiteral("anterior.txt");
    frmGAbre_Arq dlg;
    dlg.show();
    dlg.cmbTipoArq->setCurrentIndex(1); // every file
    // A name with a wildcard is not refused: the dialog stays open, keeps the previous choice and
    // uses the pattern only to filter the list.
    dlg.txtArquivo->setText(programFolder() + QStringLiteral("/*.csv"));
    QTest::mouseClick(dlg.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(gArquivoTexto, QStringLiteral("anterior.txt"));
    EXPECT_EQ(dlg.pasta(), programFolder());
    EXPECT_EQ(dlg.arquivos(), QStringList{QStringLiteral("dados.csv")});
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(ChooserFixture, UnreadableDriveIsToldAndNothingChanges)
{
    // The second entry is a path that does not exist, so choosing it must fail.
    frmGAbre_Arq::unidades = [] {
        return QStringList{QStringLiteral("/"), QStringLiteral("/qv-unidade-sem-disco")};
    };
    frmGAbre_Arq dlg;
    const QString before = dlg.txtArquivo->text();
    ui::ScriptedResponder responder;
    dlg.driDrive->setCurrentIndex(1);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.shown().first().text,
              QStringLiteral("Unidade Selecionada Não Possui Disquete"));
    EXPECT_EQ(responder.shown().first().title, QStringLiteral("Atenção"));
    EXPECT_EQ(responder.shown().first().icon, ui::Icon::Critical);
    // A failed drive change puts the combo back on the first entry and keeps the folder and the
    // typed text.
    EXPECT_EQ(dlg.driDrive->currentIndex(), 0);
    EXPECT_EQ(dlg.pasta(), programFolder());
    EXPECT_EQ(dlg.txtArquivo->text(), before);
}

TEST(AboutBox, VersionAndSystemInformation)
{
    // ferramentas is static, so its value is saved here and restored after the cases.
    const QStringList tools = frmSobre::ferramentas;
    // QPointer becomes null once the box is deleted, which the final checks rely on.
    QPointer<frmSobre> w = frmSobre::mostra();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sobre o Quintavela"));
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("Quintavela"));
    EXPECT_EQ(w->lblDescription->text(), QStringLiteral("Sistema de Gerenciamento de Condomínios"));
    EXPECT_EQ(w->lblVersion->text(), QStringLiteral("Versão 1.9.0"));
    EXPECT_TRUE(w->cmdOK->isDefault());

    struct Case
    {
        QStringList tools;
        bool message;
    };
    // A missing tool must show the unavailable message; the standard true command runs and shows
    // nothing. In both cases the box stays open.
    for (const Case &c : {Case{{QStringLiteral("qv-ferramenta-que-nao-existe")}, true},
                          Case{{QStringLiteral("true")}, false}}) {
        frmSobre::ferramentas = c.tools;
        ui::ScriptedResponder responder;
        QTest::mouseClick(w->cmdSysInfo, Qt::LeftButton);
        if (c.message) {
            ASSERT_EQ(responder.shown().size(), 1);
            const ui::ShownBox &box = responder.shown().first();
            EXPECT_EQ(box.text, QStringLiteral("System Information Is Unavailable At This Time"));
            EXPECT_EQ(box.title, QStringLiteral("Quintavela"));
            EXPECT_EQ(box.icon, ui::Icon::None);
            EXPECT_EQ(box.buttons, ui::Buttons::Ok);
        } else {
            EXPECT_TRUE(responder.shown().isEmpty());
        }
        EXPECT_TRUE(w->isVisible());
    }
    frmSobre::ferramentas = tools;
    // Asking for the box again returns the widget already open rather than a second one.
    EXPECT_EQ(frmSobre::mostra(), w.data()); // chosen again: the same box comes forward
    QTest::keyClick(w, Qt::Key_Escape);
    // Either outcome counts: the box may already be gone or only hidden.
    EXPECT_TRUE(!w || !w->isVisible());
    // Runs the pending deferred deletes, after which the closed box must be destroyed and the
    // pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}
