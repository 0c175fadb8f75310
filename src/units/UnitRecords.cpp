/*
 * Maps between the Aptos table and the unit window. A unit row, with its joined type and company
 * names, is read into a UnitView; the window's list choices are turned back into stored codes, a
 * form is checked, and it is written as one INSERT or UPDATE built from a single column list.
 * columnsOf fixes the column order for both statements and for updatedColumns, and insertOnly
 * picks which of its columns an update skips. validateUnit and saveUnit share the lookups
 * typeCodeFor and companyCodeFor, so a choice the checks accept resolves the same way when it is
 * written, unless its row disappears in between, which saveUnit reports by throwing. deleteUnit
 * removes the unit's residents and vehicles, then the unit, inside one savepoint.
 */
#include "units/UnitRecords.h"

#include <utility>

namespace units {

namespace {

// The placeholder company name that shownCompany blanks out; only this exact text matches.
const QString Nenhum = QStringLiteral("(Nenhum)");

// Both the empty text and the single-space first entry of the window's lists count as no
// selection; other blanks, such as two spaces, do not.
bool noChoice(const QString &entry)
{
    return entry.isEmpty() || entry == QStringLiteral(" ");
}

// The columns in the order the register inserts them, with their values.
QVector<std::pair<QString, QVariant>> columnsOf(const UnitRecord &u)
{
    // This order fixes the INSERT column list and the UPDATE SET list alike, and saveUnit binds
    // its params in the same order. A new column goes here, and also into insertOnly if an update
    // must leave it alone. codauto is not listed, so neither statement writes it. Texts pass
    // through storedText.
    return {
        {QStringLiteral("codigo"), storedText(u.codigo)},
        {QStringLiteral("nome"), storedText(u.nome)},
        {QStringLiteral("codinterno"), storedText(u.codinterno)},
        {QStringLiteral("tapto"), storedText(u.tapto)},
        {QStringLiteral("tuso"), storedText(u.tuso)},
        {QStringLiteral("situ"), storedText(u.situ)},
        {QStringLiteral("nrcontpm"), storedText(u.nrcontpm)},
        {QStringLiteral("seguropro"), u.seguropro},
        {QStringLiteral("quitado"), u.quitado},
        {QStringLiteral("cabina"), u.cabina},
        {QStringLiteral("aposentado"), u.aposentado},
        {QStringLiteral("crateio"), u.crateio},
        {QStringLiteral("codimob"), u.codimob},
        {QStringLiteral("codfin"), u.codfin},
        {QStringLiteral("conjugepro"), storedText(u.conjugepro)},
        {QStringLiteral("enderecopro"), storedText(u.enderecopro)},
        {QStringLiteral("numeropro"), storedText(u.numeropro)},
        {QStringLiteral("complementopro"), storedText(u.complementopro)},
        {QStringLiteral("bairropro"), storedText(u.bairropro)},
        {QStringLiteral("cidadepro"), storedText(u.cidadepro)},
        {QStringLiteral("ufpro"), storedText(u.ufpro)},
        {QStringLiteral("ceppro"), storedText(u.ceppro)},
        {QStringLiteral("cpfpro"), storedText(u.cpfpro)},
        {QStringLiteral("rgpro"), storedText(u.rgpro)},
        {QStringLiteral("cnpjpro"), storedText(u.cnpjpro)},
        {QStringLiteral("emailpro"), storedText(u.emailpro)},
        {QStringLiteral("inquilino"), storedText(u.inquilino)},
        {QStringLiteral("enderecoinq"), storedText(u.enderecoinq)},
        {QStringLiteral("numeroinq"), storedText(u.numeroinq)},
        {QStringLiteral("complementoinq"), storedText(u.complementoinq)},
        {QStringLiteral("bairroinq"), storedText(u.bairroinq)},
        {QStringLiteral("cidadeinq"), storedText(u.cidadeinq)},
        {QStringLiteral("ufinq"), storedText(u.ufinq)},
        {QStringLiteral("cepinq"), storedText(u.cepinq)},
        {QStringLiteral("cpfinq"), storedText(u.cpfinq)},
        {QStringLiteral("rginq"), storedText(u.rginq)},
        {QStringLiteral("cnpjinq"), storedText(u.cnpjinq)},
        {QStringLiteral("emailinq"), storedText(u.emailinq)},
        {QStringLiteral("dddap"), storedText(u.dddap)},
        {QStringLiteral("foneap"), storedText(u.foneap)},
        {QStringLiteral("dddpro"), storedText(u.dddpro)},
        {QStringLiteral("fonepro"), storedText(u.fonepro)},
        {QStringLiteral("dddinq"), storedText(u.dddinq)},
        {QStringLiteral("foneinq"), storedText(u.foneinq)},
        {QStringLiteral("dddcoml"), storedText(u.dddcoml)},
        {QStringLiteral("fonecoml"), storedText(u.fonecoml)},
        {QStringLiteral("tipcob"), storedText(u.tipcob)},
        // A new unit has not been reached by any issue yet.
        {QStringLiteral("nemis"), QStringLiteral("0")},
        {QStringLiteral("demis"), QDate(2003, 1, 1)},
        {QStringLiteral("nrecibo"), QStringLiteral("000000")},
        {QStringLiteral("tipbolbco"), storedText(u.tipbolbco)},
        {QStringLiteral("observ"), storedText(u.observ)},
    };
}

// Columns only an insert writes.
bool insertOnly(const QString &column)
{
    // Must name exactly the columnsOf entries an update leaves untouched. codigo is among them
    // because the update binds it in its WHERE clause instead. updatedColumns is derived from this
    // test too.
    return column == QLatin1String("codigo") || column == QLatin1String("nemis")
           || column == QLatin1String("demis") || column == QLatin1String("nrecibo");
}

// A Null column comes back as the empty mask, e.g. a Null cpfpro as "___.___.___-__", so the
// masked box looks untouched; a stored empty text stays empty.
QString maskedOr(const db::Row &r, const QString &column, const QString &placeholder)
{
    return r.isNull(column) ? placeholder : r.text(column);
}

// Reads every Aptos column, including codauto and the last-issue columns that saveUnit never
// updates. The nine masked columns go through maskedOr and the four flags through yesNo. findUnit
// reads the joined qv_ columns separately.
UnitRecord recordFromRow(const db::Row &r)
{
    UnitRecord u;
    u.codigo = r.text(QStringLiteral("codigo"));
    u.nome = r.text(QStringLiteral("nome"));
    u.codinterno = r.text(QStringLiteral("codinterno"));
    u.tapto = r.text(QStringLiteral("tapto"));
    u.tuso = r.text(QStringLiteral("tuso"));
    u.situ = r.text(QStringLiteral("situ"));
    u.nrcontpm = maskedOr(r, QStringLiteral("nrcontpm"), mask::CtrPref);
    u.seguropro = r.yesNo(QStringLiteral("seguropro"));
    u.quitado = r.yesNo(QStringLiteral("quitado"));
    u.cabina = r.yesNo(QStringLiteral("cabina"));
    u.aposentado = r.yesNo(QStringLiteral("aposentado"));
    u.crateio = r.real(QStringLiteral("crateio"));
    u.codimob = r.integer(QStringLiteral("codimob"));
    u.codfin = r.integer(QStringLiteral("codfin"));
    u.conjugepro = r.text(QStringLiteral("conjugepro"));
    u.enderecopro = r.text(QStringLiteral("enderecopro"));
    u.numeropro = r.text(QStringLiteral("numeropro"));
    u.complementopro = r.text(QStringLiteral("complementopro"));
    u.bairropro = r.text(QStringLiteral("bairropro"));
    u.cidadepro = r.text(QStringLiteral("cidadepro"));
    u.ufpro = r.text(QStringLiteral("ufpro"));
    u.ceppro = maskedOr(r, QStringLiteral("ceppro"), mask::Cep);
    u.cpfpro = maskedOr(r, QStringLiteral("cpfpro"), mask::Cpf);
    u.rgpro = maskedOr(r, QStringLiteral("rgpro"), mask::Rg);
    u.cnpjpro = maskedOr(r, QStringLiteral("cnpjpro"), mask::Cnpj);
    u.emailpro = r.text(QStringLiteral("emailpro"));
    u.inquilino = r.text(QStringLiteral("inquilino"));
    u.enderecoinq = r.text(QStringLiteral("enderecoinq"));
    u.numeroinq = r.text(QStringLiteral("numeroinq"));
    u.complementoinq = r.text(QStringLiteral("complementoinq"));
    u.bairroinq = r.text(QStringLiteral("bairroinq"));
    u.cidadeinq = r.text(QStringLiteral("cidadeinq"));
    u.ufinq = r.text(QStringLiteral("ufinq"));
    u.cepinq = maskedOr(r, QStringLiteral("cepinq"), mask::Cep);
    u.cpfinq = maskedOr(r, QStringLiteral("cpfinq"), mask::Cpf);
    u.rginq = maskedOr(r, QStringLiteral("rginq"), mask::Rg);
    u.cnpjinq = maskedOr(r, QStringLiteral("cnpjinq"), mask::Cnpj);
    u.emailinq = r.text(QStringLiteral("emailinq"));
    u.dddap = r.text(QStringLiteral("dddap"));
    u.foneap = r.text(QStringLiteral("foneap"));
    u.dddpro = r.text(QStringLiteral("dddpro"));
    u.fonepro = r.text(QStringLiteral("fonepro"));
    u.dddinq = r.text(QStringLiteral("dddinq"));
    u.foneinq = r.text(QStringLiteral("foneinq"));
    u.dddcoml = r.text(QStringLiteral("dddcoml"));
    u.fonecoml = r.text(QStringLiteral("fonecoml"));
    u.tipcob = r.text(QStringLiteral("tipcob"));
    u.tipbolbco = r.text(QStringLiteral("tipbolbco"));
    u.observ = r.text(QStringLiteral("observ"));
    u.codauto = r.integer(QStringLiteral("codauto"));
    u.nemis = r.text(QStringLiteral("nemis"));
    u.demis = r.date(QStringLiteral("demis"));
    u.nrecibo = r.text(QStringLiteral("nrecibo"));
    return u;
}

// With duplicate descriptions the row with the lowest rowid wins. No row gives nullopt, which
// validateUnit reports as TipoNaoCadastrado. saveUnit looks up even a blank choice and only then
// chooses its message with noChoice.
std::optional<QString> typeCodeFor(const db::Connection &c, const QString &descri)
{
    const QVariant v =
        c.scalar(QStringLiteral("SELECT codigo FROM TpAp WHERE descri = ? ORDER BY rowid LIMIT 1"),
                 {descri});
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// By name alone, whatever the kind, the first company found; none chosen is 1.
std::optional<qint64> companyCodeFor(const db::Connection &c, const QString &nome)
{
    // No company chosen maps to 1 without a query, the same value UnitRecord uses by default for
    // codimob and codfin.
    if (noChoice(nome))
        return 1;
    // The kind column is not tested, so a name shared by companies of both kinds resolves to the
    // one with the lower codauto, whichever list it was picked from.
    const QVariant v = c.scalar(
        QStringLiteral("SELECT codauto FROM PJuridica WHERE nome = ? ORDER BY codauto LIMIT 1"),
        {nome});
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

// Skips leading whitespace, takes at most one sign, then adds decimal digits until the first
// non-digit. Example: " -42x" gives 4, then 42, stops at "x" and returns -42. A sign with no
// digits, or an empty text, gives 0.
qint64 leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The test runs before each digit is added, so at most twelve digits are read: thirteen
        // "1"s give 111111111111.
        if (n > 99999999999LL)
            break; // far beyond any code; stop before overflowing
        n = n * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -n : n;
}

QVariant storedText(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// Exactly six characters, each an ASCII digit. Because "00" is refused, the smallest code accepted
// is "010000"; "000123" and "12345" are refused.
bool isValidUnitCode(const QString &code)
{
    if (code.size() != 6 || code.startsWith(QStringLiteral("00")))
        return false;
    for (const QChar ch : code)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// An entry's index is its stored code: "Uso Próprio" is "1" and "Vago" is "4"; index 0, the blank,
// means no choice. usoEntry and usoCode both rely on this order.
QStringList usoEntries()
{
    return {QStringLiteral(" "), QStringLiteral("Uso Próprio"), QStringLiteral("Aluguel"),
            QStringLiteral("Empréstimo"), QStringLiteral("Vago")};
}

// situacaoCode stores "Ativo" and "Inativo" as "A" and "I"; the digit entries are stored as they
// are.
QStringList situacaoEntries()
{
    return {QStringLiteral(" "), QStringLiteral("Ativo"), QStringLiteral("Inativo"),
            QStringLiteral("1"), QStringLiteral("2"),     QStringLiteral("3")};
}

// tuso is read with leadingNumber, so "2" and "2x" both show "Aluguel"; 0, negative, empty or
// above 4 fall back to the blank entry.
QString usoEntry(const QString &tuso)
{
    const QStringList entries = usoEntries();
    const qint64 n = leadingNumber(tuso);
    return n >= 1 && n < entries.size() ? entries.at(int(n)) : entries.first();
}

// Inverse of usoEntry: "Vago" gives "4". The blank entry or an unknown text gives a null QString,
// which validateUnit reports as UsoObrigatorio.
QString usoCode(const QString &entry)
{
    const int i = usoEntries().indexOf(entry);
    return i >= 1 ? QString::number(i) : QString();
}

// Null and "A" both show as "Ativo". Any other stored value is shown as it is; if it is not among
// situacaoEntries, mostraEntrada falls back to the blank entry.
QString situacaoEntry(const QVariant &situ)
{
    if (situ.isNull() || situ.toString() == QLatin1String("A"))
        return QStringLiteral("Ativo");
    if (situ.toString() == QLatin1String("I"))
        return QStringLiteral("Inativo");
    return situ.toString();
}

// A blank entry gives a null QString for validateUnit to report; any other entry besides
// Ativo/Inativo passes through unchanged.
QString situacaoCode(const QString &entry)
{
    if (entry == QLatin1String("Ativo"))
        return QStringLiteral("A");
    if (entry == QLatin1String("Inativo"))
        return QStringLiteral("I");
    return noChoice(entry) ? QString() : entry;
}

QString shownCompany(const QString &nome)
{
    return noChoice(nome) || nome == Nenhum ? QString() : nome;
}

// No ORDER BY, so the list keeps the database's row order. An empty result makes comboLists refuse
// the window.
QStringList unitTypeDescriptions(const db::Connection &c)
{
    QStringList out;
    for (const db::Row &r : c.query(QStringLiteral("SELECT descri FROM TpAp")))
        out << r.text(QStringLiteral("descri"));
    return out;
}

// The window shows Company.codigo, the PJuridica codigo column, while units store codauto, which
// companyCodeFor looks up by name. Rows come in codauto order.
QVector<Company> companiesOfKind(const db::Connection &c, const QString &tipo)
{
    QVector<Company> out;
    const db::Rows rows = c.query(
        QStringLiteral("SELECT codigo, nome FROM PJuridica WHERE tipo = ? ORDER BY codauto"),
        {tipo});
    for (const db::Row &r : rows)
        out.push_back({r.text(QStringLiteral("nome")), r.text(QStringLiteral("codigo"))});
    return out;
}

// Stops at the first failure and sets refusal. Types are checked before finance companies, and an
// empty real-estate list is allowed. On refusal the lists filled so far are returned incomplete,
// and Enche_Combo ignores them.
ComboLists comboLists(const db::Connection &c)
{
    ComboLists l;
    const QStringList tipos = unitTypeDescriptions(c);
    if (tipos.isEmpty()) {
        l.refusal = msg::TiposVazia;
        return l;
    }
    // The leading blank keeps index 0 as "no type", which noChoice recognises.
    l.tipos << QStringLiteral(" ") << tipos;
    l.usos = usoEntries();
    l.situacoes = situacaoEntries();
    l.financeiras = companiesOfKind(c, QStringLiteral("1"));
    if (l.financeiras.isEmpty()) {
        l.refusal = msg::PJuridicaProblemas;
        return l;
    }
    l.imobiliarias = companiesOfKind(c, QStringLiteral("0"));
    return l;
}

bool unitExists(const db::Connection &c, const QString &codigo)
{
    return c.first(QStringLiteral("SELECT codigo FROM Aptos WHERE codigo = ?"), {codigo})
        .has_value();
}

// The qv_ aliases keep the joined names apart from Aptos.nome, the owner's name, which Aptos.*
// already brings.
std::optional<UnitView> findUnit(const db::Connection &c, const QString &codigo)
{
    // Outer joins: a unit whose company or type row is gone still shows, blank there.
    const auto r = c.first(
        QStringLiteral("SELECT Aptos.*, fin.nome AS qv_financeira, imob.nome AS qv_imobiliaria, "
                       "TpAp.descri AS qv_tipo FROM Aptos "
                       "LEFT JOIN PJuridica fin ON fin.codauto = Aptos.codfin "
                       "LEFT JOIN PJuridica imob ON imob.codauto = Aptos.codimob "
                       "LEFT JOIN TpAp ON TpAp.codigo = Aptos.tapto "
                       "WHERE Aptos.codigo = ?"),
        {codigo});
    if (!r)
        return std::nullopt;
    UnitView v;
    v.record = recordFromRow(*r);
    v.tipo = r->text(QStringLiteral("qv_tipo"));
    v.uso = usoEntry(v.record.tuso);
    // situ is read here as a raw QVariant so a Null can be told apart from an empty text;
    // record.situ has already become text.
    v.situacao = situacaoEntry(r->value(QStringLiteral("situ")));
    v.financeira = shownCompany(r->text(QStringLiteral("qv_financeira")));
    v.imobiliaria = shownCompany(r->text(QStringLiteral("qv_imobiliaria")));
    return v;
}

// Collects every message instead of stopping at the first. Duplicates are checked only for new
// units with a well-formed code. A blank type gives TipoObrigatorio alone, and blank companies
// always pass because they map to 1.
QStringList validateUnit(const db::Connection &c, const UnitForm &form, bool isNew)
{
    QStringList errors;
    const QString &code = form.record.codigo;
    if (!isValidUnitCode(code))
        errors << msg::CodigoInvalido;
    else if (isNew && unitExists(c, code))
        errors << msg::CodigoJaCadastrado;
    if (form.record.nome.trimmed().isEmpty())
        errors << msg::NomeObrigatorio;
    if (noChoice(form.tipo))
        errors << msg::TipoObrigatorio;
    if (usoCode(form.uso).isEmpty())
        errors << msg::UsoObrigatorio;
    if (situacaoCode(form.situacao).isEmpty())
        errors << msg::SituacaoObrigatoria;

    if (!noChoice(form.tipo) && !typeCodeFor(c, form.tipo))
        errors << msg::TipoNaoCadastrado;
    if (!companyCodeFor(c, form.financeira))
        errors << msg::FinanceiraNaoCadastrada;
    if (!companyCodeFor(c, form.imobiliaria))
        errors << msg::ImobiliariaNaoCadastrada;
    return errors;
}

// Repeats the lookups that validateUnit made, because a row may have been deleted since then.
// Every throw happens before any statement runs.
void saveUnit(db::Connection &c, const UnitForm &form, bool isNew)
{
    UnitRecord u = form.record;
    const auto tipo = typeCodeFor(c, form.tipo);
    if (!tipo)
        throw db::DbError(noChoice(form.tipo) ? msg::TipoObrigatorio : msg::TipoNaoCadastrado);
    const auto fin = companyCodeFor(c, form.financeira);
    if (!fin)
        throw db::DbError(msg::FinanceiraNaoCadastrada);
    const auto imob = companyCodeFor(c, form.imobiliaria);
    if (!imob)
        throw db::DbError(msg::ImobiliariaNaoCadastrada);
    u.tapto = *tipo;
    u.tuso = usoCode(form.uso);
    u.situ = situacaoCode(form.situacao);
    u.codfin = *fin;
    u.codimob = *imob;

    const auto columns = columnsOf(u);
    db::Params params;
    QStringList names;
    if (isNew) {
        for (const auto &[name, value] : columns) {
            names << name;
            params << value;
        }
        // With three names this builds "?, ?, ?": one "?, " per name except the last, then a final
        // "?".
        const QString marks = QStringLiteral("?, ").repeated(int(names.size()) - 1) + u'?';
        c.exec(QStringLiteral("INSERT INTO Aptos (") + names.join(QStringLiteral(", "))
                   + QStringLiteral(") VALUES (") + marks + u')',
               params);
        return;
    }
    for (const auto &[name, value] : columns) {
        if (insertOnly(name))
            continue;
        names << name + QStringLiteral(" = ?");
        params << value;
    }
    // codigo is bound last because the WHERE placeholder comes after every SET placeholder.
    params << u.codigo;
    const int changed =
        c.exec(QStringLiteral("UPDATE Aptos SET ") + names.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE codigo = ?"),
               params);
    // Zero changed rows means no unit has this codigo any more.
    if (changed == 0)
        throw db::DbError(
            QStringLiteral("O Apartamento %1 não está mais cadastrado, nada foi gravado !")
                .arg(u.codigo));
}

// A default UnitRecord is built only to read the column names; the values are discarded. The names
// come in the same order as the UPDATE's SET list.
QStringList updatedColumns()
{
    QStringList names;
    for (const auto &[name, value] : columnsOf(UnitRecord{}))
        if (!insertOnly(name))
            names << name;
    return names;
}

DeletedCounts deleteUnit(db::Connection &c, const QString &codigo)
{
    DeletedCounts n;
    // A savepoint, not a transaction: the register's deletion already runs in
    // one, and alone it is a transaction of its own.
    db::Savepoint s(c, QStringLiteral("apaga_apto"));
    // Residents and vehicles go before the unit. Each count is whatever exec returns for its
    // DELETE.
    n.residents = c.exec(QStringLiteral("DELETE FROM Moradores WHERE codap = ?"), {codigo});
    n.vehicles = c.exec(QStringLiteral("DELETE FROM Veiculos WHERE apto = ?"), {codigo});
    n.units = c.exec(QStringLiteral("DELETE FROM Aptos WHERE codigo = ?"), {codigo});
    // Reached only when all three deletes returned without throwing.
    s.release();
    return n;
}

} // namespace units
