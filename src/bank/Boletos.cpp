/*
 * Turns stored receipt rows into the data of a bank slip report and decides which receipts may be
 * printed. fillSlipReport loads the event names and sets the "BalRecItau" columns from slipFields.
 * It then adds one slipRow per receipt and sets the formulas from slipFormulas, which take the
 * bank's part from slipBankPart. slipRow and slipFields must list the same 62 columns in the same
 * order, since rows are positional. Before printing, hasSlipCodes, codedForAnotherBank and
 * slipCodesOutdated test each receipt's stored codes. leaveOutOutdatedCodes removes stale ones,
 * and the message builders tell the operator how to make those codes again.
 */
#include "bank/Boletos.h"

#include "bank/BankFields.h"
#include "bank/ModBancos.h"
#include "bank/SlipCodes.h"
#include "platform/report/Joined.h"
#include "platform/report/Report.h"
#include "shell/ModGeral.h"

#include <QHash>
#include <algorithm>

namespace bank {

using report::JoinedLine;

namespace {

// Reads the column as a date and formats it day/month/year; a null or invalid date yields the
// empty text rather than a malformed string.
QString dataBr(const db::Row &r, const char *coluna)
{
    const QDate d = r.date(QString::fromLatin1(coluna));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A masked text never typed prints blank.
QString semMascaraVazia(const QString &texto, const QString &vazia)
{
    // Only an exact match with the whole empty mask is blanked; a partly typed value such as
    // "04567-___" is returned as it stands.
    return texto == vazia ? QString() : texto;
}

} // namespace

namespace {

// Per-bank slip data: the template file, the bank code with its check digit, and the name printed
// in the slip's bank heading.
struct SlipBank
{
    QString rpt, code, name;
};

const QHash<QString, SlipBank> &slipBanks()
{
    // Function-local static, so the table is built once on first use; C++ guarantees that
    // initialization runs only once even with concurrent callers. Keys are the three-digit bank
    // codes.
    static const QHash<QString, SlipBank> bancos = {
        {QStringLiteral("001"),
         {QStringLiteral("BolRelBB.rpt"), QStringLiteral("001-9"),
          QStringLiteral("Banco do Brasil")}},
        {QStringLiteral("104"),
         {QStringLiteral("BolRelCef.rpt"), QStringLiteral("104-0"), QStringLiteral("CAIXA")}},
        {QStringLiteral("151"),
         {QStringLiteral("BolRelNCx.rpt"), QStringLiteral("151-1"), QStringLiteral("Nossa Caixa")}},
        {QStringLiteral("237"),
         {QStringLiteral("BolRelBradesco.rpt"), QStringLiteral("237-2"),
          QStringLiteral("Bradesco")}},
        {QStringLiteral("341"),
         {QStringLiteral("BolRelItau.rpt"), QStringLiteral("341-7"), QStringLiteral("Banco Itaú")}},
        {QStringLiteral("409"),
         {QStringLiteral("BolRelUnibco.rpt"), QStringLiteral("409-0"), QStringLiteral("Unibanco")}},
        {QStringLiteral("422"),
         {QStringLiteral("BolRelSafra.rpt"), QStringLiteral("422-7"),
          QStringLiteral("Banco Safra")}},
    };
    return bancos;
}

} // namespace

QString slipTemplate(const QString &bank)
{
    // QHash::value on a missing key returns a default SlipBank, so an unknown bank such as "999"
    // yields empty text here and in the two functions below.
    return slipBanks().value(bank).rpt;
}

QString slipBankCode(const QString &bank)
{
    return slipBanks().value(bank).code;
}

QString slipBankName(const QString &bank)
{
    return slipBanks().value(bank).name;
}

QString printedNossoNumero(const QString &bank, const QString &carteira, const QString &stored)
{
    // A receipt without a stored nosso número prints nothing, not even Itaú's carteira and "/".
    if (stored.isEmpty())
        return {};
    // For 341, carteira "109" and stored "123456789" print "109/12345678-9"; every other bank
    // prints "12345678-9" alone.
    if (bank == u"341")
        return JoinedLine().add(u"", carteira).add(u"/", slipNossoNumero(stored)).line();
    return slipNossoNumero(stored);
}

SlipBankPart slipBankPart(const QString &bank, const QString &carteira, const QString &agencia,
                          const QString &conta, const QString &convenio,
                          const QString &storedNossoNumero)
{
    SlipBankPart p;
    // A part not saved takes its separator with it: no bank saved prints no
    // lone "/" (nor the check digit of nothing).
    const QString contaComDigito = JoinedLine()
                                       .add(u"", conta.left(6))
                                       .add(u"-", conta.isEmpty() ? QString() : conta.right(1))
                                       .line();
    // Caixa joins agency, convênio and account with "." and appends "-" and the DV_Modulo11_9
    // digit of their concatenation. The digit is added only when some part exists, so nothing
    // saved prints nothing.
    if (bank == u"104") {
        JoinedLine l;
        l.add(u"", agencia).add(u".", convenio).add(u".", conta);
        if (l.hasParts())
            l.add(u"-", DV_Modulo11_9(agencia + convenio + conta));
        p.agConta = l.line();
    } else if (bank == u"409") {
        p.agConta = JoinedLine().add(u"", agencia).add(u"/", contaComDigito).line();
    } else if (bank == u"422") {
        p.agConta =
            JoinedLine()
                .add(u"", agencia.isEmpty() ? QString() : u'0' + agencia)
                .add(u"/", conta.isEmpty() ? QString() : QStringLiteral("00") + contaComDigito)
                .line();
    } else {
        p.agConta = JoinedLine().add(u"", agencia).add(u"/", conta).line();
    }
    // Caixa prints "SR" for carteira "00" and two spaces for any other, Unibanco always prints
    // "Especial", and every other bank prints the carteira handed in.
    if (bank == u"104")
        p.carteira = carteira == u"00" ? QStringLiteral("SR") : QStringLiteral("  ");
    else if (bank == u"409")
        p.carteira = QStringLiteral("Especial");
    else
        p.carteira = carteira;
    p.nossoNumero = printedNossoNumero(bank, carteira, storedNossoNumero);
    return p;
}

bool codedForAnotherBank(const db::Row &receipt, const QString &bank)
{
    // A receipt without codes never counts as coded for another bank. The comparison is exact
    // text, so "341" and " 341" differ.
    return hasSlipCodes(receipt) && receipt.text(QStringLiteral("codbco")) != bank;
}

QString anotherBankMessage(const db::Row &receipt, const QString &bank)
{
    const QString codigo = receipt.text(QStringLiteral("codigo"));
    const QString codificado = receipt.text(QStringLiteral("codbco"));
    // Without a saved bank there is no bank to name on the slip.
    if (bank.trimmed().isEmpty())
        return QStringLiteral("O Recibo %1 teve seus códigos calculados para o Banco %2, não pode "
                              "ser impresso no boleto: nenhum banco está gravado nos parâmetros "
                              "do banco !")
            .arg(codigo, codificado);
    return QStringLiteral("O Recibo %1 teve seus códigos calculados para o Banco %2, não pode ser "
                          "impresso no boleto do Banco %3 !")
        .arg(codigo, codificado, bank);
}

QString slipCarteira(const QString &bank, const QString &maskedText)
{
    // Itaú reads the number from the whole masked text and pads it to three digits. Caixa keeps
    // the first two characters untouched, and every other bank pads the number of the first two
    // characters to two.
    if (bank == u"341")
        return Zeros_Esquerda(bankfields::leadingNumber(maskedText), 3);
    if (bank == u"104")
        return maskedText.left(2);
    return Zeros_Esquerda(bankfields::leadingNumber(maskedText.left(2)), 2);
}

const QList<report::Field> &slipFields()
{
    // Built once by an immediately invoked lambda. The order here is the column order that slipRow
    // must reproduce value for value.
    static const QList<report::Field> campos = [] {
        using K = report::FieldKind;
        QList<report::Field> f = {
            {QStringLiteral("Vencto"), K::Text},    {QStringLiteral("NumDoc"), K::Text},
            {QStringLiteral("lindigbco"), K::Text}, {QStringLiteral("barrabco"), K::Text},
            {QStringLiteral("nrbco"), K::Text},     {QStringLiteral("Valor"), K::Currency},
            {QStringLiteral("DataDoc"), K::Text},   {QStringLiteral("Codap"), K::Text},
            {QStringLiteral("obs1"), K::Text},      {QStringLiteral("obs2"), K::Text},
        };
        // Four columns per item, for items 0 through 9, in the same order slipRow pushes them:
        // code, event text, reference amount and value.
        for (int n = 0; n < 10; ++n)
            f << report::Field{QStringLiteral("item%1").arg(n), K::Text}
              << report::Field{QStringLiteral("evnt%1").arg(n), K::Text}
              << report::Field{QStringLiteral("refer%1").arg(n), K::Currency}
              << report::Field{QStringLiteral("valor%1").arg(n), K::Currency};
        for (const char *c :
             {"nome", "enderecopro", "numeropro", "complementopro", "bairropro", "cidadepro",
              "ufpro", "ceppro", "cpfpro", "codinterno", "endereco", "localidade"})
            f << report::Field{QString::fromLatin1(c), K::Text};
        return f;
    }();
    return campos;
}

namespace {
// A masked value never typed (prompts, separators or blanks only) is empty.
bool typed(const QString &masked)
{
    // Any letter or digit counts as typed, so "_____-___" or "  .   " is untyped and treated as
    // empty.
    return std::any_of(masked.cbegin(), masked.cend(),
                       [](QChar c) { return c.isLetterOrNumber(); });
}
} // namespace

QString slipAddress(const Payer &payer, bool withDistrict)
{
    JoinedLine linha;
    // Parts are joined in this fixed order; each empty part drops its separator, as the header's
    // examples show.
    linha.add(u"", payer.street).add(u", ", payer.number).add(u" ", payer.complement);
    if (withDistrict)
        linha.add(u" - ", payer.district);
    return linha.line();
}

QString slipCityLine(const Payer &payer, CityLine form)
{
    // An untyped CEP is cleared before joining, so its separator and, in the statement form, its
    // "CEP " label vanish with it.
    const QString cep = typed(payer.cep) ? payer.cep.trimmed() : QString();
    JoinedLine linha;
    // The statement form is district, two spaces, "CEP " plus the CEP, two spaces, city. The bank
    // form is CEP, a space, city. Both end with " - " and the state.
    if (form == CityLine::StatementSlip)
        linha.add(u"", payer.district)
            .add(u"  ", cep.isEmpty() ? QString() : QStringLiteral("CEP ") + cep)
            .add(u"  ", payer.city);
    else
        linha.add(u"", cep).add(u" ", payer.city);
    return linha.add(u" - ", payer.state).line();
}

QString slipNossoNumero(const QString &stored)
{
    // Only a 9-character value is split: "123456789" becomes "12345678-9". Empty or other lengths
    // pass through unchanged.
    if (stored.size() == 9)
        return stored.left(8) + u'-' + stored.right(1);
    return stored;
}

bool hasSlipCodes(const db::Row &r)
{
    const QString barra = r.text(QStringLiteral("barrabco"));
    const QString nn = r.text(QStringLiteral("nrbco"));
    // A code of only zeros, blanks or separators counts as not computed.
    const auto temDigitoNaoZero = [](const QString &t) {
        for (QChar ch : t)
            if (ch >= u'1' && ch <= u'9')
                return true;
        return false;
    };
    // All three code columns must be non-null, the barcode and nosso número must hold a digit from
    // 1 to 9, and the typeable line must be non-empty.
    return !r.isNull(QStringLiteral("barrabco")) && !r.isNull(QStringLiteral("nrbco"))
           && !r.isNull(QStringLiteral("lindigbco")) && temDigitoNaoZero(barra)
           && temDigitoNaoZero(nn) && !r.text(QStringLiteral("lindigbco")).isEmpty();
}

namespace {

// The due-date factor and amount as a slip's codes write them (14 digits), or
// nothing when the receipt has no four-digit factor or an amount the codes
// cannot carry.
std::optional<QString> factorAndAmount(const db::Row &r)
{
    // Factor 1000 and amount text "0000012345" give "10000000012345": four factor digits, then the
    // ten-digit amount. Either result failing means no expected value.
    const BankResult<int> fator = dueDateFactor(r.date(QStringLiteral("dvencto")));
    const BankResult<QString> valor = amountField(r.money(QStringLiteral("vtotal")));
    if (!fator.ok() || !valor.ok())
        return std::nullopt;
    return QString::number(*fator).rightJustified(4, u'0') + *valor;
}

QString plural(const QStringList &recibos, const char *um, const char *varios)
{
    // Exactly one receipt takes the singular text; any other count, zero included, takes the
    // plural.
    return QString::fromUtf8(recibos.size() == 1 ? um : varios);
}

} // namespace

bool slipCodesOutdated(const db::Row &r)
{
    if (!hasSlipCodes(r))
        return false;
    // Both codes are trimmed before their length and positions are checked.
    const QString barra = r.text(QStringLiteral("barrabco")).trimmed();
    const QString linha = r.text(QStringLiteral("lindigbco")).trimmed();
    // When no expected value can be computed, or the barcode is not 44 characters, the codes count
    // as outdated. mid(5, 14) is zero-based, so it spans barcode digits 6 to 19.
    const std::optional<QString> esperado = factorAndAmount(r);
    // Barcode digits 6-19 and the line's last 14 characters: factor, amount.
    return !esperado || barra.size() != 44 || barra.mid(5, 14) != *esperado
           || linha.right(14) != *esperado;
}

bool isOpenReceipt(const db::Row &receipt)
{
    // Only situation "A" is open; every other value, including empty, is treated as settled.
    return receipt.text(QStringLiteral("situacao")) == u"A";
}

OutdatedCodes leaveOutOutdatedCodes(db::Rows &receipts)
{
    OutdatedCodes fora;
    // Removes rows in place and records each removed receipt's code, in row order, in exactly one
    // of the two lists.
    receipts.rows.removeIf([&fora](const db::Row &r) {
        if (!slipCodesOutdated(r))
            return false;
        (isOpenReceipt(r) ? fora.open : fora.settled) << r.text(QStringLiteral("codigo"));
        return true;
    });
    return fora;
}

namespace {

// The pieces of the way to make the codes again: what for, and the run that
// makes them, by the bank's group.
QString remakePurpose(const QString &bank, bool one)
{
    const QString quais = one ? QStringLiteral("deste recibo") : QStringLiteral("desses recibos");
    // Remittance banks get a purpose that speaks of the bank receiving the new codes; all others
    // get one about recalculating them.
    if (isRemittanceBank(bank))
        return QStringLiteral("Para que o banco receba os novos códigos somente %1").arg(quais);
    return QStringLiteral("Para calcular os códigos de novo somente %1").arg(quais);
}

QString remakeRun(const QString &bank)
{
    // The slip-bank test comes first, so a bank passing both tests gets the barcode run. A bank
    // passing neither gets both choices.
    if (isSlipBank(bank))
        return QStringLiteral("calcule os códigos com [Gerrar Barras]");
    if (isRemittanceBank(bank))
        return QStringLiteral("gere uma nova remessa com [Gerar Remessa]");
    return QStringLiteral("use [Gerrar Barras] ou [Gerar Remessa], conforme o banco");
}

} // namespace

QString remakeCodesHint(const QString &bank, const QStringList &receipts, RemedyAt where)
{
    const bool um = receipts.size() == 1;
    const QString para = remakePurpose(bank, um);
    // In the bank window the text ends in a yes/no question, because the window itself offers to
    // narrow the selection.
    if (where == RemedyAt::BankWindow)
        return QStringLiteral("%1, responda Sim: a guia \"Seleção de Recibos\" fica só com %2; "
                              "depois %3. Selecionar somente %4?")
            .arg(para, um ? QStringLiteral("ele") : QStringLiteral("eles"), remakeRun(bank),
                 um ? QStringLiteral("este recibo") : QStringLiteral("esses recibos"));
    // Elsewhere the selection is made by the receipts' numbers; a range of
    // several holds the unaltered ones between them too, and the bank window's
    // print of it leaves those out and offers the rest alone. Every choice the
    // selection reads is named: [Limpa Seleção] keeps the state and the
    // check box of an earlier selection ("Baixados" would find nothing).
    QStringList ordem = receipts;
    // Sorted as text, so "De" and "Até" take the textual first and last codes. With an empty list,
    // QStringList::value returns empty text for both.
    ordem.sort();
    const QString selecao =
        QStringLiteral("na guia \"Seleção de Recibos\" da janela do banco clique [Limpa Seleção], "
                       "escolha \"Nr.Recibo\" na primeira linha com De: %1 e Até %2, marque "
                       "\"Incluir Recibos Já Emitidos Anteriormente\", marque \"Abertos\"")
            .arg(ordem.value(0), ordem.value(ordem.size() - 1));
    // A single receipt needs no print step to filter out unaltered receipts, so it is selected and
    // the run follows directly.
    if (um)
        return QStringLiteral("%1, %2 e clique [Selecionar]; depois %3.")
            .arg(para, selecao, remakeRun(bank));
    return QStringLiteral("%1, %2, clique [Selecionar] e depois [Impressão Seleção] e responda Sim "
                          "quando a janela oferecer selecionar somente os recibos cujos códigos "
                          "mudaram; depois %3.")
        .arg(para, selecao, remakeRun(bank));
}

QString outdatedCodesMessage(const QStringList &receipts, const QString &bank, RemedyAt where)
{
    // The receipt list is joined with ", " into the one "%1", and the way to remake the codes
    // follows.
    return plural(receipts,
                  "O valor ou o vencimento do Recibo %1 mudou depois que seus códigos "
                  "de barras foram calculados: o código de barras e a linha digitável "
                  "ainda trazem o valor ou o vencimento anterior, e o boleto não foi "
                  "impresso. ",
                  "O valor ou o vencimento dos Recibos %1 mudou depois que seus códigos de "
                  "barras foram calculados: os códigos de barras e as linhas digitáveis ainda "
                  "trazem o valor ou o vencimento anterior, e esses boletos não foram impressos. ")
               .arg(receipts.join(QStringLiteral(", ")))
           + remakeCodesHint(bank, receipts, where);
}

QString outdatedCodesMessage(const OutdatedCodes &receipts, const QString &bank, RemedyAt where)
{
    QString texto;
    // Settled receipts are told first, without any remedy. Open ones follow after a space, and the
    // result is empty when both lists are empty.
    if (!receipts.settled.isEmpty())
        texto = plural(receipts.settled,
                       "O valor ou o vencimento do Recibo %1 mudou depois que seus códigos de "
                       "barras foram calculados, mas ele já foi baixado: o boleto não foi "
                       "impresso, e um recibo pago não precisa de novo boleto nem de novos "
                       "códigos.",
                       "O valor ou o vencimento dos Recibos %1 mudou depois que seus códigos de "
                       "barras foram calculados, mas eles já foram baixados: esses boletos não "
                       "foram impressos, e recibos pagos não precisam de novo boleto nem de novos "
                       "códigos.")
                    .arg(receipts.settled.join(QStringLiteral(", ")));
    if (receipts.open.isEmpty())
        return texto;
    const QString abertos = outdatedCodesMessage(receipts.open, bank, where);
    return texto.isEmpty() ? abertos : texto + u' ' + abertos;
}

std::optional<CodedFigures> codedFigures(const db::Row &r, const QDate &near)
{
    if (!hasSlipCodes(r))
        return std::nullopt;
    const QString barra = r.text(QStringLiteral("barrabco")).trimmed();
    bool fatorOk = false, valorOk = false;
    // Zero-based positions: characters 6 to 9 of the barcode are the factor and 10 to 19 the
    // amount in cents.
    const int fator = barra.mid(5, 4).toInt(&fatorOk);
    const qint64 centavos = barra.mid(9, 10).toLongLong(&valorOk);
    // The length is checked after reading, because mid on a short barcode can still parse
    // successfully.
    if (barra.size() != 44 || !fatorOk || !valorOk)
        return std::nullopt;
    // The factor counts days from 07/10/1997 and starts again at 1000 every
    // 9000 days: the day it names is the one of the cycle nearest `near`.
    const QDate base = QDate(1997, 10, 7).addDays(fator);
    // A near date about 9000 days past the base rounds to one cycle and moves the date 9000 days
    // forward. A near date before the base is clamped to zero cycles, and an invalid near date
    // uses the base itself.
    const qint64 ciclos =
        near.isValid() ? std::max<qint64>(0, qRound64(double(base.daysTo(near)) / 9000.0)) : 0;
    // The ten barcode digits are taken as cents, so "0000012345" is an amount of 123.45.
    return CodedFigures{Money::fromCents(centavos), base.addDays(ciclos * 9000)};
}

QString alteredAfterCodingMessage(const db::Row &r, const CodedFigures &coded)
{
    const QString banco = r.text(QStringLiteral("codbco"));
    // Paid, it is charged no more: no selection, no run, no new slip.
    if (!isOpenReceipt(r))
        return QStringLiteral("O Recibo %1 já foi baixado: o código de barras e a linha digitável "
                              "calculados para o Banco %2 ainda trazem o valor de %3 e o "
                              "vencimento em %4, mas um recibo pago não precisa de novo boleto "
                              "nem de novos códigos.")
            .arg(r.text(QStringLiteral("codigo")), banco, coded.amount.toCurrency(),
                 coded.dueDate.toString(QStringLiteral("dd/MM/yyyy")));
    // For an open receipt, the hint is written for the "Elsewhere" place, with the receipt's own
    // code as a one-item list.
    return QStringLiteral("O Recibo %1 já teve o código de barras e a linha digitável do boleto "
                          "calculados para o Banco %2, e eles ainda trazem o valor de %3 e o "
                          "vencimento em %4. O boleto deste recibo não será impresso enquanto "
                          "os códigos não forem calculados de novo. ")
               .arg(r.text(QStringLiteral("codigo")), banco, coded.amount.toCurrency(),
                    coded.dueDate.toString(QStringLiteral("dd/MM/yyyy")))
           + remakeCodesHint(banco, {r.text(QStringLiteral("codigo"))}, RemedyAt::Elsewhere);
}

// Values are pushed in slipFields order; inserting or moving one shifts every later column.
QVariantList slipRow(const db::Row &r, const QHash<QString, QString> &eventNames, bool tenantChosen)
{
    QVariantList v;
    v << dataBr(r, "dvencto") << r.text(QStringLiteral("codigo"))
      << r.text(QStringLiteral("lindigbco")) << r.text(QStringLiteral("barrabco"))
      << slipNossoNumero(r.text(QStringLiteral("nrbco")))
      << QVariant::fromValue(r.money(QStringLiteral("vtotal"))) << dataBr(r, "demis")
      << r.text(QStringLiteral("codap")) << r.text(QStringLiteral("obs1"))
      << r.text(QStringLiteral("obs2"));
    for (int n = 0; n < 10; ++n) {
        const QString item = r.text(QStringLiteral("item%1").arg(n));
        // An item code with no event name gives empty event text. Otherwise the trimmed name, a
        // space and the matching "comp" column are joined.
        const auto nome = eventNames.constFind(item);
        v << item
          << (nome == eventNames.constEnd()
                  ? QString()
                  : nome->trimmed() + u' ' + r.text(QStringLiteral("comp%1").arg(n)))
          << QVariant::fromValue(Money::fromDouble(r.real(QStringLiteral("refer%1").arg(n))))
          << QVariant::fromValue(r.money(QStringLiteral("valor%1").arg(n)));
    }
    // The payer comes from slipPayer. Its CEP and CPF are blanked only when they equal the whole
    // empty mask, and the last two values reuse slipAddress and the bank form of slipCityLine.
    const Payer sacado = slipPayer(r, r, tenantChosen);
    v << sacado.name << sacado.street << sacado.number << sacado.complement << sacado.district
      << sacado.city << sacado.state << semMascaraVazia(sacado.cep, QStringLiteral("_____-___"))
      << semMascaraVazia(sacado.cpf, QStringLiteral("___.___.___-__"))
      << r.text(QStringLiteral("codinterno")) << slipAddress(sacado, true)
      << slipCityLine(sacado, CityLine::BankSlip);
    return v;
}

QList<QPair<QString, QString>> slipFormulas(const SlipFormulaInput &in)
{
    QList<QPair<QString, QString>> f;
    const QString &b = in.bank;
    f << qMakePair(QStringLiteral("Cedente"), in.cedente);

    const SlipBankPart parte =
        slipBankPart(b, in.carteira, in.agencia, in.conta, in.convenio, in.firstNossoNumero);
    f << qMakePair(QStringLiteral("AgConta"), parte.agConta);
    f << qMakePair(QStringLiteral("Carteira"), parte.carteira);

    // Banco do Brasil and Nossa Caixa always print "RC"; other banks print the window's kept
    // species.
    f << qMakePair(QStringLiteral("EspecieDoc"),
                   b == u"001" || b == u"151" ? QStringLiteral("RC") : in.especie);
    // Only Banco do Brasil gets the "Rconvenio" formula, agency "/" convênio; other templates
    // receive no such name.
    if (b == u"001")
        f << qMakePair(QStringLiteral("Rconvenio"),
                       JoinedLine().add(u"", in.agencia).add(u"/", in.convenio).line());
    // Each slip prints its own nosso número from its row; the formula keeps
    // the first receipt's for templates that read it.
    f << qMakePair(QStringLiteral("NossoNr"),
                   JoinedLine().add(u"", in.carteira).add(u"/", in.firstNossoNumero).line());
    f << qMakePair(QStringLiteral("DataProc"), in.dataProc);
    // The zero-based array fills "Instru1" to "Instru6".
    for (int i = 0; i < 6; ++i)
        f << qMakePair(QStringLiteral("Instru%1").arg(i + 1), in.instrucoes[i]);
    // Names are zero-padded to three digits: index 7 gives "Linha007", and the last is "Linha121".
    for (int i = 0; i < 122; ++i)
        f << qMakePair(QStringLiteral("Linha%1").arg(i, 3, 10, QChar(u'0')), in.linhas[i]);
    f << qMakePair(QStringLiteral("Titu"), in.titulo);
    return f;
}

void fillSlipReport(report::Report &r, const db::Connection &c, const db::Rows &receipts,
                    const SlipFormulaInput &in, bool tenantChosen)
{
    QHash<QString, QString> eventos;
    // Event names are read once into a hash, so each slipRow looks them up without a query per
    // item.
    for (const db::Row &e : c.query(QStringLiteral("SELECT codigo, nome FROM Eventos")))
        eventos.insert(e.text(QStringLiteral("codigo")), e.text(QStringLiteral("nome")));
    report::Table &t = r.table(QStringLiteral("BalRecItau"));
    // Columns are set before any row is added, so each positional row lines up with them.
    t.setFields(slipFields());
    for (const db::Row &row : receipts)
        t.addRow(slipRow(row, eventos, tenantChosen));
    // Formulas are set on the report after its table is filled, one per name and value pair from
    // slipFormulas.
    for (const auto &[nome, valor] : slipFormulas(in))
        r.setFormula(nome, valor);
}

} // namespace bank
