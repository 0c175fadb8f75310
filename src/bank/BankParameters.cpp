/*
 * Reads, checks and saves a condominium file's bank settings: the bank columns of Parametros row
 * codigo 1 and the title and path of RBalRec. readBankParameters and saveBankParameters carry a
 * BankParameters between that row and the window, while saveInstructions and saveSlipTextPath
 * write a single part each. ensureBankColumns adds columns that older files lack. The remaining
 * functions are pure lookups on the bank code: accepted banks, button groups, species lists,
 * carteira rules and the save checks.
 */
#include "bank/BankParameters.h"

#include "bank/BankFields.h"
#include "platform/db/Database.h"

#include <QFileInfo>

namespace bank {

namespace {

// Only row codigo = 1 is read; a file without it leaves readBankParameters with its defaults.
const QString SelectParametros = QStringLiteral(
    "SELECT RBanco, RitauAg, RitauCc, RitauCd, RitauCgc, RConvenio, RitauCpf, RitauCart, "
    "RitauNn, RitauEsp, Ritaui1, Ritaui2, Instrubco1, Instrubco2, Instrubco3, Instrubco4, "
    "Instrubco5, Instrubco6 FROM Parametros WHERE codigo = 1");

// A whole text that reads as a number: digits, blanks around them allowed.
bool isNumber(const QString &text)
{
    // Unlike allDigits alone, empty or all-blank text is not a number.
    const QString t = text.trimmed();
    return !t.isEmpty() && bankfields::allDigits(t);
}

QStringList items(std::initializer_list<const char *> texts)
{
    // Built from UTF-8 literals so the accented species names read correctly.
    QStringList l;
    for (const char *t : texts)
        l << QString::fromUtf8(t);
    return l;
}

} // namespace

void ensureBankColumns(db::Connection &c)
{
    // Table, column and type as the condominium template declares them; a
    // column added last to a table keeps every existing statement's columns
    // where they were.
    static const struct
    {
        const char *tabela, *coluna, *tipo;
    } colunas[] = {
        {"Recibos", "sacadobco", "TEXT CHECK (length(sacadobco) <= 1)"},
        {"Recibos", "sacadonomebco", "TEXT"},
        {"Recibos", "sacadodocbco", "TEXT"},
        {"Recibos", "sacadoendbco", "TEXT"},
        {"Recibos", "sacadonumbco", "TEXT"},
        {"Recibos", "sacadocompbco", "TEXT"},
        {"Recibos", "sacadobairrobco", "TEXT"},
        {"Recibos", "sacadocidadebco", "TEXT"},
        {"Recibos", "sacadoufbco", "TEXT"},
        {"Recibos", "sacadocepbco", "TEXT"},
        {"Parametros", "RemessaId", "TEXT"},
        {"Parametros", "RemessaArquivo", "TEXT"},
        {"Parametros", "RemessaTamanho", "INTEGER"},
        {"Parametros", "RemessaHash", "TEXT"},
    };
    // Collects the indexes into colunas of the columns their table lacks; the name is matched with
    // NOCASE, since SQLite column names ignore case.
    const auto faltam = [&c] {
        QList<int> ausentes;
        for (int i = 0; i < int(std::size(colunas)); ++i)
            if (c.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) "
                                        "WHERE name = ? COLLATE NOCASE"),
                         {QString::fromLatin1(colunas[i].tabela),
                          QString::fromLatin1(colunas[i].coluna)})
                    .toInt()
                == 0)
                ausentes << i;
        return ausentes;
    };
    // This first look runs outside a transaction, so a file that already has every column never
    // asks for the write lock.
    if (faltam().isEmpty())
        return;
    try {
        db::Transaction t(c);
        // Looked for again under the write lock: another station may have added them.
        for (const int i : faltam())
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(QString::fromLatin1(colunas[i].tabela),
                            QString::fromLatin1(colunas[i].coluna),
                            QString::fromLatin1(colunas[i].tipo)));
        t.commit();
    } catch (const db::DbError &e) {
        // Adding a column waits for every station reading the file.
        if (!e.inUse())
            throw;
        throw db::DbError(QStringLiteral("Não foi possível preparar o arquivo %1 para o banco: "
                                         "ele está em uso por outra estação. Tente novamente "
                                         "quando as outras estações liberarem o arquivo.")
                              .arg(QFileInfo(c.path()).fileName()));
    }
}

BankParameters readBankParameters(const db::Connection &c)
{
    BankParameters p;
    // "DM" is set before the read so it stays when there is no row or RitauEsp is Null; a non-Null
    // empty RitauEsp replaces it with empty.
    p.especie = QStringLiteral("DM");
    const std::optional<db::Row> r = c.first(SelectParametros);
    if (!r)
        return p;
    p.banco = r->text(QStringLiteral("RBanco"));
    p.agencia = r->text(QStringLiteral("RitauAg"));
    p.conta = r->text(QStringLiteral("RitauCc"));
    p.cedente = r->text(QStringLiteral("RitauCd"));
    p.cnpj = r->text(QStringLiteral("RitauCgc"));
    p.convenio = r->text(QStringLiteral("RConvenio"));
    p.cpf = r->text(QStringLiteral("RitauCpf"));
    p.carteira = r->text(QStringLiteral("RitauCart"));
    // The field shows 14 of the 15 characters the column holds.
    p.ultimoNn = r->text(QStringLiteral("RitauNn")).left(14);
    if (!r->isNull(QStringLiteral("RitauEsp")))
        p.especie = r->text(QStringLiteral("RitauEsp"));
    p.instrucao1 = r->text(QStringLiteral("Ritaui1"));
    p.instrucao2 = r->text(QStringLiteral("Ritaui2"));
    // Instrubco1..6 fill instrucoes[0..5] in order.
    for (int i = 0; i < 6; ++i)
        p.instrucoes[i] = r->text(QStringLiteral("Instrubco%1").arg(i + 1));
    return p;
}

SlipTextSettings readSlipTextSettings(const db::Connection &c)
{
    SlipTextSettings s;
    if (const std::optional<db::Row> r =
            c.first(QStringLiteral("SELECT titulo, arqway FROM RBalRec"))) {
        s.titulo = r->text(QStringLiteral("titulo"));
        s.arqway = r->text(QStringLiteral("arqway"));
    }
    return s;
}

void saveBankParameters(db::Connection &c, const BankParameters &p, const SlipTextSettings &s)
{
    db::Transaction t(c);
    // Values follow the SET list's order, which starts RitauAg, RBanco unlike the SELECT; especie
    // is cut to its first two characters, e.g. "DM".
    c.exec(
        QStringLiteral("UPDATE Parametros SET RitauAg = ?, RBanco = ?, RitauCc = ?, RitauCd = ?, "
                       "RitauCgc = ?, RConvenio = ?, RitauCpf = ?, RitauCart = ?, RitauNn = ?, "
                       "RitauEsp = ?, Ritaui1 = ?, Ritaui2 = ?, Instrubco1 = ?, Instrubco2 = ?, "
                       "Instrubco3 = ?, Instrubco4 = ?, Instrubco5 = ?, Instrubco6 = ? "
                       "WHERE codigo = 1"),
        {p.agencia, p.banco, p.conta, p.cedente, p.cnpj, p.convenio, p.cpf, p.carteira, p.ultimoNn,
         p.especie.left(2), p.instrucao1, p.instrucao2, p.instrucoes[0], p.instrucoes[1],
         p.instrucoes[2], p.instrucoes[3], p.instrucoes[4], p.instrucoes[5]});
    // No WHERE: every RBalRec row gets the title and path.
    c.exec(QStringLiteral("UPDATE RBalRec SET arqway = ?, titulo = ?"), {s.arqway, s.titulo});
    t.commit();
}

void saveInstructions(db::Connection &c, const std::array<QString, 6> &l)
{
    // Runs on its own, with no transaction here, and touches only the six instruction columns.
    c.exec(QStringLiteral("UPDATE Parametros SET Instrubco1 = ?, Instrubco2 = ?, Instrubco3 = ?, "
                          "Instrubco4 = ?, Instrubco5 = ?, Instrubco6 = ? WHERE codigo = 1"),
           {l[0], l[1], l[2], l[3], l[4], l[5]});
}

void saveSlipTextPath(db::Connection &c, const QString &arqway)
{
    // Every RBalRec row gets the path, as in the full save.
    c.exec(QStringLiteral("UPDATE RBalRec SET arqway = ?"), {arqway});
}

bool isAcceptedBank(const QString &code)
{
    // The match is exact on the whole text, so "1" or " 001" is not accepted.
    static const QStringList accepted = {
        QStringLiteral("001"), QStringLiteral("104"), QStringLiteral("151"), QStringLiteral("237"),
        QStringLiteral("341"), QStringLiteral("353"), QStringLiteral("409"), QStringLiteral("422")};
    return accepted.contains(code);
}

bool hasNoBankRun(const QString &code)
{
    return code == u"353";
}

bool isRemittanceGroup(const QString &code)
{
    return code.isEmpty() || code == u"151" || code == u"341" || code == u"422";
}

const SpeciesList &speciesListFor(const QString &bank)
{
    // List a (151): default index 3 is "05 Recibo" and the two-digit code is kept. List b (341)
    // defaults to index 4, also "05 Recibo".
    static const SpeciesList a{
        items({"01 Duplicata Mercantil", "02 Nota Promissória", "03 Nota de Seguro", "05 Recibo",
               "07 Cobrança Direta", "08 Cobrança Personalizada", "10 Letra de Câmbio",
               "11 Nota de Crédito", "12 Duplicatas de Serviço", "17 Dívida Ativa"}),
        3, false};
    static const SpeciesList b{items({"01 Duplicata Mercantil", "02 Nota Promissória",
                                      "03 Nota de Seguro", "04 Mensalidade Escolar", "05 Recibo",
                                      "06 Contrato", "07 Cosseguros", "08 Duplicata de Serviço",
                                      "09 Letra de Câmbio", "13 Nota de Débitos", "99 Diversos"}),
                               4, false};
    // List c (409) keeps the abbreviation: its default index 3, "17 RC Recibo", is kept as "RC".
    static const SpeciesList c{
        items({"04 DS Duplicata de Serviço", "07 LC Letra de Câmbio Bco.353",
               "12 NP Nota Promissória", "17 RC Recibo", "20 AP Apólice de Seguro",
               "30 LC Letra de Câmbio Bco.008", "02 DM Duplicata Mercantil"}),
        3, true};
    static const SpeciesList d{
        items({"01 Duplicata", "02 Nota Promissória", "03 Nota de Seguro", "04 Cobrança Seriada",
               "05 Recibo", "10 Letras de Câmbio", "11 Nota de Débito", "12 Duplicata de Serviços",
               "99 Outros"}),
        4, false};
    // Any code other than 151, 341 and 409, the empty one included, gets list d, whose default
    // index 4 is "05 Recibo".
    if (bank == u"151")
        return a;
    if (bank == u"341")
        return b;
    if (bank == u"409")
        return c;
    return d;
}

int speciesIndex(const SpeciesList &list, const QString &kept)
{
    // Matches the kept value against each item's first two characters, e.g. "05" on list d gives
    // index 4; a value no item starts with gives defaultIndex.
    for (int i = 0; i < list.items.size(); ++i)
        if (list.items[i].left(2) == kept)
            return i;
    return list.defaultIndex;
}

QString keptSpecies(const SpeciesList &list, int index)
{
    // An index out of range yields an empty item and so an empty kept value; e.g. list c index 3
    // gives "RC", list d index 4 gives "05".
    const QString item = list.items.value(index);
    return list.keepsAbbreviation ? item.mid(3, 2) : item.left(2);
}

bool speciesDisablesBarcode(const QString &bank)
{
    return bank == u"151" || bank == u"341";
}

std::optional<QString> carteiraRule(const QString &bank, const QString &carteiraText)
{
    // Only the first two characters are checked, so "17x" passes for 001; banks other than 237,
    // 001 and 104 have no rule.
    const QString first = carteiraText.left(2);
    if (bank == u"237" && first != u"06" && first != u"09")
        return msg::Carteira237;
    if (bank == u"001" && first != u"17" && first != u"18")
        return msg::Carteira001;
    if (bank == u"104" && first != u"00")
        return msg::Carteira104;
    return std::nullopt;
}

std::optional<SaveRefusal> saveCheck(const BankParameters &p)
{
    // For 104 the carteira, convenio and conta are checked in that order, stopping at the first
    // failure and naming the field to focus.
    if (p.banco == u"104") {
        if (p.carteira.left(2) != u"00")
            return SaveRefusal{msg::Carteira104, Field::Carteira};
        // size counts the untrimmed text while isNumber trims it, e.g. "123" passes and "12"
        // fails.
        if (p.convenio.size() != 3 || !isNumber(p.convenio))
            return SaveRefusal{msg::Convenio104, Field::Convenio};
        if (p.conta.size() != 8 || !isNumber(p.conta))
            return SaveRefusal{msg::Cedente104, Field::Conta};
    } else if (p.banco == u"409") {
        // For 409 the carteira must be exactly the empty mask "___", so any typed digit is
        // refused.
        if (p.carteira != u"___")
            return SaveRefusal{msg::Carteira409, Field::Carteira};
        if (p.convenio.size() != 7 || !isNumber(p.convenio))
            return SaveRefusal{msg::Convenio409, Field::Convenio};
        // Agency and account are measured trimmed, e.g. "1234" and "1234567" pass; a failure of
        // either points at the agency field.
        if (p.agencia.trimmed().size() != 4 || p.conta.trimmed().size() != 7)
            return SaveRefusal{msg::Agencia409, Field::Agencia};
    }
    // Banks other than 104 and 409 have no save check.
    return std::nullopt;
}

} // namespace bank
