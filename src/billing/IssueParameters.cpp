/*
 * Moves the issue group of settings row 1 in Parametros between the database and IssueParameters,
 * and checks it. The read and the write cover the same columns; the write is one UPDATE whose
 * placeholder order fixes the order of its values. lastReceiptWarning compares a typed last
 * receipt number with the stored ones, and refusalForRun decides whether a run may start.
 */
#include "billing/IssueParameters.h"

#include "billing/ReceiptRules.h"
#include "units/UnitRecords.h"

namespace billing {

namespace {

// A null QString is bound as an empty string rather than SQL Null, so text columns written through
// it hold "" instead of Null.
QVariant txt(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

} // namespace

// Throws DbError when row 1 is missing; otherwise each column is read as stored, with no checks.
IssueParameters readIssueParameters(const db::Connection &c)
{
    const auto r = c.first(QStringLiteral("SELECT * FROM Parametros WHERE codigo = 1"));
    if (!r)
        throw db::DbError(QStringLiteral("A tabela de parâmetros do condomínio está vazia."));
    IssueParameters p;
    p.fnemis = r->text(QStringLiteral("fnemis"));
    p.fdemis = r->date(QStringLiteral("fdemis"));
    p.fmvcto = r->text(QStringLiteral("fmvcto"));
    p.fnreci = r->text(QStringLiteral("fnreci"));
    p.fordem = r->text(QStringLiteral("fordem"));
    p.fsempr = r->text(QStringLiteral("fsempr"));
    p.fpimpr = r->real(QStringLiteral("fpimpr"));
    p.ftitu1 = r->text(QStringLiteral("ftitu1"));
    p.ftitu2 = r->text(QStringLiteral("ftitu2"));
    // The arrays start at 0 while the columns are numbered from 1, so fvref[0] comes from fvref1
    // and fevnt[3] from fevnt4.
    for (int i = 0; i < 3; ++i)
        p.fvref[i] = r->money(QStringLiteral("fvref%1").arg(i + 1));
    p.fretit = r->yesNo(QStringLiteral("fretit"));
    p.fspool = r->yesNo(QStringLiteral("fspool"));
    p.fautom = r->yesNo(QStringLiteral("fautom"));
    p.fhonor = r->yesNo(QStringLiteral("fhonor"));
    p.fpdigi = r->yesNo(QStringLiteral("fpdigi"));
    for (int i = 0; i < 4; ++i) {
        p.fevnt[i] = r->text(QStringLiteral("fevnt%1").arg(i + 1));
        p.fvlev[i] = r->money(QStringLiteral("fvlev%1").arg(i + 1));
        p.fcpev[i] = r->text(QStringLiteral("fcpev%1").arg(i + 1));
    }
    p.fEvTc = r->text(QStringLiteral("fEvTc"));
    p.fCpTc = r->text(QStringLiteral("fCpTc"));
    p.fEvCb = r->text(QStringLiteral("fEvCb"));
    p.fCpCb = r->text(QStringLiteral("fCpCb"));
    p.fEvFr = r->text(QStringLiteral("fEvFr"));
    p.fCpFr = r->text(QStringLiteral("fCpFr"));
    p.fmsg = r->text(QStringLiteral("fmsg"));
    return p;
}

// The value list must follow the placeholders one for one; a new column has to go in at the same
// position in both. Only the issue date (when invalid) and the due month (when empty) are written
// as Null. If row 1 does not exist, the UPDATE changes nothing and raises no error here.
void writeIssueParameters(db::Connection &c, const IssueParameters &p)
{
    c.exec(QStringLiteral(
               "UPDATE Parametros SET fnemis = ?, fdemis = ?, fmvcto = ?, fnreci = ?, fordem = ?, "
               "fsempr = ?, fpimpr = ?, ftitu1 = ?, ftitu2 = ?, fvref1 = ?, fvref2 = ?, "
               "fvref3 = ?, fretit = ?, fspool = ?, fautom = ?, fhonor = ?, fpdigi = ?, "
               "fevnt1 = ?, fevnt2 = ?, fevnt3 = ?, fevnt4 = ?, fvlev1 = ?, fvlev2 = ?, "
               "fvlev3 = ?, fvlev4 = ?, fcpev1 = ?, fcpev2 = ?, fcpev3 = ?, fcpev4 = ?, "
               "fEvTc = ?, fCpTc = ?, fEvCb = ?, fCpCb = ?, fEvFr = ?, fCpFr = ?, fmsg = ? "
               "WHERE codigo = 1"),
           {txt(p.fnemis),
            p.fdemis.isValid() ? QVariant(p.fdemis) : QVariant(),
            p.fmvcto.isEmpty() ? QVariant() : QVariant(p.fmvcto),
            txt(p.fnreci),
            txt(p.fordem),
            txt(p.fsempr),
            p.fpimpr,
            txt(p.ftitu1),
            txt(p.ftitu2),
            money(p.fvref[0]),
            money(p.fvref[1]),
            money(p.fvref[2]),
            p.fretit,
            p.fspool,
            p.fautom,
            p.fhonor,
            p.fpdigi,
            txt(p.fevnt[0]),
            txt(p.fevnt[1]),
            txt(p.fevnt[2]),
            txt(p.fevnt[3]),
            money(p.fvlev[0]),
            money(p.fvlev[1]),
            money(p.fvlev[2]),
            money(p.fvlev[3]),
            txt(p.fcpev[0]),
            txt(p.fcpev[1]),
            txt(p.fcpev[2]),
            txt(p.fcpev[3]),
            txt(p.fEvTc),
            txt(p.fCpTc),
            txt(p.fEvCb),
            txt(p.fCpCb),
            txt(p.fEvFr),
            txt(p.fCpFr),
            txt(p.fmsg)});
}

// An empty Recibos table makes MAX give Null and no warning. MAX runs over the stored codigo text,
// and both sides then go through units::leadingNumber. Only a typed number that is lower by that
// measure produces the message, which quotes both texts as they are.
std::optional<QString> lastReceiptWarning(const db::Connection &c, const QString &typedNumber)
{
    const QVariant maxcod = c.scalar(QStringLiteral("SELECT MAX(codigo) AS maxcod FROM Recibos"));
    if (maxcod.isNull() || !maxcod.isValid())
        return std::nullopt;
    const QString highest = maxcod.toString();
    if (units::leadingNumber(typedNumber) >= units::leadingNumber(highest))
        return std::nullopt;
    return QStringLiteral("O número do maior recibo cadastrado é ") + highest
           + QStringLiteral(" e você informou como recibo anterior o nr. ") + typedNumber;
}

// Checks run in this order and the first failure's message is returned: issue date, due month
// through isValidDueMonth, then whether nextReceiptNumber can give a number after fnreci.
std::optional<QString> refusalForRun(const IssueParameters &p)
{
    if (!p.fdemis.isValid())
        return msg::DataEmissaoInvalida;
    if (!isValidDueMonth(p.fmvcto))
        return msg::MesVencimentoInvalido;
    if (!nextReceiptNumber(p.fnreci))
        return msg::NumeracaoEsgotada;
    return std::nullopt;
}

} // namespace billing
