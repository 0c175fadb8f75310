#include "billing/EmissaoAutomatica.h"

#include "billing/IssueParameters.h"
#include "billing/ReceiptRules.h"
#include "platform/ui/MessageBox.h"
#include "units/UnitRecords.h"

#include <stdexcept>

namespace billing {

namespace {

const QString TitleAtencao = QStringLiteral("Atenção...");
constexpr int ItemSlots = 10;

struct Item
{
    QString code;
    QString comp;
    double quantity = 0.0;
    Money value;
};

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

// The units of the run, in its order. Built from constants; every value bound.
db::Rows selectUnits(const db::Connection &c, const IssueParameters &p)
{
    db::Params params;
    QString sql =
        QStringLiteral("SELECT codauto, codigo, nome FROM Aptos WHERE ") + daSituacao(p, params);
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
    return c.query(sql, params);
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

QVariant stored(Money m)
{
    return QVariant(qlonglong(m.units()));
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

// The run itself, once confirmed. Every unit is a savepoint inside the run's
// transaction: a unit that fails is undone alone and ends the pass, and the
// units before it are committed with the receipt counter they advanced.
class Run
{
public:
    Run(db::Connection &c, const IssueParameters &p, const UnitHook &hook)
        : m_c(c), m_p(p), m_hook(hook), m_issueDate(isoDate(p.fdemis))
    {}

    void issue(const db::Rows &selection, AutoIssueResult &res)
    {
        // The run changes a page of every unit; keeping them in memory until the
        // commit spares writing them to the file (and syncing its journal) midway.
        const RunSetting cache(m_c, QStringLiteral("cache_size"), -32768);
        // A unit's savepoint keeps the pages the unit changes, to undo it; in
        // memory they are dropped as soon as the unit is kept. Left to a
        // temporary file (the engine's choice once one unit needed more than
        // 64 KiB, as the deeper indexes of a file of many receipts do), every
        // later unit would write its pages to disk: a run slower per unit the
        // more receipts the file holds. Set before the transaction begins,
        // when the engine reads it.
        const RunSetting undo(m_c, QStringLiteral("temp_store"), 2);
        db::Transaction t(m_c);
        // The last number as it stands now that the run holds the database:
        // another station may have issued receipts while the operator read
        // the confirmation.
        const QString fnreci =
            m_c.scalar(QStringLiteral("SELECT fnreci FROM Parametros WHERE codigo = 1")).toString();
        m_next = nextReceiptNumber(fnreci).value_or(MaxReceiptNumber + 1);
        res.fnreci = fnreci;
        prepareItems();
        prepareStatements();
        for (int i = 0; i < selection.size(); ++i) {
            const QString code = selection[i].text(QStringLiteral("codigo"));
            try {
                db::Savepoint unit(m_c, QStringLiteral("emissao_unidade"));
                const UnitOutcome outcome = issueUnit(code, i);
                if (outcome == UnitOutcome::Vanished) {
                    ++res.vanished;
                    continue;
                }
                if (outcome == UnitOutcome::IssuedElsewhere) {
                    ++res.issuedElsewhere;
                    continue;
                }
                unit.release();
            } catch (const std::exception &e) {
                res.failedUnit = code;
                res.error = errorText(e);
                break;
            }
            ++res.issued;
            ++m_next;
        }
        t.commit();
        // fnreci was advanced with each unit kept, so it now holds this.
        if (res.issued > 0)
            res.fnreci = lastNumberAfterRun(fnreci, m_next);
    }

private:
    // Prepared once for the whole run: preparing them again for every unit
    // would cost more than running them.
    void prepareStatements()
    {
        m_numberTaken = std::make_unique<db::Statement>(
            m_c, QStringLiteral("SELECT codauto FROM Recibos WHERE codigo = ?"));
        m_reread = std::make_unique<db::Statement>(
            m_c, QStringLiteral("SELECT codauto, tipcob, tipbolbco, situ, honor, honcb, honfr, "
                                "refer, diavcto, nemis, demis FROM Aptos WHERE codigo = ?"));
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
            return code > 0 ? zeroPadded(code, 3) : QString();
        };
        m_fee[0] = {feeCode(m_p.fEvTc), m_p.fCpTc.trimmed()};
        m_fee[1] = {feeCode(m_p.fEvCb), m_p.fCpCb.trimmed()};
        m_fee[2] = {feeCode(m_p.fEvFr), m_p.fCpFr.trimmed()};
        for (int k = 0; k < 4; ++k) {
            if (!fixedEventApplies(m_p, k))
                continue;
            m_fixed.push_back({m_p.fevnt[k], m_p.fcpev[k], 0.0, m_p.fvlev[k]});
            // Looked up once: the run's transaction keeps Eventos as it is.
            if (const auto type = eventType(m_c, m_p.fevnt[k]))
                m_fixedSums.add(*type, m_p.fvlev[k]);
            else
                m_fixedSums.addToTotalOnly(m_p.fvlev[k]);
        }
    }

    struct FeeItem
    {
        QString code; // empty: the item is not wanted
        QString comp;
    };

    // A fee item is added when its code is set and the unit's fee is above 0;
    // it counts as condominium fee whatever its event says.
    static void addFee(QVector<Item> &items, Subtotals &s, const FeeItem &fee, Money unitFee,
                       Money value, double quantity = 0.0)
    {
        if (fee.code.isEmpty() || unitFee <= Money())
            return;
        items.push_back({fee.code, fee.comp, quantity, value});
        s.h += value;
        s.total += value;
    }

    enum class UnitOutcome { Issued, Vanished, IssuedElsewhere };

    // Writes one unit's receipt, unless the unit is no longer there or another
    // station has issued it for this issue since the selection.
    UnitOutcome issueUnit(const QString &code, int position)
    {
        // Read again: the unit may have changed or gone since the selection.
        const auto row = m_reread->first({code});
        if (!row)
            return UnitOutcome::Vanished;
        enum {
            Codauto,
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
        const auto text = [&row](int i) {
            const QVariant v = row->value(i);
            return v.isNull() ? QString() : v.toString();
        };
        const auto money = [&row](int i) {
            const QVariant v = row->value(i);
            return v.isNull() ? Money() : Money::fromUnits(v.toLongLong());
        };
        // The selection left out the units this issue had reached; one reached
        // since then was issued by another station.
        if (m_p.fhonor
            && alreadyIssued(text(Nemis), db::dateFromStorage(row->value(Demis)), m_p.fnemis,
                             m_p.fdemis))
            return UnitOutcome::IssuedElsewhere;
        if (m_next > MaxReceiptNumber)
            throw UnitRefused(msg::NumeracaoEsgotada);
        const QString number = receiptNumber(m_next);
        if (m_numberTaken->first({number}))
            throw UnitRefused(QStringLiteral("O recibo nr. %1 já está cadastrado, confira o "
                                             "Nr. Último Recibo !")
                                  .arg(number));
        // Marked as reached by this issue before its receipt is stored, as
        // both land together or not at all.
        m_markUnit->exec({m_p.fnemis, m_issueDate, number, row->value(Codauto)});

        const QString situ = text(Situ);
        const Money honor = money(Honor);
        const double refer = row->value(Refer).toDouble();
        const QDate due = dueDate(text(Diavcto), m_p.fmvcto);

        QVector<Item> items;
        items.reserve(ItemSlots);
        Subtotals s;
        // Units of the groups "1" to "3" pay their reference quantity times
        // the group's reference value.
        const qint64 group = situ.size() == 1 ? units::leadingNumber(situ) : 0;
        if (group >= 1 && group <= 3)
            addFee(items, s, m_fee[0], honor, priceByReference(refer, m_p.fvref[group - 1]), refer);
        else
            addFee(items, s, m_fee[0], honor, honor);
        addFee(items, s, m_fee[1], money(Honcb), money(Honcb));
        addFee(items, s, m_fee[2], money(Honfr), money(Honfr));
        items += m_fixed;
        s.h += m_fixedSums.h;
        s.r += m_fixedSums.r;
        s.t += m_fixedSums.t;
        s.d += m_fixedSums.d;
        s.total += m_fixedSums.total;

        db::Params params;
        params.reserve(8 + 4 * ItemSlots + 5);
        params << number << code << m_p.fnemis << m_issueDate << isoDate(due)
               << (row->value(Tipcob).isNull() ? QStringLiteral("1") : text(Tipcob))
               << (row->value(Tipbolbco).isNull() ? QStringLiteral("") : text(Tipbolbco))
               << QStringLiteral("A");
        for (int i = 0; i < ItemSlots; ++i) {
            if (i < items.size()) {
                const Item &it = items.at(i);
                params << (it.code.isNull() ? QStringLiteral("") : it.code)
                       << (it.comp.isNull() ? QStringLiteral("") : it.comp) << it.quantity
                       << stored(it.value);
            } else {
                params << QVariant() << QVariant() << QVariant() << QVariant();
            }
        }
        params << stored(s.h) << stored(s.r) << stored(s.t) << stored(s.d) << stored(s.total);
        m_insert->exec(params);

        m_advance->exec({number});

        if (m_hook)
            m_hook(code, position);
        return UnitOutcome::Issued;
    }

    db::Connection &m_c;
    const IssueParameters &m_p;
    const UnitHook &m_hook;
    const QString m_issueDate;
    qint64 m_next = 1;
    FeeItem m_fee[3];
    QVector<Item> m_fixed;
    Subtotals m_fixedSums;
    std::unique_ptr<db::Statement> m_reread, m_numberTaken, m_markUnit, m_insert, m_advance;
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

        const db::Rows selection = selectUnits(c, p);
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
    if (res.vanished > 0)
        ui::msgBox(QStringLiteral("%1 apartamento(s) selecionado(s) não foram emitidos: deixaram "
                                  "de estar cadastrados durante a emissão.")
                       .arg(res.vanished),
                   ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
    if (res.issuedElsewhere > 0)
        ui::msgBox(QStringLiteral("%1 apartamento(s) selecionado(s) não foram emitidos: outra "
                                  "estação emitiu os seus recibos desta emissão enquanto esta "
                                  "começava.")
                       .arg(res.issuedElsewhere),
                   ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TitleAtencao);
    return res;
}

} // namespace billing
