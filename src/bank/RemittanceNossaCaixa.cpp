// Nossa Caixa (151): nosso número from the receipt number with a 3-7-9-1
// check digit, and a free field closed by two check digits of its own.

#include "bank/BankFields.h"
#include "bank/ModBancos.h"
#include "bank/RemittanceSupport.h"

using namespace bankfields;
using namespace remittance;

namespace {

// Checked values shared by the Nossa Caixa slip codes, header and detail.
struct NossaCaixaFields
{
    CommonFields common;
    QString account;  // exactly 7 digits
    QString carteira; // 2 digits
    QString convenio; // 2 digits
    // The carteira as a number. It picks the prefix of the slip number and the document code of
    // the detail.
    int carteiraValue = 0;
};

// The account must have exactly 7 digits and is kept unpadded. The carteira and the convênio are
// each zero-filled to 2 digits. carteiraValue is read from the carteira before it is zero-filled.
BankResult<NossaCaixaFields> computeNossaCaixaFields(const RemittanceParams &p)
{
    const auto typed = accountDigits(p.account, QStringLiteral("a conta do cedente"));
    if (!typed)
        return BankError{typed.error()};
    const QString &account = *typed;
    if (account.size() != 7)
        return BankError{QStringLiteral("A conta do cedente na Nossa Caixa deve ter 7 números, "
                                        "confira !")};
    const auto cart = maskedDigits(p.carteira, 2, QStringLiteral("a carteira da Nossa Caixa"));
    if (!cart)
        return BankError{cart.error()};
    const auto convenio =
        typedDigits(p.convenio, 2, QStringLiteral("o número de convênio da Nossa Caixa"), false);
    if (!convenio)
        return BankError{convenio.error()};
    const auto common = commonFields(p);
    if (!common)
        return BankError{common.error()};
    return NossaCaixaFields{*common, account, zeroFill(*cart, 2), zeroFill(*convenio, 2),
                            int(leadingNumber(*cart))};
}

const BankResult<NossaCaixaFields> &nossaCaixaFields(const RemittanceParams &p)
{
    return sameFields<NossaCaixaFields>(p, computeNossaCaixaFields);
}

// Carteiras 1 and 2 number their slips from "00", every other from "99".
QString numberPrefix(int carteira)
{
    // For example, carteira 1 gives "00" and carteira 3 gives "99".
    return carteira == 1 || carteira == 2 ? QStringLiteral("00") : QStringLiteral("99");
}

} // namespace

// The nosso número is the prefix, the receipt number zero-filled to 7, and one 3-7-9-1 digit, 10
// characters in all. Example: carteira 01 and receipt 123 give the base "000000123".
BankResult<SlipCodes> nossaCaixaCodes(const RemittanceParams &params,
                                      const RemittanceReceipt &receipt)
{
    const auto &f = nossaCaixaFields(params);
    if (!f)
        return BankError{f.error()};
    const auto codigo = receiptNumber(receipt.codigo);
    if (!codigo)
        return BankError{codigo.error()};
    const QString &ag = f->common.agency;
    const QString r7 = zeroFill(*codigo, 7);
    const QString base = numberPrefix(f->carteiraValue) + r7;
    // The digit also covers the agency, the carteira, a "0" and the account, so the same receipt
    // number gets a different digit under a different account.
    const QString dv = DV_Modulo10_3791(ag + f->carteira + u'0' + f->account + base);
    // Two check digits close the free field; the first stays as computed and
    // is never revised after the second is taken over it.
    QString freeField =
        u'9' + r7 + dv + ag + f->carteira.right(1) + f->account.left(6) + QStringLiteral("151");
    // With a 4-digit agency the free field has 23 characters before these two digits, which bring
    // it to 25. The Modulo 11 digit is taken over the Modulo 10 digit as well.
    freeField += DV_Modulo10(freeField);
    freeField += DV_Modulo11_7(freeField);
    return receiptSlip(QStringLiteral("151"), receipt, base + dv, freeField);
}

BankResult<QString> remittance::nossaCaixaHeader(const RemittanceParams &params)
{
    const auto &f = nossaCaixaFields(params);
    if (!f)
        return BankError{f.error()};
    // The account block is the agency, the convênio, "0", the account and 6 blanks, the same order
    // the detail record uses.
    return headerRecord(f->common,
                        f->common.agency + f->convenio + u'0' + f->account + QString(6, u' '),
                        QStringLiteral("151BNC") + QString(12, u' '));
}

BankResult<QString> remittance::nossaCaixaDetail(const RemittanceParams &params,
                                                 const RemittanceReceipt &receipt,
                                                 const SlipCodes &codes, int sequence)
{
    const auto &f = nossaCaixaFields(params);
    if (!f)
        return BankError{f.error()};
    const auto d = detailFields(receipt, CpfReading::Digits);
    if (!d)
        return BankError{d.error()};

    const CommonFields &c = f->common;
    const Payer &payer = d->payer;
    // Document code: a CNPJ gives 4 for carteira 1 and 1 for other carteiras; a CPF gives 5 and 2.
    const bool carteira1 = f->carteiraValue == 1;
    QString documentCode;
    if (c.company.isCnpj)
        documentCode = carteira1 ? QStringLiteral("4") : QStringLiteral("1");
    else
        documentCode = carteira1 ? QStringLiteral("5") : QStringLiteral("2");

    // Carteira 1 sends zeros in place of the nosso número. Other carteiras send its last 8
    // characters, which drop the "00"/"99" prefix written earlier in the record. The company field
    // is always 15 characters wide: "2" plus 14 CNPJ digits, or "1000" plus 11 CPF digits. The CEP
    // is split in two, with its last 3 digits after the name and its first 5 digits before the
    // city.
    RecordBuilder r;
    r.literal(QStringLiteral("1"))
        .blanks(16)
        .field(c.agency, 4, QStringLiteral("agência"))
        .field(f->convenio, 2, QStringLiteral("convênio"))
        .literal(QStringLiteral("0"))
        .field(f->account, 7, QStringLiteral("conta"))
        .blanks(4)
        .literal(numberPrefix(f->carteiraValue))
        .blanks(25)
        .field(carteira1 ? QString(8, u'0') : codes.nossoNumero.right(8), 8,
               QStringLiteral("nosso número"))
        .zeros(13)
        .blanks(24)
        .literal(documentCode)
        .literal(QStringLiteral("01"))
        .field(d->codigo, 6, QStringLiteral("número do recibo"))
        .blanks(4)
        .field(d->dueDate, 6, QStringLiteral("vencimento"))
        .field(d->amount13, 13, QStringLiteral("valor"))
        .literal(QStringLiteral("0000000 "))
        .field(zeroFill(c.species, 2), 2, QStringLiteral("espécie"))
        .literal(QStringLiteral("N"))
        .field(c.generationDate, 6, QStringLiteral("data de geração"))
        .field(c.instruction1, 2, QStringLiteral("instrução 1"))
        .field(c.instruction2, 2, QStringLiteral("instrução 2"))
        .zeros(13)
        .literal(QStringLiteral("999999"))
        .zeros(39)
        .field(payerInscription(d->payerCpf), 16, QStringLiteral("CPF do sacado"))
        .text(payer.name, 37)
        .text(payer.cep.right(3), 3)
        .field(payerAddress(payer), 40, QStringLiteral("endereço do sacado"))
        .field(c.company.isCnpj ? u'2' + c.company.digits
                                : QStringLiteral("1000") + c.company.digits,
               15, QStringLiteral("CPF/CNPJ da empresa"))
        .text(payer.cep.left(5), 5)
        .text(payer.city, 15)
        .field(d->payerState, 2, QStringLiteral("UF do sacado"))
        .blanks(40)
        .literal(QStringLiteral("990"));
    return r.finish(sequence);
}
