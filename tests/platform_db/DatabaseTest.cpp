/*
 * Checks the database layer against real files in scratch program folders. It covers connection
 * strings, opening missing, damaged or empty files, typed and bound values, the PTBR collation,
 * transactions and savepoints, the operator's error texts, lookup of columns by name, streaming
 * reads, and the Money type's parsing, formatting and rounding. Tests built on DbFixture get
 * condominium database 1 with a table t to write into. The Collation and MoneyType tests and the
 * connection string format check need no file at all.
 */
#include "platform/db/Database.h"

#include "platform/db/Collation.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace db;

namespace {
// A condominium database with a scratch table to exercise the layer.
struct DbFixture : ::testing::Test
{
    // Declared before c, so the folder is built before the connection and destroyed only after the
    // connection has closed its file.
    qvtest::ProgramFolder folder;
    std::unique_ptr<Connection> c;
    void SetUp() override
    {
        // The error texts further down name Con001.mdb, the file this connection opens.
        c = std::make_unique<Connection>(folder.makeCondominium(1));
        // Only nome declares the PTBR collation, so equality and ORDER BY on nome go through
        // comparePtBr. The other columns compare by the engine's default rules.
        c->execRaw(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, nome TEXT COLLATE PTBR, "
                                  "valor INTEGER, dia TEXT, sim INTEGER)"));
    }
};
} // namespace

TEST(ConnectionString, KeepsTheExactFormAndYieldsItsDataSource)
{
    // An empty password still yields the password field, with nothing after its equals sign.
    const QString cs =
        connectionString(QStringLiteral("/opt/cond/"), QStringLiteral("Con007.mdb"), {});
    // The whole string must match character for character, including the space after "false;" and
    // the final semicolon.
    EXPECT_EQ(cs, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=false; "
                                 "Data Source=/opt/cond/Con007.mdb;Jet OLEDB:Database Password=;"));
    EXPECT_TRUE(cs.endsWith(QStringLiteral(";Jet OLEDB:Database Password=;")));
    // dataSourceOf reads back exactly the folder plus file name that went in.
    EXPECT_EQ(dataSourceOf(cs), QStringLiteral("/opt/cond/Con007.mdb"));
}

// Any folder works: a ";" or a quote in its path stays part of the data source.
TEST(ConnectionString, AnyFolderNameSurvivesTheRoundTrip)
{
    // Each folder has a semicolon, a quote of either kind or a space, all characters that could
    // end or quote a field. The password "s;1" adds one more semicolon after the data source.
    for (const char *folder : {"/opt/cond;antigo/", "/dados/\"cond\";x/", "/a'b\";c/",
                               "/opt/cond '07/", "/opt/ cond/"}) {
        const QString f = QString::fromUtf8(folder);
        const QString cs = connectionString(f, QStringLiteral("Con007.mdb"), QStringLiteral("s;1"));
        EXPECT_EQ(dataSourceOf(cs), f + QStringLiteral("Con007.mdb")) << folder;
        EXPECT_TRUE(cs.startsWith(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;"))) << folder;
    }

    // A parsed string is not enough, so a real database is also opened from a folder whose name
    // holds a semicolon.
    qvtest::ProgramFolder base(qvtest::ProgramFolder::Empty);
    const QString folder = base.path() + QStringLiteral("cond;antigo/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + QStringLiteral("Razozoz.mdb"),
                            folder + QStringLiteral("Con000.mdb")));
    // QFile::copy keeps the source file's permissions, so owner read and write are set for the
    // engine to open the copy.
    QFile::setPermissions(folder + QStringLiteral("Con000.mdb"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Connection c(connectionString(folder, QStringLiteral("Con000.mdb"), {}));
    EXPECT_EQ(c.path(), folder + QStringLiteral("Con000.mdb"));
    // The copied database opens with an empty Usuarios table, so the engine was given the intended
    // path.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Usuarios")).toInt(), 0);
}

TEST(Connection, MissingFileIsAnErrorAndCreatesNothing)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString cs = connectionString(folder.path(), QStringLiteral("Con000.mdb"), {});
    // Connection opens existing files only. The next check confirms that a failed open left no new
    // file behind.
    EXPECT_THROW(Connection c(cs), DbError);
    EXPECT_FALSE(folder.exists(QStringLiteral("Con000.mdb")));
}

TEST(Connection, DamagedFileIsAnErrorWithTheEngineText)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    QFile f(folder.file(QStringLiteral("Con000.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file of a plausible size whose content is not a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        Connection c(folder.systemConnection());
        FAIL() << "opened a damaged file";
    } catch (const DbError &e) {
        // Only a non-empty engine text is required here; the exact wording is checked in
        // FileThatIsNoDatabaseIsNamedWithTheReason.
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST_F(DbFixture, TextsAreStoredAsTyped)
{
    // The samples hold quotes, SQL-like text and accents. Bound as parameters, they must come back
    // byte for byte and never act as SQL.
    const QStringList samples = {QStringLiteral("O'Brien"), QStringLiteral("Aspas \"duplas\""),
                                 QStringLiteral("nome"), QStringLiteral("'; DROP TABLE t; --"),
                                 QStringLiteral("Ação çedilha")};
    for (const QString &s : samples)
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES (?)"), {s});
    const Rows r = c->query(QStringLiteral("SELECT nome FROM t ORDER BY id"));
    ASSERT_EQ(r.size(), samples.size());
    for (int i = 0; i < samples.size(); ++i)
        EXPECT_EQ(r[i].text(QStringLiteral("NOME")), samples[i]);
}

TEST_F(DbFixture, NameLookupIgnoresCaseButNotAccents)
{
    c->exec(QStringLiteral("INSERT INTO t (nome) VALUES (?)"), {QStringLiteral("JOÃO")});
    // PTBR equality folds case, so 'joão' finds 'JOÃO'. An accent is a difference, so 'joao' finds
    // nothing.
    EXPECT_TRUE(
        c->first(QStringLiteral("SELECT id FROM t WHERE nome = ?"), {QStringLiteral("joão")}));
    EXPECT_FALSE(
        c->first(QStringLiteral("SELECT id FROM t WHERE nome = ?"), {QStringLiteral("joao")}));
}

TEST_F(DbFixture, AccentedNamesSortBesideTheirBaseLetter)
{
    for (const char *n : {"Zulmira", "Álvaro", "beatriz", "Alvaro", "Élcio", "Eduardo", "alberto"})
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES (?)"), {QString::fromUtf8(n)});
    QStringList order;
    for (const Row &r : c->query(QStringLiteral("SELECT nome FROM t ORDER BY nome")))
        order << r.text(QStringLiteral("nome"));
    // Case is ignored ("alberto" before "Alvaro") and an accented name sits right after its bare
    // twin ("Alvaro", then "Álvaro"), never after later letters.
    EXPECT_EQ(order.join(u','),
              QStringLiteral("alberto,Alvaro,Álvaro,beatriz,Eduardo,Élcio,Zulmira"));
}

TEST_F(DbFixture, TypedValuesRoundTrip)
{
    // Money is bound through QVariant as whole units, the date as text and the bool as an integer.
    c->exec(QStringLiteral("INSERT INTO t (valor, dia, sim) VALUES (?, ?, ?)"),
            {QVariant::fromValue(Money::fromUnits(12345678)), QDate(2026, 12, 31), true});
    const Row r = *c->first(QStringLiteral("SELECT valor, dia, sim FROM t"));
    EXPECT_EQ(r.money(QStringLiteral("valor")), Money::fromUnits(12345678));
    // The date is stored as ISO text, so it reads back both as that text and as a QDate.
    EXPECT_EQ(r.text(QStringLiteral("dia")), QStringLiteral("2026-12-31"));
    EXPECT_EQ(r.date(QStringLiteral("dia")), QDate(2026, 12, 31));
    EXPECT_TRUE(r.yesNo(QStringLiteral("sim")));
}

TEST_F(DbFixture, MoneySumsAreExact)
{
    // 0.1 + 0.2 ten thousand times: floating point would drift.
    Transaction tx(*c);
    // Each pass stores 0,10 (1000 units) and 0,20 (2000 units). Over 1000 passes that is 3,000,000
    // units, exactly 300 reais, because only integers are added.
    for (int i = 0; i < 1000; ++i) {
        c->exec(QStringLiteral("INSERT INTO t (valor) VALUES (?)"),
                {QVariant::fromValue(*Money::parse(QStringLiteral("0,10")))});
        c->exec(QStringLiteral("INSERT INTO t (valor) VALUES (?)"),
                {QVariant::fromValue(*Money::parse(QStringLiteral("0,20")))});
    }
    tx.commit();
    // sum over an integer column stays an integer, read with toLongLong and rewrapped as units.
    const Money total =
        Money::fromUnits(c->scalar(QStringLiteral("SELECT sum(valor) FROM t")).toLongLong());
    EXPECT_EQ(total, Money::fromReais(300));
    EXPECT_EQ(total.toString(), QStringLiteral("300,00"));
}

TEST_F(DbFixture, UncommittedTransactionLeavesNothing)
{
    {
        // The Transaction goes out of scope without commit, and its destructor must undo both
        // inserts.
        Transaction tx(*c);
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES ('a')"));
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES ('b')"));
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
}

TEST_F(DbFixture, FailedSavepointIsUndoneAloneInsideTheRun)
{
    // The outer transaction holds both savepoints. The name "unidade" is reused once the first
    // savepoint has ended.
    Transaction tx(*c);
    {
        Savepoint sp(*c, QStringLiteral("unidade"));
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES ('kept')"));
        // Released, so 'kept' stays within the outer transaction.
        sp.release();
    }
    {
        // Left without release, this savepoint undoes only 'undone'. The commit below still writes
        // 'kept'.
        Savepoint sp(*c, QStringLiteral("unidade"));
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES ('undone')"));
    }
    tx.commit();
    const Rows r = c->query(QStringLiteral("SELECT nome FROM t"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].text(QStringLiteral("nome")), QStringLiteral("kept"));
}

// Values bound one by one land with their types (an empty text stays a
// text, never Null), each run starts from no values, and a failure reaches
// the caller without leaving the statement unusable.
TEST_F(DbFixture, ValuesBoundOneByOneLandAsTyped)
{
    // Prepared once and run several times. Binding indexes start at 0.
    Statement insert(*c,
                     QStringLiteral("INSERT INTO t (id, nome, valor, dia) VALUES (?, ?, ?, ?)"));
    const QByteArray name = QStringLiteral("Conceição").toUtf8();
    insert.bindInteger(0, 1);
    insert.bindText(1, name);
    // The largest qint64 must arrive unnarrowed, as shown by 9223372036854775807 in the expected
    // rows.
    insert.bindInteger(2, std::numeric_limits<qint64>::max());
    // A real bound into dia, a TEXT column, comes back as the text "2.5", as the typeof column
    // shows.
    insert.bindReal(3, 2.5);
    EXPECT_EQ(insert.execBound(), 1);
    insert.bindInteger(0, 2);
    // An empty QByteArray binds as an empty text: row 2 has typeof text, not null.
    insert.bindText(1, QByteArray());
    // dia is left unbound on this run, and row 2 still has dia null. So each execBound clears the
    // previous run's bindings.
    insert.bindNull(2);
    EXPECT_EQ(insert.execBound(), 1);
    insert.bindInteger(0, 3); // the rest as no value
    EXPECT_EQ(insert.execBound(), 1);
    insert.bindInteger(0, 1);
    // Reusing id 1 violates the primary key. The throw must leave the statement ready, as the
    // insert of id 4 shows.
    EXPECT_THROW(insert.execBound(), DbError); // the key is taken
    insert.bindInteger(0, 4);
    EXPECT_EQ(insert.execBound(), 1);

    QStringList got;
    for (const Row &r : c->query(QStringLiteral(
             "SELECT id, nome, typeof(nome), valor, typeof(valor), dia, typeof(dia) FROM t")))
        got << QStringList({r.text("id"), r.value(1).toString(), r.value(2).toString(),
                            r.value(3).toString(), r.value(4).toString(), r.value(5).toString(),
                            r.value(6).toString()})
                   .join(u'|');
    EXPECT_EQ(got,
              (QStringList{"1|Conceição|text|9223372036854775807|integer|2.5|text",
                           "2||text||null||null", "3||null||null||null", "4||null||null||null"}));
    // Rows 3 and 4 have id > 2, so execBound returns a change count of 2.
    Statement changed(*c, QStringLiteral("UPDATE t SET valor = 1 WHERE id > ?"));
    changed.bindInteger(0, 2);
    EXPECT_EQ(changed.execBound(), 2);
}

// The transaction a failure of the engine ended is seen as ended.
TEST_F(DbFixture, ConnectionTellsWhetherATransactionIsOpen)
{
    // inTransaction asks the connection's real state, not a flag kept by Transaction.
    EXPECT_FALSE(c->inTransaction());
    {
        Transaction tx(*c);
        EXPECT_TRUE(c->inTransaction());
        // A raw ROLLBACK ends the transaction without Transaction's knowledge.
        c->execRaw(QStringLiteral("ROLLBACK"));
        EXPECT_FALSE(c->inTransaction());
    }
    // The Transaction destructor has just run on an already ended transaction. A throw there would
    // have ended the program, so reaching this check proves it stayed quiet.
    EXPECT_FALSE(c->inTransaction());
}

TEST_F(DbFixture, EngineErrorsReachTheCaller)
{
    // A write to a missing table and a read with a syntax error both throw DbError.
    EXPECT_THROW(c->exec(QStringLiteral("INSERT INTO nao_existe VALUES (1)")), DbError);
    EXPECT_THROW(c->query(QStringLiteral("SELEC nada")), DbError);
}

// The operator reads what was being done and on which file, then the engine's
// own words for a statement the file refuses, or the cause alone for a file
// another station holds.
TEST_F(DbFixture, EngineErrorsSayWhatWasDoneAndOnWhichFile)
{
    // Returns the DbError text, or "(no error)" so that a missing throw shows as a mismatched
    // string.
    const auto textOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const DbError &e) {
            return e.text();
        }
        return QStringLiteral("(no error)");
    };
    // Reads are reported as "ler", followed by the file name and the engine's own words.
    EXPECT_EQ(textOf([&] { c->query(QStringLiteral("SELECT * FROM TpAp2")); }),
              QStringLiteral("Não foi possível ler o banco de dados Con001.mdb: no such table: "
                             "TpAp2"));
    // The Statement constructor prepares the SQL, so an unknown column fails at construction,
    // before any run.
    EXPECT_EQ(textOf([&] { Statement(*c, QStringLiteral("SELECT x FROM t")); }),
              QStringLiteral("Não foi possível ler o banco de dados Con001.mdb: no such column: "
                             "x"));
    // The condominium schema limits Eventos.codigo to 3 characters, so "1234" fails its CHECK.
    // Writes are reported as "gravar".
    EXPECT_EQ(textOf([&] {
                  c->exec(QStringLiteral("INSERT INTO Eventos (codigo) VALUES (?)"),
                          {QStringLiteral("1234")});
              }),
              QStringLiteral("Não foi possível gravar no banco de dados Con001.mdb: CHECK "
                             "constraint failed: length(codigo) <= 3"));

    // Another station holds the file: said so, without waiting here.
    Connection other(connectionString(folder.path(), QStringLiteral("Con001.mdb"), {}));
    // The other connection opens a transaction and writes through it, so it holds the file for
    // writing until it is destroyed.
    Transaction holding(other);
    other.exec(QStringLiteral("INSERT INTO t (nome) VALUES ('outra estação')"));
    // With no busy timeout, the engine reports the file as taken at once instead of waiting.
    c->execRaw(QStringLiteral("PRAGMA busy_timeout = 0"));
    // Even a bare Transaction fails here, not only the DELETE, so opening a Transaction already
    // needs the file for writing.
    for (const std::function<void()> &write :
         {std::function<void()>([&] { Transaction t(*c); }),
          std::function<void()>([&] { c->exec(QStringLiteral("DELETE FROM t")); })}) {
        try {
            write();
            ADD_FAILURE() << "written while another connection held the file";
        } catch (const DbError &e) {
            // inUse marks a file held by another station. Its text replaces the engine's wording
            // with advice to try again.
            EXPECT_TRUE(e.inUse());
            // In words alone: the engine's own text tells the operator nothing.
            EXPECT_EQ(e.text(), QStringLiteral("O banco de dados Con001.mdb está em uso por outra "
                                               "estação; tente novamente."));
        }
    }
}

TEST(Connection, FileThatIsNoDatabaseIsNamedWithTheReason)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    struct Case
    {
        QByteArray content;
        QString text;
    };
    // An empty file gets its own reason, naming 0 bytes; other junk gets the engine's "file is not
    // a database".
    const Case cases[] = {
        {QByteArray(4096, 'x'), QStringLiteral("Não foi possível abrir o banco de dados "
                                               "Con000.mdb: file is not a database")},
        {QByteArray(), QStringLiteral("Não foi possível abrir o banco de dados Con000.mdb: o "
                                      "arquivo está vazio (0 bytes)")},
    };
    for (const Case &k : cases) {
        QFile f(folder.file(QStringLiteral("Con000.mdb")));
        // Truncate is needed because the second case writes fewer bytes than the first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.content);
        f.close();
        try {
            Connection c(folder.systemConnection());
            ADD_FAILURE() << "opened " << k.content.size() << " bytes";
        } catch (const DbError &e) {
            EXPECT_EQ(e.text(), k.text);
        }
        // The size is unchanged after each case, so a failed open wrote nothing. The empty file is
        // not turned into a database.
        EXPECT_EQ(QFileInfo(f).size(), k.content.size()); // nothing written into it
    }
}

TEST(Collation, ComparesAsPortugueseReadersExpect)
{
    struct Case
    {
        const char *a, *b;
        int expected;
    };
    // comparePtBr returns -1, 0 or 1. Case alone ties, an accent sorts after its bare letter
    // ("ceu" before "Céu"), and a prefix sorts first ("Ana" before "Anabela").
    const Case cases[] = {
        {"joão", "JOÃO", 0},      {"Alvaro", "Álvaro", -1}, {"Álvaro", "Beatriz", -1},
        {"Zulmira", "Álvaro", 1}, {"ceu", "Céu", -1},       {"Ana", "ana", 0},
        {"Ana", "Anabela", -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(comparePtBr(QString::fromUtf8(k.a), QString::fromUtf8(k.b)), k.expected)
            << k.a << " vs " << k.b;
}

// A text's collation key, made once, orders as the collation orders the texts.
TEST(Collation, KeysCompareAsTheirTexts)
{
    // These 20 texts include an empty one, a leading underscore and numbers ("Élson 10" against
    // "Elson 9"). All 400 ordered pairs are compared.
    const char *texts[] = {"joão",    "JOÃO", "joao",  "Alvaro", "Álvaro",   "álvaro",  "Beatriz",
                           "Zulmira", "ceu",  "Céu",   "Ana",    "ana",      "Anabela", "",
                           "Ação",    "acao", "Acção", "_x",     "Élson 10", "Elson 9"};
    for (const char *a : texts)
        for (const char *b : texts) {
            const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
            // A key built once per text must give the same result as comparing the texts, sign and
            // value alike, so sorts can compare keys instead.
            EXPECT_EQ(compareKeys(keyPtBr(x), keyPtBr(y)), comparePtBr(x, y)) << a << " vs " << b;
        }
}

// A column is found by name without regard to case; of two columns of the
// same name the first one answers.
TEST_F(DbFixture, RowFindsColumnsByNameAsTheStatementSpellsThem)
{
    c->exec(QStringLiteral("INSERT INTO t (id, nome, valor) VALUES (1, 'Ana', 5)"));
    // Codigo (id) and codigo (valor) clash, so the first, at 0, answers. nome, NOME and Nome
    // clash, so nome at 1 answers. valor is aliased away, and neither it nor "" is found.
    const auto r = c->first(QStringLiteral(
        "SELECT id AS Codigo, nome, valor AS codigo, nome AS NOME, valor AS Nome FROM t"));
    ASSERT_TRUE(r);
    const struct
    {
        const char *column;
        int index;
    } cases[] = {{"codigo", 0}, {"CODIGO", 0}, {"Codigo", 0}, {"nome", 1},
                 {"NOME", 1},   {"Nome", 1},   {"valor", -1}, {"", -1}};
    for (const auto &k : cases)
        EXPECT_EQ(r->indexOf(QString::fromLatin1(k.column)), k.index) << k.column;
    EXPECT_EQ(r->text(QStringLiteral("NOME")), QStringLiteral("Ana"));
    // A name that is not found makes value() throw instead of returning a null.
    EXPECT_THROW(r->value(QStringLiteral("valor")), DbError);

    // The same while a result is stepped through.
    c->each(QStringLiteral("SELECT id AS Codigo, nome, valor AS codigo, nome AS NOME FROM t"), {},
            [&](const RowView &v) {
                for (const auto &k : cases)
                    EXPECT_EQ(v.indexOf(QString::fromLatin1(k.column)), k.index) << k.column;
                EXPECT_EQ(v.text(v.column(QStringLiteral("NOME"))), QStringLiteral("Ana"));
                EXPECT_THROW(v.column(QStringLiteral("valor")), DbError);
            });

    // The same through a prepared statement, run twice.
    Statement st(*c, QStringLiteral("SELECT valor AS Nome, nome FROM t WHERE id = ?"));
    // The second run shows the name lookup still holds after the statement is reset.
    for (int i = 0; i < 2; ++i) {
        const auto row = st.first({1});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->integer(QStringLiteral("nome")), 5);
    }
}

TEST(MoneyType, ParsesFormatsAndRounds)
{
    struct Case
    {
        const char *in;
        qint64 units;
        const char *shown;
    };
    // One real is 10000 units ("0,5" gives 5000). "R$ " is skipped, and a single point followed by
    // two digits ("1234.56") is read as the decimal mark. "1,0050" keeps all four decimals and
    // shows as 1,01 at two.
    const Case cases[] = {
        {"1.234,56", 12345600, "1.234,56"},
        {"0,5", 5000, "0,50"},
        {"-3", -30000, "-3,00"},
        {"R$ 10,00", 100000, "10,00"},
        {"1234.56", 12345600, "1.234,56"},
        {"1,0050", 10050, "1,01"},
    };
    for (const Case &k : cases) {
        const auto m = Money::parse(QString::fromUtf8(k.in));
        ASSERT_TRUE(m) << k.in;
        EXPECT_EQ(m->units(), k.units) << k.in;
        EXPECT_EQ(m->toString(), QString::fromUtf8(k.shown)) << k.in;
    }
    // Any precision, with or without points between thousands, rounded half
    // up at the precision shown, up to the type's own limits.
    struct Shown
    {
        qint64 units;
        int decimals;
        bool thousands;
        const char *text;
    };
    // -50 is -0,005, which rounds half up to zero and prints "0,00" with no minus sign. -51 is
    // -0,0051 and rounds to -0,01. 999 at three decimals is 0,0999, which rounds to "0,100".
    const Shown shown[] = {
        {12345678900, 2, true, "1.234.567,89"},
        {12345678900, 2, false, "1234567,89"},
        {-12345678900, 0, true, "-1.234.568"},
        {-50, 2, true, "0,00"},
        {-51, 2, true, "-0,01"},
        {999, 3, false, "0,100"},
        {1234, 4, true, "0,1234"},
        {0, 0, true, "0"},
        {1000000000, 2, true, "100.000,00"},
        {std::numeric_limits<qint64>::max(), 4, true, "922.337.203.685.477,5807"},
        {std::numeric_limits<qint64>::min(), 4, true, "-922.337.203.685.477,5808"},
    };
    for (const Shown &k : shown)
        EXPECT_EQ(Money::fromUnits(k.units).toString(k.decimals, k.thousands),
                  QString::fromUtf8(k.text))
            << k.units << " " << k.decimals;
    // Rejected: empty text, letters, a second comma, five decimals (more than units hold) and the
    // prefix alone.
    for (const char *bad : {"", "abc", "1,2,3", "1,23456", "R$"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad))) << bad;
    // rounded() keeps four-decimal units but lands on whole cents.
    EXPECT_EQ(Money::fromUnits(10050).rounded(), Money::fromCents(101)); // 1.005 -> 1.01
    EXPECT_EQ(Money::fromUnits(10049).rounded(), Money::fromCents(100));
    // -1,005 plus 0,005 is -1,000, so the floor gives -1,00, not -1,01.
    EXPECT_EQ(Money::fromUnits(-10050).rounded(), Money::fromCents(-100)); // floor(x + 0.005)
}

// At both ends of the type every precision rounds half up without
// overflowing: the largest amount never prints as a negative one, nor the
// smallest as a positive one. Halves go towards +infinity at any precision.
TEST(MoneyType, BothLimitsAtEveryPrecision)
{
    constexpr qint64 maior = std::numeric_limits<qint64>::max(); // ...477,5807
    constexpr qint64 menor = std::numeric_limits<qint64>::min(); // -...477,5808
    struct Case
    {
        qint64 units;
        const char *text[5]; // at 0, 1, 2, 3 and 4 decimals
    };
    // maior at 0 decimals becomes ...478, yet stays positive. -5000 (-0,5) rounds up to "0". -5
    // (-0,0005) rounds to "0,000" at 3 decimals but keeps its sign at 4. -6 at 3 decimals becomes
    // "-0,001".
    const Case cases[] = {
        {maior,
         {"922.337.203.685.478", "922.337.203.685.477,6", "922.337.203.685.477,58",
          "922.337.203.685.477,581", "922.337.203.685.477,5807"}},
        {maior - 7,
         {"922.337.203.685.478", "922.337.203.685.477,6", "922.337.203.685.477,58",
          "922.337.203.685.477,580", "922.337.203.685.477,5800"}},
        {menor,
         {"-922.337.203.685.478", "-922.337.203.685.477,6", "-922.337.203.685.477,58",
          "-922.337.203.685.477,581", "-922.337.203.685.477,5808"}},
        {menor + 8,
         {"-922.337.203.685.478", "-922.337.203.685.477,6", "-922.337.203.685.477,58",
          "-922.337.203.685.477,580", "-922.337.203.685.477,5800"}},
        {-5000, {"0", "-0,5", "-0,50", "-0,500", "-0,5000"}},
        {-15000, {"-1", "-1,5", "-1,50", "-1,500", "-1,5000"}},
        {15000, {"2", "1,5", "1,50", "1,500", "1,5000"}},
        {-5, {"0", "0,0", "0,00", "0,000", "-0,0005"}},
        {5, {"0", "0,0", "0,00", "0,001", "0,0005"}},
        {-6, {"0", "0,0", "0,00", "-0,001", "-0,0006"}},
    };
    for (const Case &k : cases)
        for (int decimals = 0; decimals <= 4; ++decimals)
            EXPECT_EQ(Money::fromUnits(k.units).toString(decimals),
                      QString::fromUtf8(k.text[decimals]))
                << k.units << " at " << decimals;
    // Rounded to cents at the ends: 0,5807 -> 0,58 and -0,5808 -> -0,58.
    EXPECT_EQ(Money::fromUnits(maior).rounded().units(), maior - 7);
    // -...477,5808 plus 0,005 is -...477,5758, whose floor in cents is -...477,58, that is menor +
    // 8.
    EXPECT_EQ(Money::fromUnits(menor).rounded().units(), menor + 8);
    // cents() is the unit count divided by 100 units per cent, as C++ integer division.
    EXPECT_EQ(Money::fromUnits(maior).cents(), maior / 100);
}

// A streaming read gives each value as the whole-result read gives it: Null,
// whole numbers, reals, texts (accented, empty), and dates well and badly
// written, read as every type; through a prepared statement too.
TEST_F(DbFixture, StreamingReadGivesTheValuesOfTheWholeRead)
{
    // x has no declared type, so each value keeps the type it was stored with.
    c->execRaw(QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, x)"));
    // Holds null, integers, reals, texts (accented and empty) and dates well and badly written,
    // including an impossible day and other formats.
    const QVariantList stored = {QVariant(),
                                 qint64(42),
                                 qint64(-7),
                                 2.5,
                                 1.0e20,
                                 QStringLiteral("texto"),
                                 QString::fromUtf8("João Ávila ç"),
                                 QStringLiteral(""),
                                 QStringLiteral("2026-02-28"),
                                 QStringLiteral("2026-02-30"),
                                 QStringLiteral("2026-02-28 10:00"),
                                 QStringLiteral("2026-2-28"),
                                 QStringLiteral("28/02/2026"),
                                 QStringLiteral("0000-01-01"),
                                 QStringLiteral("12"),
                                 QStringLiteral("12,5"),
                                 QStringLiteral(" 3")};
    for (const QVariant &v : stored)
        c->exec(QStringLiteral("INSERT INTO v (x) VALUES (?)"), {v});
    const QString sql = QStringLiteral("SELECT x AS Valor, id FROM v ORDER BY id");
    const Rows whole = c->query(sql);
    ASSERT_EQ(whole.size(), stored.size());

    // Compares the streamed row at index at with the whole read's row at the same index. "valor"
    // is looked up against the alias spelled "Valor".
    const auto compare = [&](const RowView &r, int at) {
        const Row &w = whole[at];
        const QString col = QStringLiteral("valor");
        SCOPED_TRACE(w.text(col).toStdString());
        ASSERT_EQ(r.size(), 2);
        ASSERT_EQ(r.column(col), 0);
        EXPECT_EQ(r.name(0), QStringLiteral("Valor"));
        EXPECT_EQ(r.isNull(0), w.isNull(col));
        EXPECT_EQ(r.text(0), w.text(col));
        // The buffer starts longer than any value, so a text(0, buffer) that kept old characters
        // would fail the check.
        QString buffer = QStringLiteral("a longer text left from the row before");
        EXPECT_EQ(r.text(0, buffer).toString(), w.text(col));
        EXPECT_EQ(r.integer(0), w.integer(col));
        EXPECT_EQ(r.money(0), w.money(col));
        EXPECT_EQ(r.date(0), w.date(col));
        EXPECT_EQ(r.value(0).isNull(), w.value(col).isNull());
        EXPECT_EQ(r.value(0).toString(), w.value(col).toString());
    };
    int at = 0;
    // each visits the rows in order. The final count shows every row was seen exactly once.
    c->each(sql, {}, [&](const RowView &r) { compare(r, at++); });
    EXPECT_EQ(at, whole.size());

    Statement st(*c, QStringLiteral("SELECT x AS Valor, id FROM v WHERE id >= ? ORDER BY id"));
    // Run twice, so the second run checks that the first left the statement reset and its value
    // rebound.
    for (int run = 0; run < 2; ++run) {
        at = 0;
        // Binding 1 to id >= ? selects every row, matching the whole read.
        st.each({1}, [&](const RowView &r) { compare(r, at++); });
        EXPECT_EQ(at, whole.size());
    }
}

// A read the engine refuses, or one the caller's function ends with an
// exception, reaches the caller and leaves no read open on the file: another
// station writes at once, and the prepared statement runs again.
TEST_F(DbFixture, StreamingReadFailuresReachTheCallerAndCloseTheRead)
{
    for (int i = 0; i < 3; ++i)
        c->exec(QStringLiteral("INSERT INTO t (nome) VALUES ('a')"));
    const auto nothing = [](const RowView &) {};
    EXPECT_THROW(c->each(QStringLiteral("SELEC nada"), {}, nothing), DbError);
    // The SQL has a placeholder but no value is given, and that also throws.
    EXPECT_THROW(c->each(QStringLiteral("SELECT id FROM t WHERE id = ?"), {}, nothing), DbError);
    int seen = 0;
    EXPECT_THROW(c->each(QStringLiteral("SELECT id FROM t"), {},
                         [&](const RowView &r) {
                             ++seen;
                             // The result has no nome column, so the first row throws. A seen
                             // count of 1 shows that the read stopped there.
                             r.column(QStringLiteral("nome"));
                         }),
                 DbError);
    EXPECT_EQ(seen, 1);

    struct Stop
    {
    };
    // An exception of any type, not only DbError, passes through each unchanged.
    const auto stop = [](const RowView &) { throw Stop{}; };
    EXPECT_THROW(c->each(QStringLiteral("SELECT id FROM t"), {}, stop), Stop);
    Statement st(*c, QStringLiteral("SELECT id FROM t"));
    EXPECT_THROW(st.each({}, stop), Stop);

    // This connection keeps the default wait. Its update of all 3 rows succeeds, so no failed read
    // above left the file held.
    Connection other(connectionString(folder.path(), QStringLiteral("Con001.mdb"), QString()));
    EXPECT_EQ(other.exec(QStringLiteral("UPDATE t SET nome = 'b'")), 3);
    seen = 0;
    // The statement ended by Stop runs again and sees all 3 rows.
    st.each({}, [&](const RowView &) { ++seen; });
    EXPECT_EQ(seen, 3);
}
