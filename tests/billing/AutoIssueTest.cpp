#include "billing/EmissaoAutomatica.h"
#include "billing/IssueParameters.h"
#include "billing/ReciboManual.h"
#include "platform/ui/MessageBox.h"
#include "support/TestSupport.h"

#include <array>
#include <gtest/gtest.h>

using namespace billing;
using Outcome = AutoIssueResult::Outcome;
using ui::Answer;

namespace {

Money m(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// Five units of two types: three the run selects, one inactive, one with no
// fee (left out while a fixed event is in use), one without due day or
// payment place (left out while the fee filter is on).
struct Condominium
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    Condominium()
    {
        c = std::make_unique<db::Connection>(folder.makeCondominium(1));
        c->execRaw(QStringLiteral(
            "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1), "
            "('2', 'Cobertura', 2);"));
        c->execRaw(QStringLiteral(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 1, 0), ('002', 'Cabina', 'R', 0, 0, 0), "
            "('003', 'Fundo de Reserva', 'H', 0, 0, 0), ('010', 'Consumo de Água', 'R', 0, 0, 0), "
            "('011', 'Seguro', 'T', 0, 0, 0), ('012', 'Desconto', 'D', 0, 0, 0);"));
        const char *units[][10] = {
            // codigo, nome, tapto, situ, honor, honcb, honfr, refer, diavcto, tipcob
            {"010101", "Carla", "1", "A", "3500000", "200000", "350000", "0", "10", "2"},
            {"010102", "Alberto", "1", "1", "10000", "0", "0", "2.5", "31", "1"},
            {"020201", "Beatriz", "2", "A", "5000000", "0", "500000", "0", "5", "1"},
            {"020202", "Dora", "2", "I", "4000000", "0", "0", "0", "5", "1"},
            {"030301", "Eva", "1", "A", "0", "0", "0", "0", "5", "1"},
            {"040401", "Fábio", "1", "A", "0", "0", "100000", "0", nullptr, nullptr},
        };
        for (const auto &u : units) {
            db::Params p;
            for (const char *v : u)
                p << (v ? QVariant(QString::fromUtf8(v)) : QVariant());
            c->exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tapto, situ, honor, honcb, "
                                   "honfr, refer, diavcto, tipcob, nemis, demis, nrecibo) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', '2003-01-01', '000000')"),
                    p);
        }
        c->exec(QStringLiteral("UPDATE Aptos SET tipbolbco = 'B' WHERE codigo = '010101'"));

        IssueParameters p = readIssueParameters(*c);
        p.fnemis = QStringLiteral("1");
        p.fdemis = QDate(2024, 2, 1);
        p.fmvcto = QStringLiteral("02/2024");
        p.fnreci = QStringLiteral("000120");
        p.fordem = QStringLiteral("N");
        p.fsempr = QStringLiteral("T");
        p.fhonor = true;
        p.fautom = true;
        p.fEvTc = QStringLiteral("1");
        p.fCpTc = QStringLiteral("Fev/2024  ");
        p.fEvCb = QStringLiteral("2");
        p.fCpCb = QStringLiteral("Cabina");
        p.fEvFr = QStringLiteral("3");
        p.fevnt = {QStringLiteral("010"), QStringLiteral("012"), QStringLiteral("099"),
                   QStringLiteral("011")};
        p.fvlev = {m("25,50"), m("-10"), m("1.234.567,89"), Money()}; // the 4th is off
        p.fcpev = {QStringLiteral("Consumo"), QStringLiteral("Pontualidade"),
                   QStringLiteral("Extra"), QStringLiteral("Seguro")};
        p.fvref = {m("100"), m("40"), Money()};
        writeIssueParameters(*c, p);
    }
};

// One receipt row as text, but for its internal number.
QString receiptText(const db::Connection &c, const QString &codigo)
{
    const auto r = c.first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {codigo});
    if (!r)
        return {};
    QString s;
    for (int i = 0; i < r->size(); ++i)
        if (r->name(i) != QLatin1String("codauto"))
            s += r->name(i) + u'=' + r->value(i).toString() + u'|';
    return s;
}

struct AutoIssueFixture : ::testing::Test
{
    Condominium condo;
    db::Connection *c = condo.c.get();

    void setParameter(const QString &column, const QVariant &value)
    {
        c->exec(QStringLiteral("UPDATE Parametros SET ") + column + QStringLiteral(" = ?"),
                {value});
    }

    AutoIssueResult run(QList<Answer> answers = {Answer::Yes}, const UnitHook &hook = {})
    {
        ui::ScriptedResponder r(answers);
        AutoIssueResult res = Emissao_Automatica(*c, hook);
        messages = r.texts();
        shown = r.shown();
        EXPECT_EQ(r.unexpected(), 0);
        return res;
    }

    // Everything a run may write, as text, to compare before and after.
    QString state() const
    {
        QString s;
        for (const QString &sql :
             {QStringLiteral("SELECT * FROM Recibos ORDER BY codauto"),
              QStringLiteral("SELECT codigo, nemis, demis, nrecibo FROM Aptos ORDER BY codigo"),
              QStringLiteral("SELECT fnreci FROM Parametros")})
            for (const db::Row &r : c->query(sql))
                for (int i = 0; i < r.size(); ++i)
                    s += r.value(i).toString() + u'|';
        return s;
    }

    QString fnreci() const
    {
        return c->scalar(QStringLiteral("SELECT fnreci FROM Parametros")).toString();
    }

    int receipts() const
    {
        return c->scalar(QStringLiteral("SELECT count(*) FROM Recibos")).toInt();
    }

    // The units that got a receipt, in receipt-number order.
    QStringList issuedUnits() const
    {
        QStringList units;
        for (const db::Row &r :
             c->query(QStringLiteral("SELECT codap FROM Recibos ORDER BY codigo")))
            units << r.text(QStringLiteral("codap"));
        return units;
    }

    // An active unit with due day 5 and payment place "1".
    void addUnit(const char *codigo, const char *nome, qint64 honor, qint64 honcb, qint64 honfr)
    {
        c->exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tapto, situ, honor, honcb, honfr, "
                               "refer, diavcto, tipcob, nemis, demis, nrecibo) VALUES "
                               "(?, ?, '1', 'A', ?, ?, ?, 0, '5', '1', '0', '2003-01-01', "
                               "'000000')"),
                {QString::fromUtf8(codigo), QString::fromUtf8(nome), honor, honcb, honfr});
    }

    QStringList messages;
    QList<ui::ShownBox> shown;
};

struct ItemExpected
{
    const char *code;
    const char *comp;
    double quantity;
    const char *value;
};

struct ReceiptExpected
{
    const char *codigo;
    const char *codap;
    QDate due;
    const char *tipcob;
    const char *tipbolbco;
    QList<ItemExpected> items;
    const char *h, *r, *t, *d, *total;
};

} // namespace

TEST_F(AutoIssueFixture, OneRunIssuesTheSelectedUnits)
{
    const AutoIssueResult res = run();
    EXPECT_EQ(res.outcome, Outcome::Completed);
    EXPECT_EQ(res.selected, 3);
    EXPECT_EQ(res.issued, 3);
    EXPECT_EQ(res.fnreci, QStringLiteral("000123"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Foram selecionados 3 recibos para esta condição, "
                                            "inicia a emissão ?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Confirmação.."));
    EXPECT_EQ(shown[0].buttons, ui::Buttons::YesNo);

    const QList<ItemExpected> fixed = {{"010", "Consumo", 0, "25,50"},
                                       {"012", "Pontualidade", 0, "-10,00"},
                                       {"099", "Extra", 0, "1.234.567,89"}};
    const ReceiptExpected expected[] = {
        // The cabin fee counts as condominium fee whatever its event's type;
        // the unregistered event 099 only in the total.
        {"000121", "010101", QDate(2024, 2, 10), "2", "B",
         QList<ItemExpected>{{"001", "Fev/2024", 0, "350,00"},
                             {"002", "Cabina", 0, "20,00"},
                             {"003", "", 0, "35,00"}}
             + fixed,
         "405,00", "25,50", "0", "-10,00", "1.234.988,39"},
        // Group "1": reference quantity 2,5 times 100,00.
        {"000122", "010102", QDate(2024, 2, 29), "1", "",
         QList<ItemExpected>{{"001", "Fev/2024", 2.5, "250,00"}} + fixed, "250,00", "25,50", "0",
         "-10,00", "1.234.833,39"},
        {"000123", "020201", QDate(2024, 2, 5), "1", "",
         QList<ItemExpected>{{"001", "Fev/2024", 0, "500,00"}, {"003", "", 0, "50,00"}} + fixed,
         "550,00", "25,50", "0", "-10,00", "1.235.133,39"},
    };
    const db::Rows rows = c->query(QStringLiteral("SELECT * FROM Recibos ORDER BY codigo"));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const ReceiptExpected &e = expected[i];
        const db::Row &r = rows[i];
        SCOPED_TRACE(e.codigo);
        EXPECT_EQ(r.text(QStringLiteral("codigo")), QString::fromUtf8(e.codigo));
        EXPECT_EQ(r.text(QStringLiteral("codap")), QString::fromUtf8(e.codap));
        EXPECT_EQ(r.text(QStringLiteral("nemis")), QStringLiteral("1"));
        EXPECT_EQ(r.date(QStringLiteral("demis")), QDate(2024, 2, 1));
        EXPECT_EQ(r.date(QStringLiteral("dvencto")), e.due);
        EXPECT_EQ(r.text(QStringLiteral("Tipcob")), QString::fromUtf8(e.tipcob));
        EXPECT_EQ(r.text(QStringLiteral("Tipbolbco")), QString::fromUtf8(e.tipbolbco));
        EXPECT_EQ(r.text(QStringLiteral("situacao")), QStringLiteral("A"));
        for (const char *col : {"drecbto", "nrbco", "obs1", "obs2"})
            EXPECT_TRUE(r.isNull(QString::fromLatin1(col))) << col;
        for (int slot = 0; slot < 10; ++slot) {
            const QString n = QString::number(slot);
            if (slot >= e.items.size()) {
                EXPECT_TRUE(r.isNull(QStringLiteral("item") + n)) << slot;
                EXPECT_TRUE(r.isNull(QStringLiteral("valor") + n)) << slot;
                continue;
            }
            const ItemExpected &it = e.items[slot];
            EXPECT_FALSE(r.isNull(QStringLiteral("comp") + n)) << slot; // "" stays a text
            EXPECT_EQ(r.text(QStringLiteral("item") + n), QString::fromUtf8(it.code)) << slot;
            EXPECT_EQ(r.text(QStringLiteral("comp") + n), QString::fromUtf8(it.comp)) << slot;
            EXPECT_DOUBLE_EQ(r.real(QStringLiteral("refer") + n), it.quantity) << slot;
            EXPECT_EQ(r.money(QStringLiteral("valor") + n), m(it.value)) << slot;
        }
        EXPECT_EQ(r.money(QStringLiteral("vtoth")), m(e.h));
        EXPECT_EQ(r.money(QStringLiteral("vtotr")), m(e.r));
        EXPECT_EQ(r.money(QStringLiteral("vtott")), m(e.t));
        EXPECT_EQ(r.money(QStringLiteral("vtotd")), m(e.d));
        EXPECT_EQ(r.money(QStringLiteral("vtotal")), m(e.total));
    }

    const db::Rows units =
        c->query(QStringLiteral("SELECT codigo, nemis, demis, nrecibo FROM Aptos ORDER BY codigo"));
    const QStringList after = {"010101 1 2024-02-01 000121", "010102 1 2024-02-01 000122",
                               "020201 1 2024-02-01 000123", "020202 0 2003-01-01 000000",
                               "030301 0 2003-01-01 000000", "040401 0 2003-01-01 000000"};
    QStringList got;
    for (const db::Row &u : units)
        got << QStringList({u.text("codigo"), u.text("nemis"), u.text("demis"), u.text("nrecibo")})
                   .join(u' ');
    EXPECT_EQ(got, after);
    EXPECT_EQ(fnreci(), QStringLiteral("000123"));
}

TEST_F(AutoIssueFixture, SecondRunOfTheSameIssue)
{
    run();
    ASSERT_EQ(receipts(), 3);

    // With the fee filter the units already reached are left out; without it
    // every unit of the selection is issued again under new numbers.
    struct Case
    {
        bool fhonor;
        int newReceipts;
        QStringList messages;
        const char *fnreci;
    };
    const Case cases[] = {
        {true, 0, {msg::NadaParaEmitir}, "000123"},
        {false,
         5,
         {QStringLiteral("Foram selecionados 5 recibos para esta condição, inicia a emissão ?")},
         "000128"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fhonor);
        setParameter(QStringLiteral("fhonor"), k.fhonor);
        const int before = receipts();
        run();
        EXPECT_EQ(messages, k.messages);
        EXPECT_EQ(receipts() - before, k.newReceipts);
        EXPECT_EQ(fnreci(), QString::fromUtf8(k.fnreci));
    }
    // Without due day and payment place: day 1 and payment place "1".
    const auto r = c->first(QStringLiteral("SELECT * FROM Recibos WHERE codap = '040401'"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date(QStringLiteral("dvencto")), QDate(2024, 2, 1));
    EXPECT_EQ(r->text(QStringLiteral("Tipcob")), QStringLiteral("1"));
    EXPECT_EQ(r->text(QStringLiteral("item0")), QStringLiteral("003"));
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT count(*) FROM Recibos WHERE codap = '020202'")).toInt(),
        0);
}

// A unit counts as reached only by the same issue number on the same date:
// a new month's run under number "1" again, or another number on the same
// date, selects the units once more; a unit never marked is always selected.
TEST_F(AutoIssueFixture, AlreadyIssuedTakesBothNumberAndDate)
{
    const QStringList all = {QStringLiteral("010101"), QStringLiteral("010102"),
                             QStringLiteral("020201")};
    struct Case
    {
        const char *fnemis;
        QDate fdemis;
        QStringList units; // issued by this run
    };
    // A unit no run has marked yet, as older files hold it, is not reached.
    c->exec(QStringLiteral("UPDATE Aptos SET nemis = NULL, demis = NULL WHERE codigo = '010102'"));
    const Case cases[] = {
        {"1", QDate(2024, 2, 1), all},
        {"1", QDate(2024, 3, 1), all},
        {"2", QDate(2024, 3, 1), all},
        {"2", QDate(2024, 3, 1), {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(QString::fromLatin1(k.fnemis), k.fdemis.toString(Qt::ISODate))
                         .toStdString());
        setParameter(QStringLiteral("fnemis"), QString::fromLatin1(k.fnemis));
        setParameter(QStringLiteral("fdemis"), k.fdemis);
        const QStringList before = issuedUnits();
        run();
        EXPECT_EQ(issuedUnits().mid(before.size()), k.units);
        if (k.units.isEmpty()) {
            EXPECT_EQ(messages, QStringList{msg::NadaParaEmitir});
        }
    }
}

// A unit with no situation stored (Null, as older files hold) is "Ativo": the
// runs of every unit and of the active ones take it, in the count the
// operator confirms too; a group's run takes only its own units, and no run
// takes an inactive one.
TEST_F(AutoIssueFixture, UnitWithoutSituationIsActive)
{
    addUnit("050501", "Gil", 1000000, 0, 0);
    c->exec(QStringLiteral("UPDATE Aptos SET situ = NULL WHERE codigo = '050501'"));
    struct Case
    {
        const char *fsempr;
        const char *fnemis; // a new issue each time: every unit is yet to be reached
        QStringList units;
    };
    const Case cases[] = {
        {"T", "1", {"010101", "010102", "020201", "050501"}},
        {"A", "2", {"010101", "020201", "050501"}},
        {"1", "3", {"010102"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fsempr);
        setParameter(QStringLiteral("fsempr"), QString::fromLatin1(k.fsempr));
        setParameter(QStringLiteral("fnemis"), QString::fromLatin1(k.fnemis));
        const QStringList before = issuedUnits();
        const AutoIssueResult res = run();
        EXPECT_EQ(res.selected, k.units.size());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Foram selecionados %1 recibos para esta "
                                                       "condição, inicia a emissão ?")
                                            .arg(k.units.size())});
        QStringList issued = issuedUnits().mid(before.size());
        issued.sort();
        EXPECT_EQ(issued, k.units);
    }
}

// The situation rule of both runs, as a table: "Todos" takes every unit but
// the inactive ones (a blank situation too), "Ativos" takes "A" and no
// situation at all (Null, shown as "Ativo") but not a blank or a space, a
// group takes its own digit. The automatic run selects, counts (in the
// question the operator answers) and issues exactly these; the manual
// issue's unit list holds the same.
TEST_F(AutoIssueFixture, SituationRuleOfBothRuns)
{
    c->exec(QStringLiteral("DELETE FROM Aptos"));
    const struct
    {
        const char *codigo;
        QVariant situ;
    } units[] = {
        {"010101", QVariant()},          {"010102", QStringLiteral("")},
        {"010103", QStringLiteral(" ")}, {"010104", QStringLiteral("A")},
        {"010105", QStringLiteral("I")}, {"010106", QStringLiteral("1")},
        {"010107", QStringLiteral("2")},
    };
    for (const auto &u : units) {
        addUnit(u.codigo, "Unidade", 1000000, 0, 0);
        c->exec(QStringLiteral("UPDATE Aptos SET situ = ? WHERE codigo = ?"),
                {u.situ, QString::fromLatin1(u.codigo)});
    }
    const struct
    {
        const char *fsempr;
        const char *fnemis; // a new issue each time: every unit is yet to be reached
        QStringList units;
    } cases[] = {
        {"T", "1", {"010101", "010102", "010103", "010104", "010106", "010107"}},
        {"A", "2", {"010101", "010104"}},
        {"1", "3", {"010106"}},
        {"2", "4", {"010107"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.fsempr);
        setParameter(QStringLiteral("fsempr"), QString::fromLatin1(k.fsempr));
        setParameter(QStringLiteral("fnemis"), QString::fromLatin1(k.fnemis));

        const db::Query manual = unidadesDaEmissao(readIssueParameters(*c));
        QStringList listed;
        for (const db::Row &r : c->query(manual.sql, manual.params))
            listed << r.text(QStringLiteral("codigo"));
        EXPECT_EQ(listed, k.units);

        const QStringList before = issuedUnits();
        const AutoIssueResult res = run();
        EXPECT_EQ(res.selected, k.units.size());
        EXPECT_EQ(res.issued, k.units.size());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Foram selecionados %1 recibos para esta "
                                                       "condição, inicia a emissão ?")
                                            .arg(k.units.size())});
        EXPECT_EQ(issuedUnits().mid(before.size()), k.units);
    }
}

// A unit that carries this issue's number but no date (as an interrupted
// older program could leave it) was not reached by this issue: both runs take
// it, and the automatic run issues its receipt.
TEST_F(AutoIssueFixture, UnitWithThisNumberButNoDateIsIssued)
{
    c->exec(QStringLiteral("UPDATE Aptos SET nemis = '1', demis = NULL WHERE codigo = '010102'"));
    const QStringList all = {QStringLiteral("010101"), QStringLiteral("010102"),
                             QStringLiteral("020201")};

    const db::Query manual = unidadesDaEmissao(readIssueParameters(*c));
    QStringList listed;
    for (const db::Row &r : c->query(manual.sql, manual.params))
        listed << r.text(QStringLiteral("codigo"));
    EXPECT_TRUE(listed.contains(QStringLiteral("010102"))) << listed.join(u' ').toStdString();

    const AutoIssueResult res = run();
    EXPECT_EQ(res.selected, 3);
    EXPECT_EQ(res.issued, 3);
    EXPECT_EQ(issuedUnits(), all);
}

// A stored date with a time after it ("2024-02-01 00:00:00", as older files
// hold) is read one way by the selection and by the run's own check: a unit
// this issue reached is left out of the selection and its count, never
// taken as issued by another station; one reached by another date is issued.
TEST_F(AutoIssueFixture, DateWithATimeIsReadOnceBySelectionAndRun)
{
    c->exec(QStringLiteral(
        "UPDATE Aptos SET nemis = '1', demis = '2024-02-01 00:00:00' WHERE codigo = '010101'"));
    c->exec(QStringLiteral(
        "UPDATE Aptos SET nemis = '1', demis = '2024-01-01 00:00:00' WHERE codigo = '010102'"));
    const AutoIssueResult res = run();
    EXPECT_EQ(res.outcome, Outcome::Completed);
    EXPECT_EQ(res.selected, 2);
    EXPECT_EQ(res.issued, 2);
    EXPECT_EQ(res.issuedElsewhere, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Foram selecionados 2 recibos para esta "
                                                   "condição, inicia a emissão ?")});
    EXPECT_EQ(issuedUnits(), (QStringList{"010102", "020201"}));
}

// "A": by owner name as the operator reads it (accents with their base
// letter, case ignored), equal names in the order the units were entered.
TEST_F(AutoIssueFixture, AlphabeticalOrderByNameThenEntry)
{
    addUnit("010103", "beatriz", 1000000, 0, 0); // entered after 020201 "Beatriz"
    addUnit("050501", "Álvaro", 1000000, 0, 0);
    setParameter(QStringLiteral("fordem"), QStringLiteral("A"));
    run();
    EXPECT_EQ(issuedUnits(), (QStringList{"010102", "050501", "020201", "010103", "010101"}));

    setParameter(QStringLiteral("fordem"), QStringLiteral("N"));
    setParameter(QStringLiteral("fnemis"), QStringLiteral("2"));
    c->exec(QStringLiteral("DELETE FROM Recibos"));
    run();
    EXPECT_EQ(issuedUnits(), (QStringList{"010101", "010102", "010103", "020201", "050501"}));
}

// With the fee filter on and a fixed event in use, a unit whose condominium
// and cabin fees are both 0 is left out (the reserve fund does not count);
// with no fixed event in use (no value, or no numeric code) it is selected.
TEST_F(AutoIssueFixture, FixedEventFilterFollowsTheEventsInUse)
{
    const QStringList withFee = {QStringLiteral("010101"), QStringLiteral("010102"),
                                 QStringLiteral("020201"), QStringLiteral("050501")};
    const QStringList everyUnit = {QStringLiteral("010101"), QStringLiteral("010102"),
                                   QStringLiteral("020201"), QStringLiteral("030301"),
                                   QStringLiteral("050501"), QStringLiteral("050502")};
    struct Case
    {
        const char *name;
        std::array<const char *, 4> fevnt;
        std::array<const char *, 4> fvlev;
        QStringList units;
    };
    const Case cases[] = {
        {"three in use", {"010", "012", "099", "011"}, {"25,50", "-10", "1", "0"}, withFee},
        {"only the fourth", {"010", "012", "099", "011"}, {"0", "0", "0", "3"}, withFee},
        {"no value", {"010", "012", "099", "011"}, {"0", "0", "0", "0"}, everyUnit},
        {"no numeric code", {"000", "", "abc", "0"}, {"25,50", "-10", "1", "3"}, everyUnit},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Condominium fresh;
        c = fresh.c.get();
        addUnit("050501", "Gil", 0, 150000, 0);  // cabin fee only
        addUnit("050502", "Hugo", 0, 0, 100000); // reserve fund only
        IssueParameters p = readIssueParameters(*c);
        for (int i = 0; i < 4; ++i) {
            p.fevnt[i] = QString::fromUtf8(k.fevnt[i]);
            p.fvlev[i] = m(k.fvlev[i]);
        }
        writeIssueParameters(*c, p);
        run();
        EXPECT_EQ(issuedUnits(), k.units);
        c = condo.c.get();
    }
}

// The third unit fails after its writes (injected), or in the engine itself
// (a trigger refuses its receipt): either way it is undone alone.
class ThirdUnitFails : public AutoIssueFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ThirdUnitFails, KeepsTwoWholeReceiptsAndNothingOfTheThird)
{
    const bool inEngine = GetParam();
    UnitHook hook;
    if (inEngine)
        c->execRaw(QStringLiteral("CREATE TRIGGER falha BEFORE INSERT ON Recibos "
                                  "WHEN NEW.codap = '020201' "
                                  "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    else
        hook = [](const QString &, int position) {
            if (position == 2)
                throw db::DbError(QStringLiteral("disco cheio"));
        };
    const AutoIssueResult res = run({Answer::Yes}, hook);
    EXPECT_EQ(res.outcome, Outcome::Interrupted);
    EXPECT_EQ(res.issued, 2);
    EXPECT_EQ(res.failedUnit, QStringLiteral("020201"));
    EXPECT_EQ(res.fnreci, QStringLiteral("000122"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].icon, ui::Icon::Critical);
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("020201"))) << shown[1].text.toStdString();
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("disco cheio")));

    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo || ':' || codap) FROM "
                                       "(SELECT * FROM Recibos ORDER BY codigo)"))
                  .toString(),
              QStringLiteral("000121:010101,000122:010102"));
    // Both as an undisturbed run writes them.
    Condominium reference;
    {
        ui::ScriptedResponder r({Answer::Yes});
        Emissao_Automatica(*reference.c);
    }
    for (const QString &n : {QStringLiteral("000121"), QStringLiteral("000122")})
        EXPECT_EQ(receiptText(*c, n), receiptText(*reference.c, n)) << n.toStdString();
    const auto third = c->first(QStringLiteral("SELECT * FROM Aptos WHERE codigo = '020201'"));
    EXPECT_EQ(third->text(QStringLiteral("nemis")), QStringLiteral("0"));
    EXPECT_EQ(third->text(QStringLiteral("nrecibo")), QStringLiteral("000000"));
    EXPECT_EQ(fnreci(), QStringLiteral("000122"));

    // The next run takes up the unit left without receipt, numbered on.
    if (inEngine)
        c->execRaw(QStringLiteral("DROP TRIGGER falha"));
    run();
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT codigo FROM Recibos WHERE codap = '020201'")).toString(),
        QStringLiteral("000123"));
}

INSTANTIATE_TEST_SUITE_P(AutoIssue, ThirdUnitFails, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "InTheEngine" : "Injected"; });

// A unit whose failure ends the whole transaction (as a disk error does in
// the engine) leaves nothing of the run, and the operator is told its reason,
// not the commit's that follows it.
TEST_F(AutoIssueFixture, FailureThatEndsTheTransactionKeepsNothingAndTellsWhy)
{
    const QString before = state();
    db::Connection &conn = *c;
    const AutoIssueResult res = run({Answer::Yes}, [&conn](const QString &, int position) {
        if (position == 1) {
            conn.execRaw(QStringLiteral("ROLLBACK"));
            throw db::DbError(QStringLiteral("disco cheio"));
        }
    });
    EXPECT_EQ(res.outcome, Outcome::Failed);
    EXPECT_EQ(res.issued, 0);
    EXPECT_EQ(res.fnreci, QStringLiteral("000120"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].icon, ui::Icon::Critical);
    EXPECT_EQ(shown[1].text, QStringLiteral("A emissão automática não pôde ser gravada, nenhum "
                                            "recibo foi emitido: disco cheio"));
    EXPECT_EQ(state(), before);
}

TEST_F(AutoIssueFixture, ReceiptNumberAlreadyStoredIsNeverWrittenTwice)
{
    c->exec(QStringLiteral("INSERT INTO Recibos (codigo, codap, situacao) VALUES "
                           "('000122', '999999', 'B')"));
    const AutoIssueResult res = run();
    EXPECT_EQ(res.outcome, Outcome::Interrupted);
    EXPECT_EQ(res.issued, 1);
    EXPECT_EQ(res.failedUnit, QStringLiteral("010102"));
    EXPECT_TRUE(res.error.contains(QStringLiteral("000122")));
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT count(*) FROM Recibos WHERE codigo = '000122'")).toInt(),
        1);
    EXPECT_EQ(receipts(), 2);
    EXPECT_EQ(fnreci(), QStringLiteral("000121"));
}

TEST_F(AutoIssueFixture, UnitDeletedDuringTheRunIsSkippedAndReported)
{
    db::Connection &conn = *c;
    const AutoIssueResult res = run({Answer::Yes}, [&conn](const QString &, int position) {
        if (position == 0)
            conn.exec(QStringLiteral("DELETE FROM Aptos WHERE codigo = '010102'"));
    });
    EXPECT_EQ(res.outcome, Outcome::Completed);
    EXPECT_EQ(res.issued, 2);
    EXPECT_EQ(res.vanished, QStringList{QStringLiteral("010102")});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(
        shown[1].text,
        QStringLiteral("1 apartamento(s) selecionado(s) não foram emitidos: deixaram de estar "
                       "cadastrados durante a emissão: 010102."));
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT codigo FROM Recibos WHERE codap = '020201'")).toString(),
        QStringLiteral("000122"));
    EXPECT_EQ(fnreci(), QStringLiteral("000122"));
}

// Two of the three selected units go, before the run takes the database or
// while it runs, or are changed so that the selection leaves them out: the
// run issues the third, and its message counts and names every unit left
// without a receipt, in the run's order.
TEST_F(AutoIssueFixture, EveryUnitLeftOutIsCountedAndNamed)
{
    const QString gone = QStringLiteral("2 apartamento(s) selecionado(s) não foram emitidos: "
                                        "deixaram de estar cadastrados durante a emissão: "
                                        "010102, 020201.");
    const QString changed = QStringLiteral("2 apartamento(s) selecionado(s) não foram emitidos: "
                                           "foram alterados em outra estação e deixaram de "
                                           "atender à seleção desta emissão: 010102, 020201.");
    struct Case
    {
        const char *name;
        const char *duringQuestion; // run while the question is up
        const char *duringRun;      // run once the first unit is written
        QString told;
    };
    const Case cases[] = {
        {"both deleted before the run", "DELETE FROM Aptos WHERE codigo IN ('010102', '020201')",
         nullptr, gone},
        {"both deleted during the run", nullptr,
         "DELETE FROM Aptos WHERE codigo IN ('010102', '020201')", gone},
        {"one before, one during", "DELETE FROM Aptos WHERE codigo = '020201'",
         "DELETE FROM Aptos WHERE codigo = '010102'", gone},
        {"both made inactive", "UPDATE Aptos SET situ = 'I' WHERE codigo IN ('010102', '020201')",
         nullptr, changed},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Condominium fresh;
        c = fresh.c.get();
        db::Connection other(
            db::connectionString(fresh.folder.path(), QStringLiteral("Con001.mdb"), QString()));
        ui::ScriptedResponder r({Answer::Yes});
        r.whileShown([&](const ui::ShownBox &box) {
            if (k.duringQuestion && box.text.startsWith(QStringLiteral("Foram selecionados")))
                other.exec(QString::fromUtf8(k.duringQuestion));
        });
        db::Connection &conn = *c;
        const AutoIssueResult res = Emissao_Automatica(*c, [&](const QString &, int position) {
            if (k.duringRun && position == 0)
                conn.exec(QString::fromUtf8(k.duringRun));
        });
        EXPECT_EQ(res.outcome, Outcome::Completed);
        EXPECT_EQ(res.issued, 1);
        EXPECT_EQ(issuedUnits(), QStringList{QStringLiteral("010101")});
        EXPECT_EQ(r.texts().size(), 2);
        EXPECT_EQ(r.texts().last(), k.told);
        EXPECT_EQ(fnreci(), QStringLiteral("000121"));
        c = condo.c.get();
    }
}

// A number already stored stops the run at the unit that would take it,
// wherever it falls in the run's numbers; numbers outside them never stop it.
TEST_F(AutoIssueFixture, StoredNumberStopsTheRunAtTheUnitThatWouldTakeIt)
{
    struct Case
    {
        const char *stored;
        int issued;
        const char *failedUnit; // empty: the run completes
        const char *fnreci;
    };
    const Case cases[] = {
        {"000121", 0, "010101", "000120"}, {"000123", 2, "020201", "000122"},
        {"000120", 3, "", "000123"},       {"000124", 3, "", "000123"},
        {"12345", 3, "", "000123"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.stored);
        Condominium fresh;
        c = fresh.c.get();
        c->exec(QStringLiteral("INSERT INTO Recibos (codigo, codap, situacao) VALUES "
                               "(?, '999999', 'B')"),
                {QString::fromLatin1(k.stored)});
        const AutoIssueResult res = run();
        const bool stops = *k.failedUnit != '\0';
        EXPECT_EQ(res.outcome, stops ? Outcome::Interrupted : Outcome::Completed);
        EXPECT_EQ(res.issued, k.issued);
        EXPECT_EQ(res.failedUnit, QString::fromLatin1(k.failedUnit));
        if (stops) {
            EXPECT_TRUE(res.error.contains(QString::fromLatin1(k.stored)));
        }
        EXPECT_EQ(receipts(), k.issued + 1);
        EXPECT_EQ(fnreci(), QString::fromLatin1(k.fnreci));
        c = condo.c.get();
    }
}

// While the operator reads the confirmation, a unit's fee and payment place
// change and another unit is deleted: the run writes each unit as it stands
// when the run begins, and reports the deleted one as not issued.
TEST_F(AutoIssueFixture, UnitsAreWrittenAsTheyStandWhenTheRunBegins)
{
    db::Connection other(
        db::connectionString(condo.folder.path(), QStringLiteral("Con001.mdb"), QString()));
    ui::ScriptedResponder r({Answer::Yes, Answer::Yes});
    r.whileShown([&](const ui::ShownBox &box) {
        if (!box.text.startsWith(QStringLiteral("Foram selecionados")))
            return;
        other.exec(QStringLiteral("UPDATE Aptos SET honor = 4000000, tipcob = '3', "
                                  "tipbolbco = NULL WHERE codigo = '010101'"));
        other.exec(QStringLiteral("DELETE FROM Aptos WHERE codigo = '010102'"));
    });
    const AutoIssueResult res = Emissao_Automatica(*c);
    EXPECT_EQ(res.outcome, Outcome::Completed);
    EXPECT_EQ(res.selected, 3);
    EXPECT_EQ(res.issued, 2);
    EXPECT_EQ(res.vanished, QStringList{QStringLiteral("010102")});
    EXPECT_EQ(r.texts().last(), QStringLiteral("1 apartamento(s) selecionado(s) não foram "
                                               "emitidos: deixaram de estar cadastrados "
                                               "durante a emissão: 010102."));
    EXPECT_EQ(issuedUnits(), (QStringList{"010101", "020201"}));
    const auto first = c->first(QStringLiteral("SELECT * FROM Recibos WHERE codap = '010101'"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(QStringLiteral("codigo")), QStringLiteral("000121"));
    EXPECT_EQ(first->money(QStringLiteral("valor0")), m("400"));
    EXPECT_EQ(first->money(QStringLiteral("vtoth")), m("455"));
    EXPECT_EQ(first->text(QStringLiteral("Tipcob")), QStringLiteral("3"));
    EXPECT_EQ(first->text(QStringLiteral("Tipbolbco")), QString());
    EXPECT_FALSE(first->isNull(QStringLiteral("Tipbolbco")));
    EXPECT_EQ(fnreci(), QStringLiteral("000122"));
}

// While the question is up, another station changes a selected unit so that
// the selection no longer takes it, or changes the issue's settings.
TEST_F(AutoIssueFixture, WhatChangedWhileTheQuestionWasUpIsLeftOutAndNamed)
{
    const QString leftOut =
        QStringLiteral("1 apartamento(s) selecionado(s) não foram emitidos: foram alterados em "
                       "outra estação e deixaram de atender à seleção desta emissão: 010102.");
    const QString failed =
        QStringLiteral("A emissão automática não pôde ser gravada, nenhum recibo foi emitido: ")
        + msg::ParametrosAlterados;
    struct Case
    {
        const char *meanwhile;
        Outcome outcome;
        QStringList issued;
        QString told; // empty: nothing after the question
    };
    const Case cases[] = {
        {"UPDATE Aptos SET situ = 'I' WHERE codigo = '010102'",
         Outcome::Completed,
         {"010101", "020201"},
         leftOut},
        {"UPDATE Aptos SET diavcto = '' WHERE codigo = '010102'",
         Outcome::Completed,
         {"010101", "020201"},
         leftOut},
        {"UPDATE Aptos SET tipcob = NULL WHERE codigo = '010102'",
         Outcome::Completed,
         {"010101", "020201"},
         leftOut},
        {"UPDATE Parametros SET fmvcto = '03/2024'", Outcome::Failed, {}, failed},
        {"UPDATE Parametros SET fCpTc = 'Mar/2024'", Outcome::Failed, {}, failed},
        // The last number alone is the run's to continue from.
        {"UPDATE Parametros SET fnreci = '000130'",
         Outcome::Completed,
         {"010101", "010102", "020201"},
         {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.meanwhile);
        Condominium fresh;
        c = fresh.c.get();
        db::Connection other(
            db::connectionString(fresh.folder.path(), QStringLiteral("Con001.mdb"), QString()));
        ui::ScriptedResponder r({Answer::Yes});
        r.whileShown([&](const ui::ShownBox &box) {
            if (box.text.startsWith(QStringLiteral("Foram selecionados")))
                other.exec(QString::fromUtf8(k.meanwhile));
        });
        const AutoIssueResult res = Emissao_Automatica(*c);
        EXPECT_EQ(res.outcome, k.outcome);
        EXPECT_EQ(issuedUnits(), k.issued);
        EXPECT_EQ(r.texts().size(), k.told.isEmpty() ? 1 : 2);
        EXPECT_EQ(r.texts().last(), k.told.isEmpty() ? r.texts().first() : k.told);
        c = condo.c.get();
    }
}

// A unit that fails after a unit was deleted during the run: the units
// before it stay as the run left them (the deleted one still gone and not
// counted as issued), nothing of the failed one stays.
TEST_F(AutoIssueFixture, FailureAfterASkippedUnitKeepsWhatCameBefore)
{
    c->execRaw(QStringLiteral("CREATE TRIGGER falha BEFORE INSERT ON Recibos "
                              "WHEN NEW.codap = '020201' "
                              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    db::Connection &conn = *c;
    const AutoIssueResult res = run({Answer::Yes}, [&conn](const QString &, int position) {
        if (position == 0)
            conn.exec(QStringLiteral("DELETE FROM Aptos WHERE codigo = '010102'"));
    });
    EXPECT_EQ(res.outcome, Outcome::Interrupted);
    EXPECT_EQ(res.issued, 1);
    EXPECT_EQ(res.vanished, QStringList{QStringLiteral("010102")});
    EXPECT_EQ(res.failedUnit, QStringLiteral("020201"));
    EXPECT_EQ(res.fnreci, QStringLiteral("000121"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo || ':' || codap) FROM "
                                       "(SELECT * FROM Recibos ORDER BY codigo)"))
                  .toString(),
              QStringLiteral("000121:010101"));
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT count(*) FROM Aptos WHERE codigo = '010102'")).toInt(), 0);
    const auto third = c->first(QStringLiteral("SELECT * FROM Aptos WHERE codigo = '020201'"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text(QStringLiteral("nrecibo")), QStringLiteral("000000"));
    EXPECT_EQ(fnreci(), QStringLiteral("000121"));
}

// The counter the run advances is gone by the time it is written: the
// receipts would keep numbers the next run gives again, so none is kept.
TEST_F(AutoIssueFixture, CounterThatCannotBeWrittenKeepsNothing)
{
    db::Connection &conn = *c;
    const AutoIssueResult res = run({Answer::Yes}, [&conn](const QString &, int position) {
        if (position == 0)
            conn.exec(QStringLiteral("DELETE FROM Parametros"));
    });
    EXPECT_EQ(res.outcome, Outcome::Failed);
    EXPECT_EQ(res.issued, 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Recibos")).toInt(), 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Parametros")).toInt(), 1);
    EXPECT_EQ(fnreci(), QStringLiteral("000120"));
}

// While the operator reads the confirmation, another station issues this
// issue: unit 010101 alone, or the whole run. Those units are skipped and
// said to be issued elsewhere (not "left without receipt"), and the others are
// numbered on from the other station's last number.
TEST_F(AutoIssueFixture, RunThatLosesARaceToAnotherStationSaysSo)
{
    const QString elsewhere = QStringLiteral(
        "%1 apartamento(s) selecionado(s) não foram emitidos: outra estação emitiu os seus "
        "recibos desta emissão enquanto esta começava.");
    struct Case
    {
        bool wholeRun;
        int issued;
        QStringList receipts; // "number:unit", after both stations
        const char *fnreci;
    };
    const Case cases[] = {
        {false, 2, {"000121:010101", "000122:010102", "000123:020201"}, "000123"},
        {true, 0, {"000121:010101", "000122:010102", "000123:020201"}, "000123"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.wholeRun ? "whole run" : "one unit");
        Condominium fresh;
        c = fresh.c.get();
        db::Connection other(
            db::connectionString(fresh.folder.path(), QStringLiteral("Con001.mdb"), QString()));
        bool raced = false;
        ui::ScriptedResponder r({Answer::Yes, Answer::Yes});
        r.whileShown([&](const ui::ShownBox &box) {
            if (raced || !box.text.startsWith(QStringLiteral("Foram selecionados")))
                return;
            raced = true;
            if (k.wholeRun) {
                Emissao_Automatica(other);
                return;
            }
            db::Transaction t(other);
            other.exec(QStringLiteral("UPDATE Aptos SET nemis = '1', demis = '2024-02-01', "
                                      "nrecibo = '000121' WHERE codigo = '010101'"));
            other.exec(QStringLiteral("INSERT INTO Recibos (codigo, codap, nemis, demis, "
                                      "situacao) VALUES ('000121', '010101', '1', '2024-02-01', "
                                      "'A')"));
            other.exec(QStringLiteral("UPDATE Parametros SET fnreci = '000121'"));
            t.commit();
        });
        const AutoIssueResult res = Emissao_Automatica(*c);
        EXPECT_EQ(res.outcome, Outcome::Completed);
        EXPECT_EQ(res.issued, k.issued);
        EXPECT_EQ(res.issuedElsewhere, 3 - k.issued);
        EXPECT_EQ(res.fnreci, QString::fromLatin1(k.fnreci));
        EXPECT_EQ(r.texts().last(), elsewhere.arg(3 - k.issued));
        for (const QString &t : r.texts())
            EXPECT_FALSE(t.contains(QStringLiteral("sem recibo"))) << t.toStdString();
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo || ':' || codap) FROM "
                                           "(SELECT * FROM Recibos ORDER BY codigo)"))
                      .toString(),
                  k.receipts.join(u','));
        EXPECT_EQ(fnreci(), QString::fromLatin1(k.fnreci));
        c = condo.c.get();
    }
}

TEST_F(AutoIssueFixture, RefusedOrDeclinedRunsWriteNothing)
{
    struct Case
    {
        const char *name;
        const char *column;
        QVariant value;
        QList<Answer> answers;
        Outcome outcome;
        QString message;
    };
    const Case cases[] = {
        {"no issue date", "fdemis", QVariant(), {}, Outcome::Refused, msg::DataEmissaoInvalida},
        {"no due month", "fmvcto", QVariant(), {}, Outcome::Refused, msg::MesVencimentoInvalido},
        {"month 13",
         "fmvcto",
         QStringLiteral("13/2024"),
         {},
         Outcome::Refused,
         msg::MesVencimentoInvalido},
        {"numbers used up",
         "fnreci",
         QStringLiteral("999999"),
         {},
         Outcome::Refused,
         msg::NumeracaoEsgotada},
        {"group with no unit",
         "fsempr",
         QStringLiteral("3"),
         {},
         Outcome::NothingToIssue,
         msg::NadaParaEmitir},
        {"operator says No",
         "fnemis",
         QStringLiteral("1"),
         {Answer::No},
         Outcome::Declined,
         QStringLiteral("Foram selecionados 3 recibos para esta condição, inicia a emissão ?")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const QString saved = c->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(k.column)
                                        + QStringLiteral(" FROM Parametros"))
                                  .toString();
        setParameter(QString::fromLatin1(k.column), k.value);
        const QString before = state();
        EXPECT_EQ(run(k.answers).outcome, k.outcome);
        EXPECT_EQ(messages, QStringList{k.message});
        EXPECT_EQ(state(), before);
        setParameter(QString::fromLatin1(k.column), saved);
    }
}

// Groups "2" and "3" price the fee by their own reference values.
TEST_F(AutoIssueFixture, EachReferenceGroupUsesItsOwnValue)
{
    IssueParameters p = readIssueParameters(*c);
    p.fvref = {m("100"), m("40"), m("7,5")};
    writeIssueParameters(*c, p);
    c->exec(QStringLiteral("UPDATE Aptos SET situ = '2', refer = 3 WHERE codigo = '010102'"));
    c->exec(QStringLiteral("UPDATE Aptos SET situ = '3', refer = 1.5 WHERE codigo = '020201'"));
    EXPECT_EQ(run().issued, 3);
    const auto fee = [&](const char *unit) {
        const auto r =
            c->first(QStringLiteral("SELECT refer0, valor0 FROM Recibos WHERE codap = ?"),
                     {QString::fromLatin1(unit)});
        return r ? QString::number(r->real(QStringLiteral("refer0"))) + u'|'
                       + r->money(QStringLiteral("valor0")).toString()
                 : QString();
    };
    EXPECT_EQ(fee("010102"), QStringLiteral("3|120,00"));
    EXPECT_EQ(fee("020201"), QStringLiteral("1.5|11,25"));
}

// The run keeps its undo pages in memory (never a temporary file
// every later unit would write to), and the connection's settings come back
// after the run, whether it completes or stops at a unit.
TEST_F(AutoIssueFixture, UndoPagesStayInMemoryAndTheSettingsComeBack)
{
    const auto setting = [this](const char *name) {
        return c->scalar(QStringLiteral("PRAGMA ") + QLatin1String(name)).toLongLong();
    };
    c->execRaw(QStringLiteral("PRAGMA temp_store = 1"));
    const qint64 cache = setting("cache_size");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "stopped" : "completed");
        QList<qint64> during;
        const AutoIssueResult res = run({Answer::Yes}, [&](const QString &, int position) {
            during << setting("temp_store");
            if (fails && position == 1)
                throw db::DbError(QStringLiteral("disco cheio"));
        });
        EXPECT_EQ(res.outcome, fails ? Outcome::Interrupted : Outcome::Completed);
        ASSERT_FALSE(during.isEmpty());
        EXPECT_EQ(during, QList<qint64>(during.size(), 2));
        EXPECT_EQ(setting("temp_store"), 1);
        EXPECT_EQ(setting("cache_size"), cache);
        // The next pass finds units to issue again.
        c->exec(QStringLiteral("DELETE FROM Recibos"));
        c->exec(QStringLiteral("UPDATE Aptos SET nemis = '0'"));
        c->exec(QStringLiteral("UPDATE Parametros SET fnreci = '000120'"));
    }
}
