/*
 * Checks the shell module's shared procedures group by group: document-number validation (CPF,
 * CGC, state code), procedures that walk every control of a window, and helpers for numbers, dates
 * and amounts in words. Most checks first install a ScriptedResponder, so message boxes are
 * recorded instead of shown. Each check then asserts both the returned value and the exact
 * messages. The amount-in-words tests share globals: Extenso writes its result to gSQL, and
 * Quebra_Extenso splits gSQL into gExtenso1 and gExtenso2 and leaves gSQL empty. Extenso must
 * therefore run again before each split.
 */
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// ---- document checks --------------------------------------------------------

struct DocCase
{
    const char *numero;
    bool valido;
    // True when exactly one critical box "CPF Inválido !" titled "Erro" is expected; inputs of the
    // wrong length return false without any box.
    bool mensagem; // "CPF Inválido !" / "CGC Inválido !" shown
};

class CpfCases : public ::testing::TestWithParam<DocCase>
{
};

TEST_P(CpfCases, ChecksDigitsAndLength)
{
    const DocCase &k = GetParam();
    ui::ScriptedResponder r;
    EXPECT_EQ(Valida_CPF(q(k.numero)), k.valido) << k.numero;
    // ASSERT stops the case before shown()[0] is read when the count of boxes is wrong.
    ASSERT_EQ(r.shown().size(), k.mensagem ? 1 : 0) << k.numero;
    if (k.mensagem) {
        EXPECT_EQ(r.shown()[0].text, q("CPF Inválido !"));
        EXPECT_EQ(r.shown()[0].title, q("Erro"));
        EXPECT_EQ(r.shown()[0].icon, ui::Icon::Critical);
    }
}

// Ten digits, an empty string, or ten digits padded with blanks fail silently on length. Eleven
// characters with a leading or trailing blank pass the length check but fail the digit comparison,
// so they do show the message. Numbers made of one repeated digit, such as 00000000000, are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Documentos, CpfCases,
    ::testing::Values(DocCase{"52998224725", true, false}, DocCase{"52998224724", false, true},
                      DocCase{"12345678909", true, false}, // remainder 1 gives 0
                      DocCase{"98765432100", true, false}, // remainders 0 and 1 give 0
                      DocCase{"00000000000", true, false}, DocCase{"99999999999", true, false},
                      DocCase{"5299822472", false, false}, DocCase{"", false, false},
                      DocCase{" 5299822472 ", false, false}, // trimmed length 10
                      DocCase{"52998224725 ", false,
                              true}, // blank at the end: the comparison fails
                      DocCase{" 52998224725", false, true}));

// Changing any single digit of a valid number must fail, so every position takes part in a check
// digit.
TEST(Documentos, EveryChangedCpfDigitFails)
{
    const QString valid = q("52998224725");
    for (int i = 0; i < valid.size(); ++i) {
        QString changed = valid;
        // Adds 1 modulo 10 to digit i: '5' becomes '6' and '9' wraps to '0'.
        changed[i] = QChar(u'0' + (valid[i].unicode() - u'0' + 1) % 10);
        ui::ScriptedResponder r;
        EXPECT_FALSE(Valida_CPF(changed)) << changed.toStdString();
        EXPECT_EQ(r.texts(), QStringList{q("CPF Inválido !")});
    }
    // All ten repeated-digit numbers from 00000000000 to 99999999999 are accepted; no rule rejects
    // them.
    for (int d = 0; d <= 9; ++d)
        EXPECT_TRUE(Valida_CPF(QString(11, QChar(u'0' + d)))) << d;
}

// CGC numbers have 14 digits. Thirteen digits or an empty string return false with no box. A wrong
// check digit returns false with "CGC Inválido !" titled "Erro". 11111111111180 passes while
// 11111111111111 and 22222222222222 fail, so only the digits decide.
TEST(Documentos, Cgc)
{
    const struct
    {
        const char *numero;
        bool valido;
        bool mensagem;
    } cases[] = {
        {"11222333000181", true, false},
        {"11222333000180", false, true},
        {"12345678000195", true, false},
        {"11111111111180", true, false},
        {"00000000000000", true, false},
        {"11111111111111", false, true},
        {"22222222222222", false, true},
        {"1122233300018", false, false},
        {"", false, false},
    };
    for (const auto &k : cases) {
        ui::ScriptedResponder r;
        EXPECT_EQ(Valida_CGC(q(k.numero)), k.valido) << k.numero;
        EXPECT_EQ(r.texts(), k.mensagem ? QStringList{q("CGC Inválido !")} : QStringList{})
            << k.numero;
        if (k.mensagem) {
            EXPECT_EQ(r.shown()[0].title, q("Erro"));
        }
    }
    // As with CPF, bumping any one of the 14 digits must make a valid CGC fail.
    const QString valid = q("11222333000181");
    for (int i = 0; i < valid.size(); ++i) {
        QString changed = valid;
        changed[i] = QChar(u'0' + (valid[i].unicode() - u'0' + 1) % 10);
        ui::ScriptedResponder r;
        EXPECT_FALSE(Valida_CGC(changed)) << changed.toStdString();
    }
}

// Valida_UF reads the system database, so this test builds its own program folder and points
// gConexaoSistema at it.
TEST(Documentos, UfLooksUpTheStatesTable)
{
    Reinicia_Variaveis();
    qvtest::ProgramFolder folder;
    gConexaoSistema = folder.systemConnection();
    ui::ScriptedResponder r;
    EXPECT_TRUE(Valida_UF(q("SP")));
    // Lower case "sp" is accepted. Inputs containing a quote, including one that ends in a
    // tautology, simply return false with no box.
    EXPECT_TRUE(Valida_UF(q("sp")));
    EXPECT_FALSE(Valida_UF(q("XX")));
    EXPECT_FALSE(Valida_UF(QString()));
    EXPECT_FALSE(Valida_UF(q("S'")));
    EXPECT_FALSE(Valida_UF(q("SP' OR '1'='1")));
    EXPECT_TRUE(r.shown().isEmpty());

    // No system database: false, the operator is told, the program goes on.
    gConexaoSistema = db::connectionString(folder.path(), q("Nada.mdb"), QString());
    EXPECT_FALSE(Valida_UF(q("SP")));
    ASSERT_EQ(r.shown().size(), 1);
    EXPECT_EQ(r.shown()[0].icon, ui::Icon::Critical);
    EXPECT_FALSE(folder.exists(q("Nada.mdb")));
    // Resets the globals so the connection to Nada.mdb does not reach later tests.
    Reinicia_Variaveis();
}

// ---- procedures over a window's fields ------------------------------------------

namespace {
// One control of each kind the field procedures tell apart, each given a non-empty state so
// clearing and greying can be seen. Every widget ends up in w's layout, so w, constructed first
// and destroyed last, deletes them.
struct FieldsWindow
{
    QWidget w;
    QLineEdit *texto = new QLineEdit(q("abc"));
    QLineEdit *vazio = new QLineEdit;
    ui::MaskedEdit *cep = new ui::MaskedEdit(q("#####-###"));
    ui::DateEdit *data = new ui::DateEdit;
    ui::DateEdit *mesAno = new ui::DateEdit(ui::DateEdit::Format::MesAno);
    ui::DateEdit *ano = new ui::DateEdit(ui::DateEdit::Format::Ano);
    ui::NumberEdit *numero = new ui::NumberEdit(2);
    QCheckBox *marca = new QCheckBox(q("Ativo"));
    QTabWidget *abas = new QTabWidget;
    QLabel *imagem = new QLabel;
    QLabel *rotulo = new QLabel(q("Nome:"));
    QGroupBox *quadro = new QGroupBox(q(" Endereço "));
    QComboBox *combo = new QComboBox;
    QComboBox *comboEditavel = new QComboBox;
    ui::PickCombo *escolha = new ui::PickCombo;
    QPlainTextEdit *obs = new QPlainTextEdit(q("linha"));

    FieldsWindow()
    {
        auto *l = new QVBoxLayout(&w);
        for (QWidget *x : std::initializer_list<QWidget *>{texto, vazio, cep, data, mesAno, ano,
                                                           numero, marca, abas, imagem, rotulo,
                                                           combo, comboEditavel, escolha, obs})
            l->addWidget(x);
        // The group box gets its own layout with a label inside, so procedures that descend into
        // containers meet a nested child.
        auto *ql = new QVBoxLayout(quadro);
        ql->addWidget(new QLabel(q("dentro")));
        l->addWidget(quadro);
        cep->setMaskedText(q("12345-678"));
        data->setDate(QDate(2024, 3, 15));
        // Month-year and year-only date edits still take a full date; they display only "03/2024"
        // or the year.
        mesAno->setDate(QDate(2024, 3, 1));
        ano->setDate(QDate(2024, 1, 1));
        numero->setValue(12.5);
        marca->setChecked(true);
        abas->addTab(new QWidget, q("Um"));
        abas->addTab(new QWidget, q("Dois"));
        abas->setCurrentIndex(1);
        // A filled 4x4 pixmap gives the label a non-null picture for Limpa_Campos to remove.
        QPixmap px(4, 4);
        px.fill(Qt::red);
        imagem->setPixmap(px);
        combo->addItems({q("A"), q("B")});
        combo->setCurrentIndex(1);
        comboEditavel->setEditable(true);
        escolha->addItems({q("Imobiliária"), q("Financeira")});
        escolha->setCurrentIndex(1);
    }
};
} // namespace

// Limpa_Campos acts by control type. Line edits, full-date and year edits, numbers, check boxes,
// tabs, pictures, pick combos and plain text edits are reset. Masked boxes, month-year dates,
// labels and plain combo boxes keep their values.
TEST(Campos, LimpaCamposActsByKindOfControl)
{
    FieldsWindow f;
    Limpa_Campos(&f.w);
    EXPECT_EQ(f.texto->text(), QString());
    EXPECT_EQ(f.cep->maskedText(), q("12345-678")); // masked boxes keep their contents
    // A cleared date edit shows its empty mask and holds an invalid date.
    EXPECT_EQ(f.data->maskedText(), q("__/__/____"));
    EXPECT_FALSE(f.data->date().isValid());
    EXPECT_EQ(f.mesAno->maskedText(), q("03/2024")); // month and year: left as it was
    EXPECT_EQ(f.ano->maskedText(), q("____"));
    EXPECT_EQ(f.numero->value(), 0.0);
    EXPECT_FALSE(f.marca->isChecked());
    // The tab widget goes back to its first page.
    EXPECT_EQ(f.abas->currentIndex(), 0);
    EXPECT_TRUE(f.imagem->pixmap().isNull());
    EXPECT_EQ(f.rotulo->text(), q("Nome:"));
    EXPECT_EQ(f.combo->currentIndex(), 1); // plain combo boxes keep their choice
    EXPECT_EQ(f.escolha->currentIndex(), -1);
    EXPECT_EQ(f.obs->toPlainText(), QString());
}

TEST(Campos, HabilitaCamposGreysInputsAndLeavesFramesAlone)
{
    FieldsWindow f;
    // Disabled inputs take the palette's Button colour as their Base colour, so greyed boxes match
    // the window background.
    const QColor grey = QApplication::palette().color(QPalette::Button);
    Habilita_Campos(&f.w, false);
    for (QWidget *x :
         std::initializer_list<QWidget *>{f.texto, f.cep, f.data, f.numero, f.combo, f.obs}) {
        EXPECT_FALSE(x->isEnabled()) << x->metaObject()->className();
        EXPECT_EQ(x->palette().color(QPalette::Base), grey) << x->metaObject()->className();
    }
    EXPECT_FALSE(f.marca->isEnabled());
    EXPECT_FALSE(f.abas->isEnabled());
    // The group box stays enabled with its title untouched, and so does the label; only input
    // controls are disabled.
    EXPECT_TRUE(f.quadro->isEnabled());
    EXPECT_EQ(f.quadro->title(), q(" Endereço "));
    EXPECT_TRUE(f.rotulo->isEnabled());

    Habilita_Campos(&f.w, true);
    EXPECT_TRUE(f.texto->isEnabled());
    // Enabling again sets the base colour to plain white, not back to the palette's original Base.
    EXPECT_EQ(f.texto->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(f.marca->isEnabled());
}

// Only empty free-text inputs get a single blank: an empty line edit, a plain text edit, and the
// edit text of an editable combo. Filled boxes are left alone.
TEST(Campos, PreencheBrancosFillsOnlyEmptyTextFields)
{
    FieldsWindow f;
    f.obs->clear();
    Preenche_Brancos(&f.w);
    EXPECT_EQ(f.vazio->text(), q(" "));
    EXPECT_EQ(f.texto->text(), q("abc"));
    EXPECT_EQ(f.obs->toPlainText(), q(" "));
    EXPECT_EQ(f.comboEditavel->currentText(), q(" "));
    // Masked and number boxes are skipped; the number still shows two decimals with a comma,
    // "12,50".
    EXPECT_EQ(f.cep->maskedText(), q("12345-678"));
    EXPECT_EQ(f.numero->text(), q("12,50"));
}

TEST(Campos, SelecionaTextoSelectsTheWholeMaskOfTheFocusedField)
{
    // Needs a real, active window because Seleciona_Texto acts on the widget that has focus.
    QWidget w;
    auto *cpf = new ui::MaskedEdit(q("###.###.###-##"), &w);
    auto *nome = new QLineEdit(q("Maria"), &w);
    nome->move(0, 40);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    cpf->setFocus();
    cpf->setCursorPosition(3);
    Seleciona_Texto(&w);
    EXPECT_EQ(cpf->selectionStart(), 0);
    // The mask "###.###.###-##" is 14 positions long counting dots and dash, and the whole of it
    // is selected from position 0, whatever the cursor position.
    EXPECT_EQ(cpf->selectionLength(), 14);

    nome->setFocus();
    nome->deselect();
    // Called with nullptr it still selects all the text of the focused field, here the name box.
    Seleciona_Texto(nullptr);
    EXPECT_EQ(nome->selectedText(), q("Maria"));
}

// ---- numbers, amounts in words and dates -------------------------------------------

TEST(Numeros, TrocaVirgula)
{
    // Trims blanks and turns every comma into a dot. Blank or null input gives an empty string.
    // Doubles, ints and Money values come out with a dot and no trailing zeros, so 1234,50 becomes
    // "1234.5".
    EXPECT_EQ(Troca_Virgula(q(" 1234,56 ")), q("1234.56"));
    EXPECT_EQ(Troca_Virgula(q("1,2,3")), q("1.2.3"));
    EXPECT_EQ(Troca_Virgula(q("   ")), QString());
    EXPECT_EQ(Troca_Virgula(QVariant()), QString());
    EXPECT_EQ(Troca_Virgula(1234.5), q("1234.5"));
    EXPECT_EQ(Troca_Virgula(QVariant::fromValue(*Money::parse(q("1234,50")))), q("1234.5"));
    EXPECT_EQ(Troca_Virgula(QVariant::fromValue(*Money::parse(q("-0,0001")))), q("-0.0001"));
    EXPECT_EQ(Troca_Virgula(7), q("7"));
}

// Arredonda rounds Money on exact decimals with halves going up toward positive infinity: 0,125
// gives 0,13 but -0,125 gives -0,12, and -2,5 at zero places gives -2. 1,005 gives 1,01, where a
// binary double holding 1.00499... would round to 1,00. Negative places round to tens and beyond,
// so 155 at -1 gives 160 and -30 places give 0. Asking for more places than the value has leaves
// it unchanged.
TEST(Numeros, ArredondaIsExactHalfUp)
{
    const struct
    {
        const char *valor;
        int casas;
        const char *esperado;
    } cases[] = {
        {"0,125", 2, "0,13"},    {"-0,125", 2, "-0,12"},
        {"1,005", 2, "1,01"}, // not 1,00
        {"0,285", 2, "0,29"},    {"1,255", 2, "1,26"},
        {"1,115", 2, "1,12"},    {"2,675", 2, "2,68"},
        {"10,005", 2, "10,01"},  {"1,0049", 2, "1,00"},
        {"-1,0051", 2, "-1,01"}, {"2,5", 0, "3"},
        {"-2,5", 0, "-2"},       {"1,2345", 4, "1,2345"},
        {"1,2345", 9, "1,2345"}, {"1,25", 1, "1,3"},
        {"155", -1, "160"},      {"99999999999999,9999", -30, "0"},
    };
    for (const auto &k : cases) {
        const Money r = Arredonda(*Money::parse(q(k.valor)), k.casas);
        EXPECT_EQ(r, *Money::parse(q(k.esperado)))
            << k.valor << " " << k.casas << " -> " << r.toString(4).toStdString();
    }
}

// Trims, then pads on the left with zeros to the given width. Values already that long or longer,
// and widths of zero or below, come back unchanged. An empty string at width 4 gives "0000".
TEST(Numeros, ZerosEsquerda)
{
    EXPECT_EQ(Zeros_Esquerda(7, 3), q("007"));
    EXPECT_EQ(Zeros_Esquerda(q(" 12 "), 6), q("000012"));
    EXPECT_EQ(Zeros_Esquerda(QString(), 4), q("0000"));
    EXPECT_EQ(Zeros_Esquerda(123, 3), q("123"));
    EXPECT_EQ(Zeros_Esquerda(12345, 3), q("12345")); // longer than the width: as it is
    EXPECT_EQ(Zeros_Esquerda(q("5"), -2), q("5"));
    EXPECT_EQ(Zeros_Esquerda(q("5"), 0), q("5"));
    // This is the shape of condominium database file names: code 5 gives Con005.mdb, the same name
    // the session tests expect.
    EXPECT_EQ(q("Con") + Zeros_Esquerda(5, 3) + q(".mdb"), q("Con005.mdb"));
}

// Ultimo_Dia gives the month's last day as text and follows the Gregorian leap rule: 2000 has 29
// February, 1900 and 2100 have 28. An invalid date gives an empty string.
TEST(Numeros, UltimoDiaAndNomeMes)
{
    const struct
    {
        QDate data;
        const char *dia;
    } dias[] = {
        {QDate(2008, 2, 10), "29"}, {QDate(2007, 2, 1), "28"},
        {QDate(2024, 4, 30), "30"}, {QDate(2024, 12, 1), "31"},
        {QDate(2024, 1, 5), "31"},  {QDate(2024, 11, 5), "30"},
        {QDate(1900, 2, 1), "28"},  {QDate(2000, 2, 1), "29"},
        {QDate(2100, 2, 1), "28"},  {QDate(), ""},
    };
    for (const auto &k : dias)
        EXPECT_EQ(Ultimo_Dia(k.data), q(k.dia)) << k.data.toString().toStdString();

    const char *nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                           "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(Nome_Mes(m), q(nomes[m - 1]));
    // Month numbers outside 1..12, including 0, 13, 255 and -1, all give "Dezembro".
    for (int m : {0, 13, 255, -1})
        EXPECT_EQ(Nome_Mes(m), q("Dezembro")) << m;
}

// Extenso_Centena spells 1 to 999 in capitals, masculine or feminine, with hyphens between
// syllables when silabado is true. For example, 202 feminine is "DU-ZEN-TAS E DU-AS". Exactly 100
// is "CEM" but 101 starts "CEN-TO". 0, 1000 and text that is not a number give an empty string.
TEST(Numeros, ExtensoCentena)
{
    const struct
    {
        const char *n;
        bool masculino, silabado;
        const char *palavras;
    } cases[] = {
        {"0", true, true, ""},
        {"1", true, true, "UM"},
        {"21", true, true, "VIN-TE E UM"},
        {"100", true, true, "CEM"},
        {"101", true, true, "CEN-TO E UM"},
        {"110", true, true, "CEN-TO E DEZ"},
        {"115", true, true, "CEN-TO E QUIN-ZE"},
        {"200", true, true, "DU-ZEN-TOS"},
        {"999", true, true, "NO-VE-CEN-TOS E NO-VEN-TA E NO-VE"},
        {"999", true, false, "NOVECENTOS E NOVENTA E NOVE"},
        {"202", false, true, "DU-ZEN-TAS E DU-AS"},
        {"301", false, false, "TREZENTAS E UMA"},
        {"13", false, true, "TRE-ZE"},
        {"3", true, true, "TRÊS"}, // accented, as every other word
        {"303", true, false, "TREZENTOS E TRÊS"},
        {"1000", true, true, ""},
        {"x", true, true, ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(Extenso_Centena(q(k.n), k.masculino, k.silabado), q(k.palavras)) << k.n;
}

// Extenso spells an amount of reais in syllables, e.g. 1100 is "UM MIL E CEM RE-AIS". Exact
// millions take "DE RE-AIS". The amount is first rounded half up to cents, so 0,005 becomes one
// cent and 0,004 becomes nothing. Zero, negatives, one billion and above, and non-numbers all give
// an empty string.
TEST(Numeros, Extenso)
{
    const struct
    {
        const char *valor;
        const char *palavras;
    } cases[] = {
        {"1", "UM RE-AL"},
        {"100", "CEM RE-AIS"},
        {"101,5", "CEN-TO E UM RE-AIS E CIN-QUEN-TA CEN-TA-VOS"},
        {"1000000", "UM MI-LHÃO DE RE-AIS"},
        {"1000000,01", "UM MI-LHÃO DE RE-AIS E UM CEN-TA-VO"},
        {"2500000", "DO-IS MI-LHÕES E QUI-NHEN-TOS MIL RE-AIS"},
        {"1234,56",
         "UM MIL DU-ZEN-TOS E TRIN-TA E QUA-TRO RE-AIS E CIN-QUEN-TA E SE-IS CEN-TA-VOS"},
        {"1100", "UM MIL E CEM RE-AIS"},
        {"3,03", "TRÊS RE-AIS E TRÊS CEN-TA-VOS"},
        {"0,5", "CIN-QUEN-TA CEN-TA-VOS"},
        {"1,01", "UM RE-AL E UM CEN-TA-VO"},
        {"1001", "UM MIL E UM RE-AL"},
        {"0,01", "UM CEN-TA-VO"},
        {"1000,5", "UM MIL RE-AIS E CIN-QUEN-TA CEN-TA-VOS"},
        {"2001001", "DO-IS MI-LHÕES UM MIL E UM RE-AL"},
        {"0", ""},
        {"0,004", ""},             // rounds to zero
        {"0,005", "UM CEN-TA-VO"}, // half up
        {"-5", ""},                // no words below zero
        {"1000000000", ""},        // nor from one billion up
        {"abc", ""},
    };
    for (const auto &k : cases) {
        // gSQL is set to junk first, which proves Extenso overwrites it with the same words it
        // returns.
        gSQL = q("lixo");
        EXPECT_EQ(Extenso(QVariant(q(k.valor))), q(k.palavras)) << k.valor;
        EXPECT_EQ(gSQL, q(k.palavras)) << k.valor;
    }
    EXPECT_EQ(Extenso(*Money::parse(q("999999999,99"))),
              q("NO-VE-CEN-TOS E NO-VEN-TA E NO-VE MI-LHÕES NO-VE-CEN-TOS E NO-VEN-TA E NO-VE MIL "
                "NO-VE-CEN-TOS E NO-VEN-TA E NO-VE RE-AIS E NO-VEN-TA E NO-VE CEN-TA-VOS"));
    // A double and its comma-text form give the same words, so the input type does not change the
    // result.
    EXPECT_EQ(Extenso(QVariant(1234.56)), Extenso(QVariant(q("1234,56"))));
    EXPECT_EQ(Extenso(QVariant::fromValue(*Money::parse(q("1,01")))), q("UM RE-AL E UM CEN-TA-VO"));
}

TEST(Numeros, QuebraExtenso)
{
    const auto stars = [](int n) { return QString(n, u'*'); };
    const struct
    {
        const char *valor;
        QString linha1;
        QString linha2;
    } cases[] = {
        {"1", q("(UM REAL) ") + stars(27), q(" ") + stars(76)},
        {"1000000", q("(UM MILHÃO DE REAIS) ") + stars(16), q(" ") + stars(76)},
        {"1234,56", q("(UM  MIL  DUZENTOS E TRINTA E  QUATRO"),
         q("REAIS E CINQUENTA E SEIS CENTAVOS) ") + stars(42)},
        {"350,75", q("(TREZENTOS  E  CINQUENTA  REAIS E  SE"),
         q("TENTA E CINCO CENTAVOS) ") + stars(53)},
        // A short rest on line 2 still closes the parenthesis.
        {"101,5", q("(CENTO  E UM REAIS E CINQUENTA  CENTA"), q("VOS) ") + stars(72)},
        {"2500000", q("(DOIS  MILHÕES  E QUINHENTOS  MIL  RE"), q("AIS) ") + stars(72)},
    };
    for (const auto &k : cases) {
        Extenso(QVariant(q(k.valor)));
        Quebra_Extenso(37, 77);
        EXPECT_EQ(gExtenso1, k.linha1) << k.valor;
        EXPECT_EQ(gExtenso2, k.linha2) << k.valor;
        EXPECT_EQ(gExtenso1.size(), 37) << k.valor;
        EXPECT_EQ(gExtenso2.size(), 77) << k.valor;
        EXPECT_TRUE(gSQL.isEmpty());
    }

    // Words that do not fit both lines are all kept, none lost.
    const QString palavras = Extenso(*Money::parse(q("999999999,99")));
    Quebra_Extenso(37, 77);
    QString juntas = gExtenso1 + gExtenso2;
    QString esperado = palavras;
    for (QChar c : {u' ', u'(', u')', u'*', u'-'}) {
        juntas.remove(c);
        esperado.remove(c);
    }
    EXPECT_EQ(juntas, esperado);
    EXPECT_TRUE(gSQL.isEmpty());

    // Degenerate widths end without a crash.
    for (int w1 : {0, 1, 5})
        for (int w2 : {0, 1, 3}) {
            Extenso(QVariant(q("1234,56")));
            Quebra_Extenso(w1, w2);
            EXPECT_TRUE(gSQL.isEmpty());
        }
    gSQL.clear();
    Quebra_Extenso(37, 77); // nothing to split
    EXPECT_EQ(gExtenso1, q("() ") + stars(34));
}
