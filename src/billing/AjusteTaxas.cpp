/*
 * Bulk-rewrites the units' fees and due days, and recomputes the stored subtotals of receipts.
 * `ajusta` issues one UPDATE per value given, joining a condition on the column with the caller's
 * condition; `ajusteGeral` runs it once over all units, and `ajustePorTipo` runs it once per unit
 * type, bound to `tapto`. `recalculaSubtotais` reads the receipts, caches each event's type and
 * rewrites five totals per receipt through one prepared statement. Each entry point runs inside
 * its own transaction.
 */
#include "billing/AjusteTaxas.h"

#include "billing/ReceiptRules.h"

#include <QDate>
#include <QHash>

namespace billing {

namespace {

bool positivo(const std::optional<Money> &v)
{
    // An absent amount, or one of zero or below, counts as not given, so no UPDATE is issued for
    // it.
    return v && *v > Money();
}

bool positivo(const std::optional<int> &v)
{
    return v && *v > 0;
}

// A due day as the units keep it: two digits.
QString dia(int d)
{
    return zeroPadded(d, 2);
}

// A Yes/No column left Null counts as No.
const QString Cabina = QStringLiteral("COALESCE(cabina, 0) <> 0");
const QString SemCabina = QStringLiteral("COALESCE(cabina, 0) = 0");
const QString Aposentado = QStringLiteral("COALESCE(aposentado, 0) <> 0");
const QString NaoAposentado = QStringLiteral("COALESCE(aposentado, 0) = 0");

// The statements of one adjustment over the units that `onde` selects (an
// empty condition selects every unit); `cabinaZerada` is the global rule.
void ajusta(db::Connection &c, const AjusteValores &v, const QString &onde,
            const db::Params &params, bool cabinaZerada)
{
    const auto where = [&](const QString &condicao) {
        QStringList partes;
        if (!condicao.isEmpty())
            partes << condicao;
        if (!onde.isEmpty())
            partes << onde;
        // With condition Cabina and onde "tapto = ?" this yields " WHERE COALESCE(cabina, 0) <> 0
        // AND tapto = ?"; with both empty there is no WHERE and every row is updated.
        return partes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + partes.join(u" AND ");
    };
    // The new value is bound first because the SET placeholder comes before any placeholder in
    // `onde`; a type adjustment of honor binds {honor, tipo}.
    const auto com = [&](const QVariant &valor) {
        db::Params p{valor};
        p += params;
        return p;
    };
    if (positivo(v.honor))
        c.exec(QStringLiteral("UPDATE Aptos SET honor = ?") + where({}),
               com(QVariant::fromValue(*v.honor)));
    // A given cabin fee goes to the cabin units, and the units without a cabin get 0.
    if (positivo(v.honcb)) {
        c.exec(QStringLiteral("UPDATE Aptos SET honcb = ?") + where(Cabina),
               com(QVariant::fromValue(*v.honcb)));
        c.exec(QStringLiteral("UPDATE Aptos SET honcb = 0") + where(SemCabina), params);
    } else if (cabinaZerada) {
        c.exec(QStringLiteral("UPDATE Aptos SET honcb = 0") + where(Cabina), params);
    }
    if (positivo(v.honfr))
        c.exec(QStringLiteral("UPDATE Aptos SET honfr = ?") + where({}),
               com(QVariant::fromValue(*v.honfr)));
    // Due days are written as two digits, for example 5 becomes "05".
    if (positivo(v.normal))
        c.exec(QStringLiteral("UPDATE Aptos SET diavcto = ?") + where(NaoAposentado),
               com(dia(*v.normal)));
    if (positivo(v.apos))
        c.exec(QStringLiteral("UPDATE Aptos SET diavcto = ?") + where(Aposentado),
               com(dia(*v.apos)));
}

} // namespace

Money somaAjuste(const AjusteValores &v)
{
    // Due days are added as whole reais beside the fees, so honor 100 with normal 10 sums to 110;
    // the sum serves only as a test value.
    Money s = v.honor.value_or(Money()) + v.honcb.value_or(Money()) + v.honfr.value_or(Money());
    s += Money::fromReais(v.normal.value_or(0)) + Money::fromReais(v.apos.value_or(0));
    return s;
}

void ajusteGeral(db::Connection &c, const AjusteValores &v)
{
    db::Transaction t(c);
    // The empty condition and empty params reach every unit, and true applies the cabin-zeroing
    // rule.
    ajusta(c, v, {}, {}, true);
    t.commit();
}

void ajustePorTipo(db::Connection &c, const QVector<AjusteTipo> &tipos)
{
    db::Transaction t(c);
    for (const AjusteTipo &a : tipos)
        ajusta(c, a.valores, QStringLiteral("tapto = ?"), {a.tipo}, false);
    t.commit();
}

int recalculaSubtotais(db::Connection &c)
{
    db::Transaction t(c);
    QStringList colunas;
    // Ten item slots give 20 columns, item0/valor0 through item9/valor9.
    for (int i = 0; i < 10; ++i)
        colunas << QStringLiteral("item%1").arg(i) << QStringLiteral("valor%1").arg(i);
    const db::Rows recibos =
        c.query(QStringLiteral("SELECT codauto, ") + colunas.join(u", ")
                    + QStringLiteral(" FROM Recibos WHERE demis > ? ORDER BY codauto"),
                {QDate(2002, 8, 1)});
    QHash<QString, std::optional<QString>> tipos; // Eventos does not change during the run
    db::Statement grava(c, QStringLiteral("UPDATE Recibos SET vtoth = ?, vtotr = ?, vtott = ?, "
                                          "vtotd = ?, vtotal = ? WHERE codauto = ?"));
    for (const db::Row &r : recibos) {
        Subtotals s;
        for (int i = 0; i < 10; ++i) {
            const QString codigo = r.text(QStringLiteral("item%1").arg(i));
            if (codigo.trimmed().isEmpty())
                continue; // an empty slot
            // An absent type is cached too, so each event code is looked up at most once per run.
            if (!tipos.contains(codigo))
                tipos.insert(codigo, eventType(c, codigo));
            const Money valor = r.money(QStringLiteral("valor%1").arg(i));
            if (const auto &tipo = tipos.value(codigo))
                s.add(*tipo, valor);
            else
                s.addToTotalOnly(valor);
        }
        grava.exec({QVariant::fromValue(s.h), QVariant::fromValue(s.r), QVariant::fromValue(s.t),
                    QVariant::fromValue(s.d), QVariant::fromValue(s.total),
                    r.value(QStringLiteral("codauto"))});
    }
    t.commit();
    // Every receipt read is rewritten, so this count equals the number of rows updated.
    return recibos.size();
}

} // namespace billing
