#pragma once

// The issue group of the settings row (Parametros, codigo = 1): what the
// parameters window shows and saves and every issue run reads.

#include "platform/db/Database.h"
#include "platform/db/Money.h"
#include "platform/db/StoredDate.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace billing {

namespace msg {
inline const QString DataEmissaoInvalida = QStringLiteral(
    "A Data da Emissão não foi informada ou é inválida, a emissão não pode ser iniciada !");
inline const QString MesVencimentoInvalido = QStringLiteral(
    "O Mês/Ano Vencimento não foi informado ou é inválido, a emissão não pode ser iniciada !");
inline const QString NumeracaoEsgotada =
    QStringLiteral("O último recibo já tem o número 999999, não há números para novos recibos !");
} // namespace msg

struct IssueParameters
{
    QString fnemis; // issue number "1".."9"
    QDate fdemis;   // issue date; invalid = Null
    QString fmvcto; // due month "mm/yyyy"; empty = Null
    QString fnreci; // last receipt number issued
    QString fordem; // "A" by name, "N" by code, "S" selective
    QString fsempr; // "T" all but inactive, "A" active, "1".."3" that group
    double fpimpr = 0.0;
    QString ftitu1, ftitu2;
    std::array<Money, 3> fvref{}; // reference values of the groups "1".."3"
    bool fretit = false;
    bool fspool = false;
    bool fautom = false;
    bool fhonor = false;
    bool fpdigi = false;
    std::array<QString, 4> fevnt; // fixed events: codes as stored
    std::array<Money, 4> fvlev{}; // their values
    std::array<QString, 4> fcpev; // their complements
    QString fEvTc, fCpTc;         // condominium-fee item: code digits and complement
    QString fEvCb, fCpCb;         // cabin-fee item
    QString fEvFr, fCpFr;         // reserve-fund item
    QString fmsg;

    bool operator==(const IssueParameters &) const = default;
};

IssueParameters readIssueParameters(const db::Connection &c);

// Writes the whole issue group in one statement (Grava_Parametros's write).
void writeIssueParameters(db::Connection &c, const IssueParameters &p);

// The warning row of Grava_Parametros: set when the typed last receipt number
// is below the highest stored receipt number.
std::optional<QString> lastReceiptWarning(const db::Connection &c, const QString &typedNumber);

// Why a run cannot start with these settings (no valid issue date, due month
// or receipt number left), or nullopt when it can.
std::optional<QString> refusalForRun(const IssueParameters &p);

// The condition that leaves out the units this issue (its number on its date)
// has already reached, its values appended to `params`: the selection's twin
// of alreadyIssued, reading the stored number and date as it does. A unit
// never marked (no number or date stored, as older files may hold) is not
// reached.
inline QString naoAlcancadas(const IssueParameters &p, db::Params &params)
{
    params << p.fnemis << p.fdemis;
    return QStringLiteral("NOT (COALESCE(nemis, '') = COALESCE(?, '') AND ")
           + db::storedDate(QStringLiteral("demis")) + QStringLiteral(" IS ?)");
}

// The condition that takes the units of the run's situation (fsempr): "T"
// every unit but the inactive ones, "A" the active ones, a group's digit
// that group. A unit with no situation stored (Null, as older files hold) is
// "Ativo", as the windows show it; a blank situation is not "A" and stays
// out of "Ativos" (it is no inactive unit either, so "T" takes it).
inline QString daSituacao(const IssueParameters &p, db::Params &params)
{
    if (p.fsempr == QLatin1String("T"))
        return QStringLiteral("COALESCE(TRIM(situ), '') <> 'I'");
    if (p.fsempr == QLatin1String("A"))
        return QStringLiteral("(situ IS NULL OR TRIM(situ) = 'A')");
    params << p.fsempr;
    return QStringLiteral("TRIM(situ) = ?");
}

} // namespace billing
