/*
 * Builds the statement report printed with receipts or bank slips. One table gets a single row
 * holding the composed statement lines, and a second table gets one row per receipt, filled with
 * that receipt's payer data plus either its item descriptions or its bank codes, depending on the
 * footer. The counting and filtering helpers work on the same Recibos rows that
 * relatorioDemonstrativo later walks in order, so callers can drop or warn about receipts before
 * printing. The report-level formulas are set from the first receipt processed, while each row
 * carries its own values. Formulas_Padrao runs only after every formula here is set.
 */
#include "accounting_reports/BoletoDemonstrativo.h"

#include "bank/BankParameters.h"
#include "bank/Boletos.h"
#include "bank/Remittance.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QRegularExpression>

namespace boleto {

namespace {

constexpr int Slots = 10;

// A null or invalid date yields an empty string, so the report cell prints blank rather than a
// placeholder.
QString data(const db::Row &r, const QString &coluna)
{
    const QDate d = r.date(coluna);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A masked value never typed (only its prompts) prints blank.
QString semMascara(const QString &t)
{
    // The text is kept whole if any character falls outside underscore, hyphen, dot, slash and
    // blank. For example, "___.___.___-__" becomes empty, while "123.___.___-__" is kept with its
    // prompts.
    return t.contains(QRegularExpression(QStringLiteral("[^_\\-./ ]"))) ? t : QString();
}

// Payer data flattened for one receipt row. A default Unidade, with every field null, is what a
// receipt without any payer prints.
struct Unidade
{
    QString nome, end, num, comp, bairro, cidade, uf, cep, cpf;
    QString enderecoBoleto;   // street, number and complement as the slips print them
    QString localidadeBoleto; // district, CEP, city and state as the statement slip prints them
};

// The receipt's unit as its receipt or slip names it: the owner on a
// receipt; on a slip the payer the bank holds for the receipt, as the bank
// window's slip names it (the one kept with its codes, even when the unit
// has gone since).
Unidade unidade(db::Statement &aptos, const db::Row &recibo, Rodape rodape)
{
    // On a slip, the payer stored with the receipt's bank codes wins. The Aptos lookup by codap
    // runs only when no payer is kept, or always on a receipt footer.
    std::optional<Payer> p = rodape == Rodape::Boleto ? keptPayer(recibo) : std::nullopt;
    if (!p)
        if (const auto a = aptos.first({recibo.text(QStringLiteral("codap"))}))
            p = rodape == Rodape::Boleto ? slipPayer(*a, recibo, false)
                                         : registeredPayer(*a, false);
    // With no kept payer and no Aptos row for the code, the row prints with empty payer fields
    // instead of failing.
    if (!p)
        return {};
    // cep and cpf pass through semMascara so an untyped mask prints blank. The two slip lines are
    // built here once, so a row and the first-receipt formulas use the same text.
    return Unidade{.nome = p->name,
                   .end = p->street,
                   .num = p->number,
                   .comp = p->complement,
                   .bairro = p->district,
                   .cidade = p->city,
                   .uf = p->state,
                   .cep = semMascara(p->cep),
                   .cpf = semMascara(p->cpf),
                   .enderecoBoleto = bank::slipAddress(*p, false),
                   .localidadeBoleto = bank::slipCityLine(*p, bank::CityLine::StatementSlip)};
}

// Currency fields receive the Money type itself rather than a double.
QVariant moeda(Money m)
{
    return QVariant::fromValue(m);
}

} // namespace

// An empty selection gives 0. For example, three receipts of which one has no slip codes gives 1.
int semCodigosBancarios(const db::Rows &recibos)
{
    int n = 0;
    for (const db::Row &r : recibos)
        if (!bank::hasSlipCodes(r))
            ++n;
    return n;
}

// The count is inserted as given, so zero still produces the full message.
QString mensagemSemCodigos(int quantos)
{
    return QStringLiteral("%1 boleto(s) impresso(s) sem os códigos do banco (nosso número, linha "
                          "digitável e código de barras): calcule as barras ou gere a remessa "
                          "desses recibos antes de enviá-los.")
        .arg(quantos);
}

// Removal happens in place and the result is the drop in row count. For example, 5 rows with 2
// coded for another bank leaves 3 and returns 2.
int deixaOutroBanco(const QString &banco, db::Rows &recibos)
{
    const auto antes = recibos.rows.size();
    recibos.rows.removeIf(
        [&banco](const db::Row &r) { return bank::codedForAnotherBank(r, banco); });
    return int(antes - recibos.rows.size());
}

QString mensagemOutroBanco(int quantos, const QString &banco)
{
    // As the single receipt's refusal: without a saved bank there is no
    // "other" bank, but none at all.
    if (banco.trimmed().isEmpty())
        return QStringLiteral("%1 recibo(s) da seleção ficaram fora da impressão: seus códigos "
                              "foram calculados para um banco, mas nenhum banco está gravado "
                              "nos parâmetros do banco.")
            .arg(quantos);
    return QStringLiteral("%1 recibo(s) da seleção ficaram fora da impressão: seus códigos foram "
                          "calculados para outro banco que não o dos parâmetros do banco.")
        .arg(quantos);
}

// The Recibo footer uses BalRec.rpt; Boleto, the only other value, uses BalRec1.rpt.
QString modeloDemonstrativo(Rodape rodape)
{
    return rodape == Rodape::Recibo ? QStringLiteral("BalRec.rpt") : QStringLiteral("BalRec1.rpt");
}

QString descricaoItem(const db::Connection &c, const QString &item, const QString &complemento)
{
    if (item.isEmpty() || item == u" ")
        return {};
    // An unregistered event leaves nome empty, so the result can start with a blank.
    const auto ev = c.first(QStringLiteral("SELECT nome FROM Eventos WHERE codigo = ?"), {item});
    const QString nome = ev ? ev->text(QStringLiteral("nome")) : QString();
    bool numero = false;
    // A comma is swapped for a dot on a copy. "0,00" reads as zero and returns the bare name,
    // "1,5" gives the name, a blank and "1,5", and an empty complement fails to parse, so the name
    // gets a trailing blank.
    const double valor = QString(complemento).replace(u',', u'.').trimmed().toDouble(&numero);
    if (numero && valor == 0)
        return nome;
    return nome + u' ' + complemento;
}

report::Report relatorioDemonstrativo(db::Connection &c, Rodape rodape,
                                      const demonstrativo::Linhas &linhas, const db::Rows &recibos,
                                      const QString &titulo, const QString &mensagem,
                                      const QDate &hoje)
{
    using report::FieldKind;
    // Both tables and every formula below are filled on this one report object.
    report::Report r = Abre_Relatorio(modeloDemonstrativo(rodape));

    QList<report::Field> camposLinhas;
    QVariantList linha;
    // Every statement line, empty or not, becomes a field of the single BalRec1 row. The two-digit
    // zero padding makes 5 into linha05 and leaves 121 as linha121.
    for (int i = 0; i < demonstrativo::MaxLinhas; ++i) {
        camposLinhas.append(
            {QStringLiteral("linha%1").arg(i, 2, 10, QChar(u'0')), FieldKind::Text});
        linha << linhas[std::size_t(i)];
    }
    r.table(QStringLiteral("BalRec1")).setFields(camposLinhas);
    r.table(QStringLiteral("BalRec1")).addRow(linha);

    // Prepared once and reused by unidade for every receipt, with codap as its only parameter.
    db::Statement aptos(c, QStringLiteral("SELECT * FROM Aptos WHERE codigo = ?"));
    const auto texto = [](QList<report::Field> &f, const QString &nome) {
        f.append({nome, FieldKind::Text});
    };
    // What the formulas show: the first receipt's, as the print always gave.
    Unidade primeira;
    // primeiroCodap doubles as the "first receipt seen" flag. It stays null until a receipt is
    // processed, so with no receipts every formula below is set from empty values.
    QString primeiroCodap;
    std::array<QString, Slots> primeirasDescricoes;
    QString primeiroExtenso1, primeiroExtenso2;

    // Row values are appended in the same order the fields are declared here, so a new field needs
    // its value added at the matching position in the row.
    if (rodape == Rodape::Recibo) {
        QList<report::Field> f;
        texto(f, QStringLiteral("codigo"));
        texto(f, QStringLiteral("dvencto"));
        for (int i = 0; i < Slots; ++i)
            texto(f, QStringLiteral("item%1").arg(i));
        for (int i = 0; i < Slots; ++i)
            f.append({QStringLiteral("refer%1").arg(i), FieldKind::Currency});
        for (int i = 0; i < Slots; ++i)
            f.append({QStringLiteral("valor%1").arg(i), FieldKind::Currency});
        for (const char *n : {"CodCli", "Nome", "End", "EndNum", "EndComp", "Cep", "Cid", "Uf"})
            texto(f, QString::fromLatin1(n));
        for (int i = 0; i < Slots; ++i)
            texto(f, QStringLiteral("Dscri%1").arg(i));
        texto(f, QStringLiteral("Extenso1"));
        texto(f, QStringLiteral("Extenso2"));
        f.append({QStringLiteral("vtotal"), FieldKind::Currency});
        report::Table &t = r.table(QStringLiteral("BalRec2"));
        t.setFields(f);
        for (const db::Row &rec : recibos) {
            const QString codap = rec.text(QStringLiteral("codap"));
            const Unidade u = unidade(aptos, rec, rodape);
            QVariantList l{rec.text(QStringLiteral("codigo")),
                           data(rec, QStringLiteral("dvencto"))};
            std::array<QString, Slots> descricoes;
            // Item codes enter the row now, but their descriptions are held in descricoes and
            // appended after the address fields, where the Dscri fields sit.
            for (int i = 0; i < Slots; ++i) {
                const QString item = rec.text(QStringLiteral("item%1").arg(i));
                l << item;
                descricoes[std::size_t(i)] =
                    descricaoItem(c, item, rec.text(QStringLiteral("comp%1").arg(i)));
            }
            // refer columns are read as reals and converted to Money, whereas valor columns are
            // read as Money directly.
            for (int i = 0; i < Slots; ++i)
                l << moeda(Money::fromDouble(rec.real(QStringLiteral("refer%1").arg(i))));
            for (int i = 0; i < Slots; ++i)
                l << moeda(rec.money(QStringLiteral("valor%1").arg(i)));
            l << codap << u.nome << u.end << u.num << u.comp << u.cep << u.cidade << u.uf;
            for (const QString &d : descricoes)
                l << d;
            const Money total = rec.money(QStringLiteral("vtotal"));
            // gExtenso1 and gExtenso2 are read right after these calls for this receipt's total.
            // The first receipt's copies below keep its text once later receipts repeat the calls.
            Extenso(total);
            Quebra_Extenso(37, 77);
            l << gExtenso1 << gExtenso2 << moeda(total);
            t.addRow(l);
            // Only the first receipt's values are saved for the report-level formulas.
            if (primeiroCodap.isNull()) {
                primeira = u;
                primeiroCodap = codap;
                primeirasDescricoes = descricoes;
                primeiroExtenso1 = gExtenso1;
                primeiroExtenso2 = gExtenso2;
            }
        }
        // The formulas use the Dscri(i) form, while the row fields use Dscri0..Dscri9; both get
        // filled.
        for (int i = 0; i < Slots; ++i)
            r.setFormula(QStringLiteral("Dscri(%1)").arg(i), primeirasDescricoes[std::size_t(i)]);
        r.setFormula(QStringLiteral("Extenso1"), primeiroExtenso1);
        r.setFormula(QStringLiteral("Extenso2"), primeiroExtenso2);
        r.setFormula(QStringLiteral("CodCli"), primeiroCodap);
        r.setFormula(QStringLiteral("Nome"), primeira.nome);
        r.setFormula(QStringLiteral("End"), primeira.end);
        r.setFormula(QStringLiteral("EndNum"), primeira.num);
        r.setFormula(QStringLiteral("EndComp"), primeira.comp);
        r.setFormula(QStringLiteral("Msg"), mensagem);
    } else {
        // The bank's part as the bank window's slip of the same receipt prints it.
        const bank::BankParameters banco = bank::readBankParameters(c);
        // Without a bank saved there is no slip to follow: the carteira as
        // saved, without the mask's prompts.
        const QString carteira = banco.banco.trimmed().isEmpty()
                                     ? QString(banco.carteira).remove(u'_').trimmed()
                                     : bank::slipCarteira(banco.banco, banco.carteira);
        // The per-row bank part and the header part below are both built through this lambda. They
        // differ only in the bank code and nosso número passed in.
        const auto parteBancaria = [&](const QString &codigoBanco, const QString &nossoNumero) {
            return bank::slipBankPart(codigoBanco, carteira, banco.agencia, banco.conta,
                                      banco.convenio, nossoNumero);
        };
        QList<report::Field> f;
        texto(f, QStringLiteral("Vencto"));
        texto(f, QStringLiteral("NumDoc"));
        f.append({QStringLiteral("Valor"), FieldKind::Currency});
        texto(f, QStringLiteral("DataDoc"));
        for (const char *n : {"CodCli", "Nome", "End", "Cep", "Cid", "Uf", "Bairro", "Localidade",
                              "Cpf", "Banco", "NomeBanco", "nrbco", "lindigbco", "barrabco"})
            texto(f, QString::fromLatin1(n));
        report::Table &t = r.table(QStringLiteral("BalRecItau"));
        t.setFields(f);
        for (const db::Row &rec : recibos) {
            const QString codap = rec.text(QStringLiteral("codap"));
            const Unidade u = unidade(aptos, rec, rodape);
            QVariantList l{data(rec, QStringLiteral("dvencto")),
                           rec.text(QStringLiteral("codigo")),
                           moeda(rec.money(QStringLiteral("vtotal"))),
                           hoje.toString(QStringLiteral("dd/MM/yyyy")),
                           codap,
                           u.nome,
                           u.enderecoBoleto,
                           u.cep,
                           u.cidade,
                           u.uf,
                           u.bairro,
                           u.localidadeBoleto,
                           u.cpf};
            // The bank's part as the bank window prints it, from the codes the
            // barcode run or the remittance stored; without them it stays blank.
            if (bank::hasSlipCodes(rec)) {
                // The bank code is the receipt's own, not the saved parameters', so the nosso
                // número is formatted for the bank it was coded for.
                const QString codbco = rec.text(QStringLiteral("codbco"));
                l << bank::slipBankCode(codbco) << bank::slipBankName(codbco)
                  << parteBancaria(codbco, rec.text(QStringLiteral("nrbco"))).nossoNumero
                  << rec.text(QStringLiteral("lindigbco")) << rec.text(QStringLiteral("barrabco"));
            } else {
                // Five empty values keep the row aligned with the Banco, NomeBanco, nrbco,
                // lindigbco and barrabco fields.
                l << QString() << QString() << QString() << QString() << QString();
            }
            t.addRow(l);
            // Only the unit and its code are kept on this footer; item descriptions and the amount
            // in words are not used here.
            if (primeiroCodap.isNull()) {
                primeira = u;
                primeiroCodap = codap;
            }
        }
        // End takes the slip-formatted address, not the raw street.
        r.setFormula(QStringLiteral("Nome"), primeira.nome);
        r.setFormula(QStringLiteral("End"), primeira.enderecoBoleto);
        r.setFormula(QStringLiteral("Bairro"), primeira.bairro);
        r.setFormula(QStringLiteral("Cpf"), primeira.cpf);
        // With an empty nosso número, only the agency/account and carteira parts of this result
        // are used.
        const bank::SlipBankPart parte = parteBancaria(banco.banco, QString());
        r.setFormula(QStringLiteral("Cedente"), banco.cedente);
        r.setFormula(QStringLiteral("AgConta"), parte.agConta);
        r.setFormula(QStringLiteral("Carteira"), parte.carteira);
        // Without a nosso número the template's own text stays.
        if (const QString nn = banco.ultimoNn; !nn.isEmpty())
            r.setFormula(QStringLiteral("NossoNr"), nn.left(8) + u'-' + nn.right(1));
        // A single blank replaces whatever the template holds for these three formulas.
        for (const char *n : {"CodBarra", "DataProc", "Instru"})
            r.setFormula(QString::fromLatin1(n), QStringLiteral(" "));
    }
    // Both footers share these. With no receipts, Cep, Cid and Uf are set empty.
    r.setFormula(QStringLiteral("Cep"), primeira.cep);
    r.setFormula(QStringLiteral("Cid"), primeira.cidade);
    r.setFormula(QStringLiteral("Uf"), primeira.uf);
    r.setFormula(QStringLiteral("Titu"), titulo);
    // Runs only after every formula set in this function.
    Formulas_Padrao(r);
    return r;
}

} // namespace boleto
