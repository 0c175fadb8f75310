#include "billing/EmissaoAutomatica.h"

#include "billing/IssueParameters.h"
#include "billing/ReceiptRules.h"
#include "platform/ui/MessageBox.h"
#include "units/UnitRecords.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace billing {

namespace {

const QString TitleAtencao = QStringLiteral("Atenção...");
constexpr int ItemSlots = 10;

// A unit that must not be written, with the reason shown to the operator.
struct UnitRefused : std::runtime_error
{
    explicit UnitRefused(const QString &why) : std::runtime_error(why.toStdString()), text(why) {}
    QString text;
};

QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db->text();
    if (const auto *r = dynamic_cast<const UnitRefused *>(&e))
        return r->text;
    return QString::fromLocal8Bit(e.what());
}

// "yyyy-mm-dd", as dates are stored; built by hand, as every receipt needs one.
QString isoDate(const QDate &d)
{
    QString s(10, u'-');
    const auto put = [&s](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            s[at + i] = QChar(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    return s;
}

bool fixedEventApplies(const IssueParameters &p, int k)
{
    return !p.fvlev[k].isZero() && units::leadingNumber(p.fevnt[k]) > 0;
}

// The codes of the units of the run, in its order. Built from constants;
// every value bound.
QStringList selectUnits(const db::Connection &c, const IssueParameters &p)
{
    db::Params params;
    QString sql = QStringLiteral("SELECT codigo FROM Aptos WHERE ") + daSituacao(p, params);
    if (p.fhonor) {
        bool fixedInUse = false;
        for (int k = 0; k < 4; ++k)
            fixedInUse = fixedInUse || fixedEventApplies(p, k);
        if (fixedInUse)
            sql += QStringLiteral(" AND (honor > 0 OR honcb > 0)");
        // A unit without due day or payment place (empty or Null) is left out.
        sql += QStringLiteral(" AND COALESCE(diavcto, '') <> '' AND COALESCE(tipcob, '') <> ''");
        // Leaves out the units this issue has already reached.
        sql += QStringLiteral(" AND ") + naoAlcancadas(p, params);
    }
    // By name, equal names in the order the units were stored: exactly the
    // order of the name index, so no sort is needed.
    sql += p.fordem == QLatin1String("A") ? QStringLiteral(" ORDER BY nome, codauto")
                                          : QStringLiteral(" ORDER BY codigo");
    QStringList codes;
    c.each(sql, params, [&codes](const db::RowView &r) { codes << r.text(0); });
    return codes;
}

const QString &insertStatement()
{
    static const QString sql = [] {
        QStringList columns = {QStringLiteral("codigo"),    QStringLiteral("codap"),
                               QStringLiteral("nemis"),     QStringLiteral("demis"),
                               QStringLiteral("dvencto"),   QStringLiteral("Tipcob"),
                               QStringLiteral("Tipbolbco"), QStringLiteral("situacao")};
        for (int i = 0; i < ItemSlots; ++i)
            columns << QStringLiteral("item%1").arg(i) << QStringLiteral("comp%1").arg(i)
                    << QStringLiteral("refer%1").arg(i) << QStringLiteral("valor%1").arg(i);
        columns << QStringLiteral("vtoth") << QStringLiteral("vtotr") << QStringLiteral("vtott")
                << QStringLiteral("vtotd") << QStringLiteral("vtotal");
        const QString marks = QStringLiteral("?, ").repeated(int(columns.size()) - 1) + u'?';
        return QStringLiteral("INSERT INTO Recibos (") + columns.join(QStringLiteral(", "))
               + QStringLiteral(") VALUES (") + marks + u')';
    }();
    return sql;
}

// A connection setting (a PRAGMA of the program's own) changed for the run
// and put back after it.
class RunSetting
{
public:
    RunSetting(db::Connection &c, const QString &name, qint64 value)
        : m_c(c), m_name(name), m_before(c.scalar(QStringLiteral("PRAGMA ") + name).toLongLong())
    {
        set(value);
    }
    ~RunSetting()
    {
        try {
            set(m_before);
        } catch (const db::DbError &) {
            // Only how the engine works: the run's outcome stands.
        }
    }
    RunSetting(const RunSetting &) = delete;
    RunSetting &operator=(const RunSetting &) = delete;

private:
    void set(qint64 value)
    {
        m_c.execRaw(QStringLiteral("PRAGMA ") + m_name + QStringLiteral(" = ")
                    + QString::number(value));
    }
    db::Connection &m_c;
    const QString m_name;
    const qint64 m_before;
};

// The run itself, once confirmed, in one transaction: a unit that fails is
// undone alone and ends the pass, and the units before it are committed with
// the receipt counter advanced to the last of them.
class Run
{
public:
    Run(db::Connection &c, const IssueParameters &p, const UnitHook &hook)
        : m_c(c), m_p(p), m_hook(hook), m_fnemis(p.fnemis.toUtf8()),
          m_issueDate(isoDate(p.fdemis).toUtf8())
    {}

    void issue(const QStringList &selection, AutoIssueResult &res)
    {
        // The copies of pages the engine keeps to undo a statement (and the
        // pass's savepoint) stay in memory: left to a temporary file (the
        // engine's choice once they pass 64 KiB, as the deeper indexes of a
        // file of many receipts make them), every later unit would write them
        // to disk. Set before the transaction begins, when the engine reads it.
        const RunSetting undo(m_c, QStringLiteral("temp_store"), 2);
        db::Transaction t(m_c);
        // The last number as it stands now that the run holds the database:
        // another station may have issued receipts while the operator read
        // the confirmation.
        const QString fnreci =
            m_c.scalar(QStringLiteral("SELECT fnreci FROM Parametros WHERE codigo = 1")).toString();
        const qint64 first = nextReceiptNumber(fnreci).value_or(MaxReceiptNumber + 1);
        m_next = first;
        res.fnreci = fnreci;
        // The rest of the settings as they stand now: a run over settings
        // another station changed while the question was up would issue
        // what the operator never confirmed.
        IssueParameters now = readIssueParameters(m_c);
        now.fnreci = m_p.fnreci;
        if (!(now == m_p))
            throw UnitRefused(msg::ParametrosAlterados);
        prepareItems();
        prepareStatements();
        readUnits();
        // The units the selection takes now: one changed since (made
        // inactive, its fee, due day or place cleared) is left out.
        const QStringList stillSelected = selectUnits(m_c, m_p);
        m_stillSelected = QSet<QString>(stillSelected.cbegin(), stillSelected.cend());
        readTakenNumbers(selection.size());

        // One savepoint for the whole pass: opened before anything is written,
        // it costs next to nothing, where one per unit would copy, for every
        // unit, the pages the units before it changed. A unit that fails after
        // writing undoes the pass, and the units before it are written again,
        // as they were the first time.
        db::Savepoint pass(m_c, QStringLiteral("emissao"));
        const Failure failure = issueUnits(selection, int(selection.size()), res);
        if (failure.position >= 0 && failure.wrote && m_c.inTransaction()) {
            m_c.execRaw(QStringLiteral("ROLLBACK TO emissao"));
            const QString failedUnit = res.failedUnit, error = res.error;
            res.issued = res.issuedElsewhere = 0;
            res.vanished.clear();
            res.noLongerSelected.clear();
            m_next = first;
            const Failure again = issueUnits(selection, failure.position, res);
            res.failedUnit = failedUnit;
            res.error = error;
            // The units before the failed one failing now: nothing is kept.
            if (again.position >= 0)
                throw UnitRefused(error);
        }
        // A transaction the engine has ended by itself (a full disk) fails the
        // commit: nothing of the run stays.
        if (m_c.inTransaction()) {
            pass.release();
            // The counter advances once, to the last unit kept.
            if (res.issued > 0) {
                const QByteArray last = receiptNumber(m_next - 1).toUtf8();
                m_advance->bindText(0, last);
                // Receipts kept without their counter would give their numbers
                // again: nothing of the run is kept.
                if (m_advance->execBound() == 0)
                    throw db::DbError(QStringLiteral(
                        "o número do último recibo não pôde ser gravado nos parâmetros."));
            }
        }
        t.commit();
        if (res.issued > 0)
            res.fnreci = lastNumberAfterRun(fnreci, m_next);
    }

private:
    struct Failure
    {
        int position = -1;  // the unit that failed, -1 when none did
        bool wrote = false; // after writing some of its rows
    };

    // Issues the units before `end`, in order, until one fails.
    Failure issueUnits(const QStringList &selection, int end, AutoIssueResult &res)
    {
        for (int i = 0; i < end; ++i) {
            const QString &code = selection[i];
            bool wrote = false;
            try {
                switch (issueUnit(code, i, wrote)) {
                case UnitOutcome::Vanished: res.vanished << code; break;
                case UnitOutcome::IssuedElsewhere: ++res.issuedElsewhere; break;
                case UnitOutcome::NoLongerSelected: res.noLongerSelected << code; break;
                case UnitOutcome::Issued:
                    ++res.issued;
                    ++m_next;
                    break;
                }
            } catch (const std::exception &e) {
                res.failedUnit = code;
                res.error = errorText(e);
                return {i, wrote};
            }
        }
        return {};
    }

    // What a unit's receipt takes from the unit, as it stood when the run took
    // the database.
    struct Unit
    {
        qint64 codauto = 0;
        QByteArray tipcob;    // Null: "1"
        QByteArray tipbolbco; // Null: empty
        QByteArray due;       // the due date, stored form
        QString situ;
        Money honor, honcb, honfr;
        double refer = 0.0;
        bool reached = false; // by this issue (with the fee filter on)
    };

    // Read again, all at once, now that the run holds the database: a unit
    // may have changed or gone since the selection, or been issued by another
    // station. Nothing else changes them until the commit.
    void readUnits()
    {
        enum {
            Codauto,
            Codigo,
            Tipcob,
            Tipbolbco,
            Situ,
            Honor,
            Honcb,
            Honfr,
            Refer,
            Diavcto,
            Nemis,
            Demis
        };
        const auto text = [](const db::RowView &r, int i) {
            return r.isNull(i) ? QString() : r.text(i);
        };
        QHash<QString, QByteArray> dueByDay;
        const auto readUnit = [&](const db::RowView &r) {
            Unit u;
            u.codauto = r.integer(Codauto);
            u.tipcob = r.isNull(Tipcob) ? QByteArray("1") : r.text(Tipcob).toUtf8();
            u.tipbolbco = r.isNull(Tipbolbco) ? QByteArray("") : r.text(Tipbolbco).toUtf8();
            // Every unit of a due day falls due on the same date.
            const QString diavcto = text(r, Diavcto);
            auto due = dueByDay.constFind(diavcto);
            if (due == dueByDay.cend())
                due = dueByDay.insert(diavcto, isoDate(dueDate(diavcto, m_p.fmvcto)).toUtf8());
            u.due = *due;
            u.situ = text(r, Situ);
            u.honor = r.money(Honor);
            u.honcb = r.money(Honcb);
            u.honfr = r.money(Honfr);
            u.refer = r.value(Refer).toDouble();
            // The selection left out the units this issue had reached; one
            // reached since then was issued by another station.
            u.reached =
                m_p.fhonor && alreadyIssued(text(r, Nemis), r.date(Demis), m_p.fnemis, m_p.fdemis);
            m_units.insert(r.text(Codigo), u);
        };
        m_c.each(QStringLiteral("SELECT codauto, codigo, tipcob, tipbolbco, situ, honor, honcb, "
                                "honfr, refer, diavcto, nemis, demis FROM Aptos"),
                 {}, readUnit);
    }

    // The numbers this run may give that a receipt already holds, read once
    // for the whole run (the run's transaction keeps them as they are).
    void readTakenNumbers(qint64 units)
    {
        if (m_next > MaxReceiptNumber || units == 0)
            return;
        const qint64 last = std::min(m_next + units - 1, MaxReceiptNumber);
        // Every number of the run has the same width, so the text order of
        // the range is its numeric order.
        m_c.each(QStringLiteral("SELECT codigo FROM Recibos WHERE codigo BETWEEN ? AND ?"),
                 {receiptNumber(m_next), receiptNumber(last)},
                 [this](const db::RowView &r) { m_taken.insert(r.text(0)); });
    }

    // Prepared once for the whole run: preparing them again for every unit
    // would cost more than running them.
    void prepareStatements()
    {
        m_markUnit = std::make_unique<db::Statement>(
            m_c, QStringLiteral("UPDATE Aptos SET nemis = ?, demis = ?, nrecibo = ? "
                                "WHERE codauto = ?"));
        m_insert = std::make_unique<db::Statement>(m_c, insertStatement());
        m_advance = std::make_unique<db::Statement>(
            m_c, QStringLiteral("UPDATE Parametros SET fnreci = ? WHERE codigo = 1"));
    }

    // What is the same on every receipt of the run: the codes and complements
    // of the fee items, and the fixed events with their subtotals.
    void prepareItems()
    {
        const auto feeCode = [](const QString &digits) {
            const qint64 code = units::leadingNumber(digits);
            return code > 0 ? zeroPadded(code, 3).toUtf8() : QByteArray();
        };
        m_fee[0] = {feeCode(m_p.fEvTc), m_p.fCpTc.trimmed().toUtf8()};
        m_fee[1] = {feeCode(m_p.fEvCb), m_p.fCpCb.trimmed().toUtf8()};
        m_fee[2] = {feeCode(m_p.fEvFr), m_p.fCpFr.trimmed().toUtf8()};
        for (int k = 0; k < 4; ++k) {
            if (!fixedEventApplies(m_p, k))
                continue;
            m_fixed.push_back({m_p.fevnt[k].toUtf8(), m_p.fcpev[k].toUtf8(), m_p.fvlev[k]});
            // Looked up once: the run's transaction keeps Eventos as it is.
            if (const auto type = eventType(m_c, m_p.fevnt[k]))
                m_fixedSums.add(*type, m_p.fvlev[k]);
            else
                m_fixedSums.addToTotalOnly(m_p.fvlev[k]);
        }
    }

    struct FeeItem
    {
        QByteArray code; // empty: the item is not wanted
        QByteArray comp;
    };

    struct FixedItem
    {
        QByteArray code;
        QByteArray comp;
        Money value;
    };

    // Binds one item into its slot of the receipt.
    void bindItem(int &slot, QByteArrayView code, QByteArrayView comp, double quantity, Money value)
    {
        const int at = 8 + 4 * slot++;
        m_insert->bindText(at, code);
        m_insert->bindText(at + 1, comp);
        m_insert->bindReal(at + 2, quantity);
        m_insert->bindInteger(at + 3, value.units());
    }

    // A fee item is added when its code is set and the unit's fee is above 0;
    // it counts as condominium fee whatever its event says.
    void addFee(int &slot, Subtotals &s, const FeeItem &fee, Money unitFee, Money value,
                double quantity = 0.0)
    {
        if (fee.code.isEmpty() || unitFee <= Money())
            return;
        bindItem(slot, fee.code, fee.comp, quantity, value);
        s.h += value;
        s.total += value;
    }

    enum class UnitOutcome { Issued, Vanished, IssuedElsewhere, NoLongerSelected };

    // Writes one unit's receipt, unless the unit is no longer there or another
    // station has issued it for this issue since the selection. `wrote` tells
    // whether a failure found some of the unit's rows written.
    UnitOutcome issueUnit(const QString &code, int position, bool &wrote)
    {
        const auto found = m_units.constFind(code);
        if (found == m_units.cend())
            return UnitOutcome::Vanished;
        const Unit &u = *found;
        if (u.reached)
            return UnitOutcome::IssuedElsewhere;
        if (!m_stillSelected.contains(code))
            return UnitOutcome::NoLongerSelected;
        if (m_next > MaxReceiptNumber)
            throw UnitRefused(msg::NumeracaoEsgotada);
        const QString number = receiptNumber(m_next);
        if (m_taken.contains(number))
            throw UnitRefused(QStringLiteral("O recibo nr. %1 já está cadastrado, confira o "
                                             "Nr. Último Recibo !")
                                  .arg(number));
        const QByteArray numberText = number.toUtf8();
        const QByteArray codeText = code.toUtf8();
        // Marked as reached by this issue before its receipt is stored, as
        // both land together or not at all. A unit deleted while the run went
        // on is no longer there to mark.
        m_markUnit->bindText(0, m_fnemis);
        m_markUnit->bindText(1, m_issueDate);
        m_markUnit->bindText(2, numberText);
        m_markUnit->bindInteger(3, u.codauto);
        if (m_markUnit->execBound() == 0)
            return UnitOutcome::Vanished;
        wrote = true;

        Subtotals s;
        int slot = 0;
        // Units of the groups "1" to "3" pay their reference quantity times
        // the group's reference value.
        const qint64 group = u.situ.size() == 1 ? units::leadingNumber(u.situ) : 0;
        if (group >= 1 && group <= 3)
            addFee(slot, s, m_fee[0], u.honor, priceByReference(u.refer, m_p.fvref[group - 1]),
                   u.refer);
        else
            addFee(slot, s, m_fee[0], u.honor, u.honor);
        addFee(slot, s, m_fee[1], u.honcb, u.honcb);
        addFee(slot, s, m_fee[2], u.honfr, u.honfr);
        for (const FixedItem &it : m_fixed)
            if (slot < ItemSlots)
                bindItem(slot, it.code, it.comp, 0.0, it.value);
        for (int at = 8 + 4 * slot; at < 8 + 4 * ItemSlots; ++at)
            m_insert->bindNull(at);
        s.h += m_fixedSums.h;
        s.r += m_fixedSums.r;
        s.t += m_fixedSums.t;
        s.d += m_fixedSums.d;
        s.total += m_fixedSums.total;

        m_insert->bindText(0, numberText);
        m_insert->bindText(1, codeText);
        m_insert->bindText(2, m_fnemis);
        m_insert->bindText(3, m_issueDate);
        m_insert->bindText(4, u.due);
        m_insert->bindText(5, u.tipcob);
        m_insert->bindText(6, u.tipbolbco);
        m_insert->bindText(7, "A");
        const Money totals[] = {s.h, s.r, s.t, s.d, s.total};
        for (int i = 0; i < 5; ++i)
            m_insert->bindInteger(8 + 4 * ItemSlots + i, totals[i].units());
        m_insert->execBound();

        if (m_hook)
            m_hook(code, position);
        return UnitOutcome::Issued;
    }

    db::Connection &m_c;
    const IssueParameters &m_p;
    const UnitHook &m_hook;
    const QByteArray m_fnemis;
    const QByteArray m_issueDate;
    qint64 m_next = 1;
    FeeItem m_fee[3];
    QVector<FixedItem> m_fixed;
    Subtotals m_fixedSums;
    QHash<QString, Unit> m_units;
    QSet<QString> m_stillSelected;
    QSet<QString> m_taken;
    std::unique_ptr<db::Statement> m_markUnit, m_insert, m_advance;
};

} // namespace

AutoIssueResult Emissao_Automatica(db::Connection &c, const UnitHook &hook)
{
    AutoIssueResult res;
    try {
        const IssueParameters p = readIssueParameters(c);
        res.fnreci = p.fnreci;
        if (const auto why = refusalForRun(p)) {
            ui::msgBox(*why, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
            res.outcome = AutoIssueResult::Outcome::Refused;
            return res;
        }

        const QStringList selection = selectUnits(c, p);
        res.selected = selection.size();
        if (selection.isEmpty()) {
            ui::msgBox(msg::NadaParaEmitir, ui::Buttons::Ok, ui::Icon::None, std::nullopt,
                       TitleAtencao);
            res.outcome = AutoIssueResult::Outcome::NothingToIssue;
            return res;
        }
        const QString question =
            QStringLiteral("Foram selecionados ") + QString::number(res.selected)
            + QStringLiteral(" recibos para esta condição, inicia a emissão ?");
        if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes,
                       QStringLiteral("Confirmação.."))
            != ui::Answer::Yes) {
            res.outcome = AutoIssueResult::Outcome::Declined;
            return res;
        }

        Run(c, p, hook).issue(selection, res);
    } catch (const std::exception &e) {
        // Nothing of the run was kept (the transaction was rolled back). When a
        // unit's failure took the whole transaction with it (a disk error), the
        // commit then fails too: the unit's reason is the one worth telling.
        res.outcome = AutoIssueResult::Outcome::Failed;
        res.issued = 0;
        if (res.error.isEmpty())
            res.error = errorText(e);
        ui::msgBox(QStringLiteral("A emissão automática não pôde ser gravada, nenhum recibo foi "
                                  "emitido: ")
                       + res.error,
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        return res;
    }

    // Told after the commit, so no message holds the database locked.
    if (!res.error.isEmpty()) {
        res.outcome = AutoIssueResult::Outcome::Interrupted;
        ui::msgBox(QStringLiteral("A emissão foi interrompida no apartamento %1, que ficou sem "
                                  "recibo: %2\nRecibos emitidos e gravados antes dele: %3.")
                       .arg(res.failedUnit, res.error, QString::number(res.issued)),
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
    } else {
        res.outcome = AutoIssueResult::Outcome::Completed;
    }
    if (!res.vanished.isEmpty())
        ui::msgBox(QStringLiteral("%1 apartamento(s) selecionado(s) não foram emitidos: deixaram "
                                  "de estar cadastrados durante a emissão: %2.")
                       .arg(res.vanished.size())
                       .arg(res.vanished.join(QStringLiteral(", "))),
                   ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
    if (res.issuedElsewhere > 0)
        ui::msgBox(QStringLiteral("%1 apartamento(s) selecionado(s) não foram emitidos: outra "
                                  "estação emitiu os seus recibos desta emissão enquanto esta "
                                  "começava.")
                       .arg(res.issuedElsewhere),
                   ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
    if (!res.noLongerSelected.isEmpty())
        ui::msgBox(QStringLiteral("%1 apartamento(s) selecionado(s) não foram emitidos: foram "
                                  "alterados em outra estação e deixaram de atender à seleção "
                                  "desta emissão: %2.")
                       .arg(res.noLongerSelected.size())
                       .arg(res.noLongerSelected.join(QStringLiteral(", "))),
                   ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
    return res;
}

} // namespace billing
