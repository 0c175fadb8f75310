/*
 * Parses a report template, a line-by-line text of commands, into a Template. tokenize splits each
 * line into words and quoted texts, and Parser::line dispatches on the first word to handlers that
 * fill the main definition or the open sub-report, with its bands and their items. Every fault
 * throws ParseError, which parseTemplate catches once and turns into a message naming the file and
 * the current line. finish then gives items the report font and resolves sub-report items by name.
 * loadTemplate reads the file and passes its folder on for relative image paths.
 */
#include "platform/report/Template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace report {

// Names match in any case; the result is -1 when the name is absent.
int Definition::tableIndex(const QString &name) const
{
    for (int i = 0; i < tables.size(); ++i)
        if (tables[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QSizeF Template::paperMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    // Landscape swaps the sides: A4's 210 × 297 mm becomes 297 × 210.
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

int Template::subreportIndex(const QString &name) const
{
    for (int i = 0; i < subreports.size(); ++i)
        if (subreports[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// A word or a quoted text. `quoted` lets keyword() refuse a quoted text as a command and lets
// quoted() demand one, so a quoted "10" is not taken as a number.
struct Token
{
    QString text;
    bool quoted = false;
};

// A fault at a line of the template; caught once, turned into the message.
struct ParseError
{
    QString reason;
};

// Unwinds the whole parse to parseTemplate's catch; the line number is read from the parser there,
// not passed here.
[[noreturn]] void fail(const QString &reason)
{
    throw ParseError{reason};
}

// Blanks separate words, a quoted text keeps its blanks, and a backslash takes the next character
// as it is. Example: text 5 5 "a \"b\"" # note gives text, 5, 5 and the quoted a "b"; the comment
// is dropped.
QList<Token> tokenize(const QString &line)
{
    QList<Token> out;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A # starts a comment only where a token would begin: inside a word such as a#b it
        // belongs to the word, and inside quotes it is text.
        if (c == u'#')
            break; // a comment runs to the end of the line
        if (c == u'"') {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash as the line's last character is kept as text, and the quote is then
                // left open, which is refused.
                if (line[i] == u'\\' && i + 1 < n) {
                    text += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                text += line[i++];
            }
            if (!closed)
                fail(QStringLiteral("texto entre aspas sem a aspa final"));
            out << Token{text, true};
            continue;
        }
        int start = i;
        // An unquoted word ends at a blank or at a quote, so ab"c" yields the word ab and then the
        // quoted c.
        while (i < n && !line[i].isSpace() && line[i] != u'"')
            ++i;
        out << Token{line.mid(start, i - start), false};
    }
    return out;
}

class Parser
{
public:
    // Fills the template by reference as lines arrive; `folder` is where relative image paths are
    // resolved.
    Parser(Template &t, const QString &folder) : m_t(t), m_folder(folder) {}

    void setLine(int lineNo) { m_line = lineNo; }

    // Each line resets the token position. The first word, lower-cased, picks the handler, and any
    // word that is not a statement is taken as an item kind.
    void line(const QList<Token> &tokens)
    {
        m_tok = tokens;
        m_pos = 0;
        const QString word = keyword();
        m_statement = word;
        if (word == u"begin")
            beginSubreport();
        else if (word == u"end")
            endSubreport();
        else if (word == u"paper")
            paper();
        else if (word == u"margins")
            margins();
        else if (word == u"font") {
            // The font line reuses item option parsing on a throwaway item from the first token,
            // so font "Arial" size 10 bold reads font as the family option. Family and size change
            // only when given, but bold and italic are always taken from the line, so a font line
            // without bold turns bold off. Other item options are read and ignored, and option
            // faults are reported before the sub-report check.
            m_pos = 0;
            FontSpec f = m_t.font;
            ItemDef dummy;
            options(dummy);
            if (!dummy.font.family.isEmpty())
                f.family = dummy.font.family;
            if (dummy.font.size > 0)
                f.size = dummy.font.size;
            f.bold = dummy.font.bold;
            f.italic = dummy.font.italic;
            if (m_inSub)
                fail(QStringLiteral("\"font\" do relatório dentro de um sub-relatório"));
            m_t.font = f;
        } else if (word == u"table")
            table();
        else if (word == u"formula")
            formula();
        else if (word == u"band")
            band();
        else
            item(word);
    }

    // Must run after the last line: a sub-report still open is a fault. Items without their own
    // family or size then take the report font's.
    void finish()
    {
        if (m_inSub)
            fail(QStringLiteral("sub-relatório \"%1\" sem \"end\"").arg(m_sub->name));
        auto resolve = [&](Definition &d) {
            for (BandDef &b : d.bands) {
                for (ItemDef &it : b.items) {
                    if (it.font.family.isEmpty())
                        it.font.family = m_t.font.family;
                    if (it.font.size <= 0)
                        it.font.size = m_t.font.size;
                    if (it.kind != ItemDef::Kind::Subreport)
                        continue;
                    // This is resolved after all lines, so a subreport item may name a sub-report
                    // defined further down; the fault is reported at the item's own line.
                    it.subreport = m_t.subreportIndex(it.path);
                    if (it.subreport < 0) {
                        m_line = it.line;
                        fail(QStringLiteral("sub-relatório \"%1\" não definido").arg(it.path));
                    }
                }
            }
        };
        resolve(m_t.main);
        for (Definition &d : m_t.subreports)
            resolve(d);
    }

    int currentLine() const { return m_line; }

private:
    Template &m_t;
    QString m_folder;
    QList<Token> m_tok;
    int m_pos = 0;
    int m_line = 0;
    QString m_statement; // the line's first word, as messages name it
    bool m_inSub = false;
    // Points into m_t.subreports, which grows only in beginSubreport. That refuses to run while a
    // sub-report is open, so the target does not move while m_sub is set.
    Definition *m_sub = nullptr;
    int m_band = -1; // index of the open band in def()

    // Between begin and end, statements go to the open sub-report; otherwise they go to the main
    // report.
    Definition &def() { return m_inSub ? *m_sub : m_t.main; }

    bool atEnd() const { return m_pos >= m_tok.size(); }

    // Commands and options are matched lower-cased, so Band and BAND are the same; a quoted token
    // is refused here.
    QString keyword()
    {
        if (atEnd())
            fail(QStringLiteral("linha incompleta"));
        const Token &t = m_tok[m_pos++];
        if (t.quoted)
            fail(QStringLiteral("comando esperado em lugar de \"%1\"").arg(t.text));
        return t.text.toLower();
    }

    // Takes the next token as it is, quoted or not, without lower-casing it.
    QString word(const QString &what)
    {
        if (atEnd())
            fail(QStringLiteral("falta %1").arg(what));
        return m_tok[m_pos++].text;
    }

    QString quoted(const QString &what)
    {
        if (atEnd() || !m_tok[m_pos].quoted)
            fail(QStringLiteral("falta %1 entre aspas").arg(what));
        return m_tok[m_pos++].text;
    }

    // A value read from the template, checked against its range before
    // anything converts or counts with it (NaN, infinities and numbers past
    // the range are refused, never clipped).
    double numberIn(const QString &what, double lowest, double highest, const QString &unit,
                    bool whole = false)
    {
        if (atEnd())
            fail(QStringLiteral("falta %1").arg(what));
        const Token &t = m_tok[m_pos++];
        bool ok = false;
        const double v = t.text.toDouble(&ok);
        // Example: columns 2.5 fails as not whole, and a quoted "10" fails even though it reads as
        // a number; the message names the statement, the range and the unit.
        if (!ok || t.quoted || !std::isfinite(v) || v < lowest || v > highest
            || (whole && v != std::floor(v)))
            fail(QStringLiteral("\"%1\": %2 deve ser um número%3 de %4 a %5%6, não \"%7\"")
                     .arg(m_statement, what, whole ? QStringLiteral(" inteiro") : QString(),
                          QString::number(lowest), QString::number(highest),
                          unit.isEmpty() ? QString() : QStringLiteral(" ") + unit, t.text));
        return v;
    }

    // A position or a size, in millimetres.
    double number(const QString &what, double lowest = 0)
    {
        return numberIn(what, lowest, limits::MaxMm, QStringLiteral("mm"));
    }

    // A font size, in points.
    double points(const QString &what)
    {
        return numberIn(what, limits::MinPoints, limits::MaxPoints, QStringLiteral("pontos"));
    }

    // A number of columns.
    int count(const QString &what)
    {
        return int(numberIn(what, 1, limits::MaxColumns, QString(), true));
    }

    // Called at the end of each statement, so extra tokens are a fault rather than silently
    // ignored.
    void noMore()
    {
        if (!atEnd())
            fail(QStringLiteral("texto a mais: \"%1\"").arg(m_tok[m_pos].text));
    }

    void beginSubreport()
    {
        if (keyword() != u"subreport")
            fail(QStringLiteral("esperado \"begin subreport\""));
        if (m_inSub)
            fail(QStringLiteral("sub-relatório dentro de sub-relatório"));
        const QString name = quoted(QStringLiteral("o nome do sub-relatório"));
        noMore();
        // Sub-report names are unique in any case.
        if (m_t.subreportIndex(name) >= 0)
            fail(QStringLiteral("sub-relatório \"%1\" definido duas vezes").arg(name));
        m_t.subreports.append(Definition{name, {}, {}});
        m_sub = &m_t.subreports.last();
        m_inSub = true;
        m_band = -1;
    }

    void endSubreport()
    {
        if (!m_inSub)
            fail(QStringLiteral("\"end\" sem \"begin subreport\""));
        // Both end and end subreport close the block; the open band is forgotten, so later items
        // need a new band.
        if (!atEnd() && m_tok[m_pos].text.toLower() == u"subreport")
            ++m_pos;
        noMore();
        m_inSub = false;
        m_sub = nullptr;
        m_band = -1;
    }

    void mainOnly(const QString &what)
    {
        // Paper and margins belong to the main report, and they must come before its first band.
        if (m_inSub)
            fail(QStringLiteral("\"%1\" não cabe num sub-relatório").arg(what));
        if (!m_t.main.bands.isEmpty())
            fail(QStringLiteral("\"%1\" deve vir antes das seções").arg(what));
    }

    void paper()
    {
        mainOnly(QStringLiteral("paper"));
        const QString w = word(QStringLiteral("o papel"));
        static const QHash<QString, QPageSize::PageSizeId> named{
            {QStringLiteral("a4"), QPageSize::A4},
            {QStringLiteral("a5"), QPageSize::A5},
            {QStringLiteral("letter"), QPageSize::Letter},
            {QStringLiteral("legal"), QPageSize::Legal},
        };
        // Named sizes match in any case.
        if (named.contains(w.toLower())) {
            m_t.pageSize = QPageSize(named.value(w.toLower()));
        } else {
            // The word is not a size name, so it is read again as the width: paper 100 150
            // landscape gives a 100 × 150 mm page turned landscape.
            --m_pos;
            const double width = number(QStringLiteral("a largura do papel"), 1);
            const double height = number(QStringLiteral("a altura do papel"), 1);
            m_t.pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter);
        }
        // The orientation is optional; without it the template's orientation is left as it was.
        if (!atEnd()) {
            const QString o = keyword();
            if (o == u"portrait")
                m_t.orientation = QPageLayout::Portrait;
            else if (o == u"landscape")
                m_t.orientation = QPageLayout::Landscape;
            else
                fail(QStringLiteral("orientação desconhecida \"%1\"").arg(o));
        }
        noMore();
    }

    void margins()
    {
        mainOnly(QStringLiteral("margins"));
        const double l = number(QStringLiteral("a margem esquerda"));
        const double t = number(QStringLiteral("a margem superior"));
        const double r = number(QStringLiteral("a margem direita"));
        const double b = number(QStringLiteral("a margem inferior"));
        noMore();
        // The order on the line is left, top, right, bottom, all in millimetres.
        m_t.margins = QMarginsF(l, t, r, b);
    }

    void table()
    {
        // Tables must be declared before the first band of the same definition, because bands and
        // items look up table names as they are read.
        if (!def().bands.isEmpty())
            fail(QStringLiteral("\"table\" deve vir antes das seções"));
        const QString name = word(QStringLiteral("o nome da tabela"));
        noMore();
        if (def().tableIndex(name) >= 0)
            fail(QStringLiteral("tabela \"%1\" declarada duas vezes").arg(name));
        def().tables << name;
    }

    // A sub-report shares the report's formulas: its own line only gives an
    // own text to a formula the report does not declare.
    void formula()
    {
        const QString name = word(QStringLiteral("o nome da fórmula"));
        QString text;
        if (!atEnd())
            text = quoted(QStringLiteral("o texto da fórmula"));
        noMore();
        // In a sub-report the line adds a default only for a name not yet declared. A later
        // main-report line with the same name still replaces it, since main lines insert
        // unconditionally. The text is empty when none is given.
        if (m_inSub && m_t.formulaDefaults.contains(name.toLower()))
            return;
        m_t.formulaDefaults.insert(name.toLower(), text);
    }

    int tableNamed(const QString &name)
    {
        const int i = def().tableIndex(name);
        if (i < 0)
            fail(QStringLiteral("tabela \"%1\" não declarada").arg(name));
        return i;
    }

    void band()
    {
        static const QHash<QString, BandKind> kinds{
            {QStringLiteral("pageheader"), BandKind::PageHeader},
            {QStringLiteral("pagefooter"), BandKind::PageFooter},
            {QStringLiteral("reportheader"), BandKind::ReportHeader},
            {QStringLiteral("summary"), BandKind::Summary},
            {QStringLiteral("header"), BandKind::Header},
            {QStringLiteral("groupheader"), BandKind::GroupHeader},
            {QStringLiteral("detail"), BandKind::Detail},
            {QStringLiteral("groupfooter"), BandKind::GroupFooter},
            {QStringLiteral("footer"), BandKind::Footer},
        };
        const QString k = keyword();
        if (!kinds.contains(k))
            fail(QStringLiteral("seção desconhecida \"%1\"").arg(k));
        BandDef b;
        b.kind = kinds.value(k);
        b.line = m_line;
        // Header, group, detail and footer bands follow a table; page and report-level bands do
        // not.
        const bool tableLevel = b.kind == BandKind::Header || b.kind == BandKind::GroupHeader
                                || b.kind == BandKind::Detail || b.kind == BandKind::GroupFooter
                                || b.kind == BandKind::Footer;
        const bool group = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
        if (m_inSub && (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter))
            fail(QStringLiteral("sub-relatório não tem cabeçalho nem rodapé de página"));
        // A page header or footer may appear only once, and only in the main report.
        if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) {
            for (const BandDef &other : def().bands)
                if (other.kind == b.kind)
                    fail(QStringLiteral("seção \"%1\" repetida").arg(k));
        }
        // A table-level band defaults to the first declared table, or -1 when none is declared;
        // table <name> overrides this.
        if (tableLevel)
            b.table = def().tables.isEmpty() ? -1 : 0;
        bool haveHeight = false;
        // Options may come in any order, each only for the band kinds tested. A repeated option
        // keeps its last value, except when, whose conditions add up.
        while (!atEnd()) {
            const QString opt = keyword();
            if (opt == u"table" && tableLevel) {
                b.table = tableNamed(word(QStringLiteral("o nome da tabela")));
            } else if (opt == u"by" && group) {
                b.by = word(QStringLiteral("o campo do grupo"));
            } else if (opt == u"height") {
                b.height = number(QStringLiteral("a altura"));
                haveHeight = true;
            } else if (opt == u"newpage") {
                const QString when = keyword();
                if (when == u"before")
                    b.newPageBefore = true;
                else if (when == u"after")
                    b.newPageAfter = true;
                else
                    fail(QStringLiteral("esperado \"newpage before\" ou \"newpage after\""));
            } else if (opt == u"columns" && b.kind == BandKind::Detail) {
                b.columns = count(QStringLiteral("o número de colunas"));
            } else if (opt == u"width" && b.kind == BandKind::Detail) {
                b.columnWidth = number(QStringLiteral("a largura da coluna"));
            } else if (opt == u"gap" && b.kind == BandKind::Detail) {
                b.columnGap = number(QStringLiteral("o espaço entre colunas"));
            } else if (opt == u"when") {
                b.when << condition(b);
            } else if (opt == u"repeat" && b.kind == BandKind::Header) {
                b.repeat = true;
            } else {
                fail(QStringLiteral("opção \"%1\" desconhecida para a seção \"%2\"").arg(opt, k));
            }
        }
        // Every band needs a height; a group band also needs a by field and a table.
        if (!haveHeight)
            fail(QStringLiteral("seção sem \"height\""));
        if (group && b.by.isEmpty())
            fail(QStringLiteral("seção de grupo sem \"by\""));
        if (group && b.table < 0)
            fail(QStringLiteral("seção de grupo num relatório sem tabelas"));
        // More than one column needs a column width; the gap is optional.
        if (b.columns > 1 && b.columnWidth <= 0)
            fail(QStringLiteral("colunas sem \"width\""));
        def().bands << b;
        // Items read after this line go into this band until the next band, begin or end.
        m_band = int(def().bands.size()) - 1;
    }

    // <ref> = "<text>" or <ref> <> "<text>"
    Condition condition(const BandDef &band)
    {
        // Example: when tipo = "A" or "B" compares the field tipo of the band's table with either
        // text; <> negates the test.
        Condition c;
        c.active = true;
        c.ref = valueRef(word(QStringLiteral("o campo da condição")), band);
        const QString op = word(QStringLiteral("\"=\" ou \"<>\""));
        if (op != u"=" && op != u"<>")
            fail(QStringLiteral("esperado \"=\" ou \"<>\" na condição"));
        c.equal = op == u"=";
        c.text = quoted(QStringLiteral("o texto da condição"));
        alternatives(c);
        return c;
    }

    // `or "<text>"` after a condition's text: further texts it may be.
    void alternatives(Condition &c)
    {
        // A quoted or is text, not the keyword.
        while (!atEnd() && !m_tok[m_pos].quoted && m_tok[m_pos].text.toLower() == u"or") {
            ++m_pos;
            c.orTexts << quoted(QStringLiteral("o texto da condição depois de \"or\""));
        }
    }

    ValueRef valueRef(const QString &text, const BandDef &band)
    {
        ValueRef r;
        // Three forms are read: @name is a formula, table.field names a declared table, and a bare
        // field uses the band's table, otherwise the first declared table. Examples: @total,
        // itens.valor, valor.
        if (text.startsWith(u'@')) {
            r.kind = ValueRef::Kind::Formula;
            r.name = text.mid(1);
            if (r.name.isEmpty())
                fail(QStringLiteral("fórmula sem nome"));
            return r;
        }
        const int dot = text.indexOf(u'.');
        // A dot at the first position does not split, so .x is a field named .x of the default
        // table.
        if (dot > 0) {
            r.table = tableNamed(text.left(dot));
            r.name = text.mid(dot + 1);
        } else {
            r.table = band.table >= 0 ? band.table : (def().tables.isEmpty() ? -1 : 0);
            r.name = text;
        }
        if (r.name.isEmpty())
            fail(QStringLiteral("campo sem nome"));
        if (r.table < 0)
            fail(
                QStringLiteral("o campo \"%1\" não tem tabela: declare-a com \"table\"").arg(text));
        return r;
    }

    // Splits an item's text into literals and placeholders. Example: "{?Tel: {fone}?}" gives
    // OptionalBegin, the literal "Tel: ", the value fone and OptionalEnd; "{|, |}" gives the
    // separator ", "; "{{" and "}}" give literal braces.
    QList<TextPart> textParts(const QString &text, const BandDef &band)
    {
        QList<TextPart> parts;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                parts << TextPart{TextPart::Kind::Literal, literal, {}};
            literal.clear();
        };
        bool optional = false;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // Optional parts do not nest, and a separator may not sit inside one.
            if (c == u'{' && i + 1 < text.size() && text[i + 1] == u'?') {
                if (optional)
                    fail(QStringLiteral("\"{?\" dentro de outro \"{?\" no texto"));
                flush();
                parts << TextPart{TextPart::Kind::OptionalBegin, {}, {}};
                optional = true;
                ++i;
                continue;
            }
            if (c == u'{' && i + 1 < text.size() && text[i + 1] == u'|') {
                if (optional)
                    fail(QStringLiteral("\"{|\" dentro de um \"{?\" no texto"));
                const int close = text.indexOf(QStringLiteral("|}"), i + 2);
                if (close < 0)
                    fail(QStringLiteral("\"{|\" sem \"|}\" no texto"));
                flush();
                parts << TextPart{TextPart::Kind::Separator, text.mid(i + 2, close - i - 2), {}};
                i = close + 1;
                continue;
            }
            // "?}" closes a part only while an optional part is open; outside one, the ? is
            // literal and the lone } after it is refused.
            if (c == u'?' && i + 1 < text.size() && text[i + 1] == u'}' && optional) {
                flush();
                parts << TextPart{TextPart::Kind::OptionalEnd, {}, {}};
                optional = false;
                ++i;
                continue;
            }
            if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
                literal += c;
                ++i;
                continue;
            }
            if (c == u'}')
                fail(QStringLiteral("\"}\" sem \"{\" no texto"));
            if (c != u'{') {
                literal += c;
                continue;
            }
            // A placeholder runs to the first }, so it cannot contain one; its content is trimmed
            // before it is read.
            const int close = text.indexOf(u'}', i);
            if (close < 0)
                fail(QStringLiteral("\"{\" sem \"}\" no texto"));
            const QString inside = text.mid(i + 1, close - i - 1).trimmed();
            flush();
            TextPart p;
            // A leading # names a special value: #page, #pages or #date in any case; anything else
            // after # is refused.
            if (inside.startsWith(u'#')) {
                const QString special = inside.toLower();
                if (special == u"#page")
                    p.kind = TextPart::Kind::PageNumber;
                else if (special == u"#pages")
                    p.kind = TextPart::Kind::PageCount;
                else if (special == u"#date")
                    p.kind = TextPart::Kind::PrintDate;
                else
                    fail(QStringLiteral("valor especial desconhecido \"%1\"").arg(inside));
            } else {
                p.kind = TextPart::Kind::Value;
                p.ref = valueRef(inside, band);
            }
            parts << p;
            i = close;
        }
        if (optional)
            fail(QStringLiteral("\"{?\" sem \"?}\" no texto"));
        flush();
        return parts;
    }

    // Reads options until the line ends, and a repeated option keeps its last value. Most options
    // are accepted for any item kind; where and shown apply only to sum and count, and the lines
    // options only to lines.
    void options(ItemDef &it)
    {
        while (!atEnd()) {
            const QString opt = keyword();
            if (opt == u"width")
                it.width = number(QStringLiteral("a largura"));
            else if (opt == u"height")
                it.height = number(QStringLiteral("a altura"));
            else if (opt == u"align") {
                const QString a = keyword();
                if (a == u"left")
                    it.align = Qt::AlignLeft;
                else if (a == u"right")
                    it.align = Qt::AlignRight;
                else if (a == u"center")
                    it.align = Qt::AlignHCenter;
                else
                    fail(QStringLiteral("alinhamento desconhecido \"%1\"").arg(a));
            } else if (opt == u"font")
                it.font.family = quoted(QStringLiteral("o nome da fonte"));
            else if (opt == u"size")
                it.font.size = points(QStringLiteral("o tamanho da fonte"));
            else if (opt == u"bold")
                it.font.bold = true;
            else if (opt == u"italic")
                it.font.italic = true;
            else if (opt == u"wrap")
                it.wrap = true;
            else if (opt == u"shrink")
                it.minSize = points(QStringLiteral("o tamanho mínimo da fonte"));
            else if (opt == u"grow")
                it.wrap = it.grow = true;
            else if (opt == u"format")
                it.format = quoted(QStringLiteral("o formato"));
            else if (opt == u"thickness")
                it.thickness = number(QStringLiteral("a espessura"));
            else if (opt == u"module")
                it.module = number(QStringLiteral("a largura do módulo"));
            else if (opt == u"where"
                     && (it.kind == ItemDef::Kind::Sum || it.kind == ItemDef::Kind::Count)) {
                // Reached only from item(), after it checked that a band is open, so m_band is
                // valid. The condition must compare a field of the table being summed or counted.
                // The first where fills `where`, and each further one is added to alsoWhere.
                const Condition c = condition(def().bands[m_band]);
                if (c.ref.kind != ValueRef::Kind::Field || c.ref.table != it.ref.table)
                    fail(QStringLiteral("\"where\" compara um campo da tabela somada"));
                if (it.where.active)
                    it.alsoWhere << c;
                else
                    it.where = c;
            } else if (opt == u"shown"
                       && (it.kind == ItemDef::Kind::Sum || it.kind == ItemDef::Kind::Count)) {
                it.shown = true;
            } else if (linesOption(it, opt)) {
            } else
                fail(QStringLiteral("opção desconhecida \"%1\"").arg(opt));
        }
    }

    // The options of a block of lines: its smallest size, its most columns
    // and the room between them.
    bool linesOption(ItemDef &it, const QString &opt)
    {
        // For any other kind, these words fall through to the unknown-option fault.
        if (it.kind != ItemDef::Kind::Lines)
            return false;
        if (opt == u"minsize")
            it.minSize = points(QStringLiteral("o menor tamanho da fonte"));
        else if (opt == u"columns")
            it.lineColumns = count(QStringLiteral("o número de colunas"));
        else if (opt == u"gap")
            it.columnGap = number(QStringLiteral("o espaço entre colunas"));
        else
            return false;
        return true;
    }

    void linesItem(ItemDef &it, const BandDef &band)
    {
        it.ref = valueRef(word(QStringLiteral("os campos ou as fórmulas das linhas")), band);
        // Lines default to a fixed-width family, which a font option may replace.
        it.font.family = QStringLiteral("DejaVu Sans Mono");
    }

    void checkLines(const ItemDef &it)
    {
        if (it.width <= 0 || it.height <= 0)
            fail(QStringLiteral("\"lines\" sem \"width\" e \"height\""));
        // size is the largest font and minsize the smallest: size 10 with minsize 6 passes, while
        // minsize 12 with size 10 fails.
        if (it.font.size <= 0 || it.minSize <= 0 || it.minSize > it.font.size)
            fail(QStringLiteral("\"lines\" pede \"size\" (o maior) e \"minsize\" (o menor, "
                                "até o maior)"));
    }

    void item(const QString &kind)
    {
        static const QHash<QString, ItemDef::Kind> kinds{
            {QStringLiteral("text"), ItemDef::Kind::Text},
            {QStringLiteral("field"), ItemDef::Kind::Field},
            {QStringLiteral("sum"), ItemDef::Kind::Sum},
            {QStringLiteral("count"), ItemDef::Kind::Count},
            {QStringLiteral("line"), ItemDef::Kind::Line},
            {QStringLiteral("box"), ItemDef::Kind::Box},
            {QStringLiteral("image"), ItemDef::Kind::Image},
            {QStringLiteral("barcode"), ItemDef::Kind::Barcode},
            {QStringLiteral("subreport"), ItemDef::Kind::Subreport},
            {QStringLiteral("lines"), ItemDef::Kind::Lines},
        };
        if (!kinds.contains(kind))
            fail(QStringLiteral("comando desconhecido \"%1\"").arg(kind));
        // Items go into the latest band of the current definition. begin and end reset it, so each
        // sub-report needs its own band first.
        if (m_band < 0)
            fail(QStringLiteral("item \"%1\" fora de uma seção (\"band\")").arg(kind));
        BandDef &band = def().bands[m_band];
        ItemDef it;
        it.kind = kinds.value(kind);
        it.line = m_line;
        // Every item starts with X and Y in millimetres; the kind's own arguments follow, then the
        // options.
        it.x = number(QStringLiteral("a posição X"));
        it.y = number(QStringLiteral("a posição Y"));
        switch (it.kind) {
        case ItemDef::Kind::Text:
            it.parts = textParts(quoted(QStringLiteral("o texto")), band);
            break;
        case ItemDef::Kind::Field: it.ref = valueRef(word(QStringLiteral("o campo")), band); break;
        case ItemDef::Kind::Sum:
            it.ref = valueRef(word(QStringLiteral("o campo")), band);
            if (it.ref.kind != ValueRef::Kind::Field)
                fail(QStringLiteral("\"sum\" soma um campo, não uma fórmula"));
            // Sums and counts are right-aligned unless an align option follows.
            it.align = Qt::AlignRight;
            break;
        case ItemDef::Kind::Count:
            // count takes no argument: it counts the rows of the band's table, or of the first
            // declared table.
            it.ref.table = band.table >= 0 ? band.table : (def().tables.isEmpty() ? -1 : 0);
            if (it.ref.table < 0)
                fail(QStringLiteral("\"count\" num relatório sem tabelas"));
            it.align = Qt::AlignRight;
            break;
        case ItemDef::Kind::Line:
            it.x2 = number(QStringLiteral("a posição X final"));
            it.y2 = number(QStringLiteral("a posição Y final"));
            break;
        case ItemDef::Kind::Box:
            it.width = number(QStringLiteral("a largura"));
            it.height = number(QStringLiteral("a altura"));
            break;
        case ItemDef::Kind::Image: {
            it.width = number(QStringLiteral("a largura"));
            it.height = number(QStringLiteral("a altura"));
            const QString file = quoted(QStringLiteral("o arquivo da imagem"));
            // Relative image paths resolve against the template's folder, and a missing image is
            // refused when the template is read.
            it.path = QFileInfo(file).isAbsolute() ? file : QDir(m_folder).filePath(file);
            if (!QFileInfo::exists(it.path))
                fail(QStringLiteral("imagem \"%1\" não encontrada").arg(file));
            break;
        }
        case ItemDef::Kind::Barcode:
            it.ref = valueRef(word(QStringLiteral("o campo do código de barras")), band);
            // A barcode's height is 13 unless a height option follows; its module width must be
            // positive once the options are read.
            it.height = 13;
            break;
        case ItemDef::Kind::Subreport:
            // Sub-report items may appear only in the main report; finish() resolves the name.
            if (m_inSub)
                fail(QStringLiteral("sub-relatório dentro de sub-relatório"));
            it.path = quoted(QStringLiteral("o nome do sub-relatório"));
            break;
        case ItemDef::Kind::Lines: linesItem(it, band); break;
        }
        options(it);
        if (it.kind == ItemDef::Kind::Lines)
            checkLines(it);
        if (it.kind == ItemDef::Kind::Barcode && it.module <= 0)
            fail(QStringLiteral("largura do módulo inválida"));
        band.items << it;
    }
};

} // namespace

// The template is filled in place. On any ParseError the partial template is dropped, and `error`
// gets the file name, the line and the reason.
std::optional<Template> parseTemplate(const QString &text, const QString &fileName,
                                      const QString &folder, QString *error)
{
    Template t;
    t.fileName = fileName;
    Parser p(t, folder);
    const QStringList lines = text.split(u'\n');
    try {
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            // A trailing carriage return is dropped, so CRLF files parse. Lines are counted from
            // 1, with blank and comment-only lines included.
            if (line.endsWith(u'\r'))
                line.chop(1);
            p.setLine(i + 1);
            const QList<Token> tokens = tokenize(line);
            if (tokens.isEmpty())
                continue;
            p.line(tokens);
        }
        p.finish();
    } catch (const ParseError &e) {
        // For a fault found in finish(), the line is either the last one read or the line of the
        // item whose sub-report is missing.
        if (error)
            *error = QStringLiteral("Erro no modelo de relatório \"%1\", linha %2: %3.")
                         .arg(fileName)
                         .arg(p.currentLine())
                         .arg(e.reason);
        return std::nullopt;
    }
    return t;
}

std::optional<Template> loadTemplate(const QString &path, QString *error)
{
    const QFileInfo info(path);
    QFile f(path);
    // A directory or an unreadable file gets the same not-found message, naming the file and its
    // absolute folder.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("O modelo de relatório \"%1\" não foi encontrado na pasta \"%2\".")
                    .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // The text is decoded as UTF-8 and the absolute folder is passed on for relative images; the
    // absolute path is stored only on success.
    auto t = parseTemplate(QString::fromUtf8(bytes), info.fileName(), info.absolutePath(), error);
    if (t)
        t->path = info.absoluteFilePath();
    return t;
}

} // namespace report
