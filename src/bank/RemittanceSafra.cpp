// Safra (422): the condominium numbers its slips from a counter kept in the
// bank parameters; the carteira plays no part.

#include "bank/BankFields.h"
#include "bank/ModBancos.h"
#include "bank/RemittanceSupport.h"

using namespace bankfields;
using namespace remittance;

namespace {

// Highest counter the eight digits of the nosso número can hold; safraCodes refuses any counter
// above it or below zero.
constexpr qint64 SafraLastCounter = 99'999'999;

// Fields the Safra header, detail and codes all read, computed once per set of parameters through
// sameFields.
struct SafraFields
{
    CommonFields common;
    // Zero-filled to 9 columns by computeSafraFields, which is the width both the header and the
    // detail give the account.
    QString account; // 9 digits
};

// The account goes through accountDigits and then typedDigits with a width of 9 before the common
// fields are read, so an account error is reported ahead of any error in the common parameters.
BankResult<SafraFields> computeSafraFields(const RemittanceParams &p)
{
    const auto typed = accountDigits(p.account, QStringLiteral("a conta corrente"));
    if (!typed)
        return BankError{typed.error()};
    const auto account = typedDigits(*typed, 9, QStringLiteral("a conta corrente"));
    if (!account)
        return BankError{account.error()};
    const auto common = commonFields(p);
    if (!common)
        return BankError{common.error()};
    return SafraFields{*common, zeroFill(*account, 9)};
}

// The reference points into a thread_local cache, so it stays valid only until this thread calls
// with different parameters; each caller reads it at once and keeps no copy.
const BankResult<SafraFields> &safraFields(const RemittanceParams &p)
{
    return sameFields<SafraFields>(p, computeSafraFields);
}

} // namespace

// An eight-digit limit on the typed text matches SafraLastCounter. A last number of 1234 gives
// 1235; when the leading number of the last one is zero or below, the run starts from the leading
// number of firstCodigo instead.
BankResult<qint64> safraFirstCounter(const QString &lastNossoNumero, const QString &firstCodigo)
{
    if (lastNossoNumero.trimmed().size() > 8)
        return BankError{
            QStringLiteral("O Último Nosso Número Gerado tem até 8 números, confira !")};
    const qint64 last = leadingNumber(lastNossoNumero);
    if (last > 0)
        return last + 1;
    return leadingNumber(firstCodigo);
}

BankResult<SlipCodes> safraCodes(const RemittanceParams &params, const RemittanceReceipt &receipt,
                                 qint64 counter)
{
    const auto &f = safraFields(params);
    if (!f)
        return BankError{f.error()};
    if (counter < 0 || counter > SafraLastCounter)
        return BankError{QStringLiteral("O nosso número do Safra passaria de 99.999.999, "
                                        "confira o Último Nosso Número Gerado !")};
    // Counter 1234 becomes "00001234" and then gets its modulo-11 digit, a nine-character nosso
    // número matching the detail's nine-column field.
    const QString nn8 = QString::number(counter).rightJustified(8, u'0');
    const QString nn = nn8 + DV_Modulo11(nn8);
    // Free field of 25 columns: "70" (2), agency (4), account (9), nosso número (9) and "2" (1).
    return receiptSlip(QStringLiteral("422"), receipt, nn,
                       QStringLiteral("70") + f->common.agency + f->account + nn
                           + QStringLiteral("2"));
}

BankResult<QString> remittance::safraHeader(const RemittanceParams &params)
{
    const auto &f = safraFields(params);
    if (!f)
        return BankError{f.error()};
    // Bank columns of 20: "0", agency (4), account (9) and six blanks; the literal is 3 + 11 + 4
    // blanks = 18, the width headerRecord checks.
    return headerRecord(f->common, u'0' + f->common.agency + f->account + QString(6, u' '),
                        QStringLiteral("422BANCO SAFRA    "));
}

BankResult<QString> remittance::safraDetail(const RemittanceParams &params,
                                            const RemittanceReceipt &receipt,
                                            const SlipCodes &codes, int sequence)
{
    const auto &f = safraFields(params);
    if (!f)
        return BankError{f.error()};
    // Safra reads the payer's CPF by its first nine digits, not through So_Numeros.
    const auto d = detailFields(receipt, CpfReading::Digits);
    if (!d)
        return BankError{d.error()};

    const CommonFields &c = f->common;
    const Payer &payer = d->payer;

    RecordBuilder r;
    // Both forms fill 17 columns: "102" with the 14 CNPJ digits, or "101000" with the 11 CPF
    // digits.
    r.field(c.company.isCnpj ? QStringLiteral("102") + c.company.digits
                             : QStringLiteral("101000") + c.company.digits,
            17, QStringLiteral("CPF/CNPJ da empresa"))
        .literal(QStringLiteral("0"))
        .field(c.agency, 4, QStringLiteral("agência"))
        .field(f->account, 9, QStringLiteral("conta"))
        .blanks(31)
        .field(codes.nossoNumero, 9, QStringLiteral("nosso número"))
        .blanks(30)
        .literal(QStringLiteral("0"))
        .literal(QStringLiteral("00 00101"))
        .field(d->codigo, 6, QStringLiteral("número do recibo"))
        .blanks(4)
        .field(d->dueDate, 6, QStringLiteral("vencimento"))
        .field(d->amount13, 13, QStringLiteral("valor"))
        .literal(QStringLiteral("422"))
        .literal(QStringLiteral("0"))
        .field(c.agency, 4, QStringLiteral("agência"))
        .field(zeroFill(c.species, 2), 2, QStringLiteral("espécie"))
        .literal(QStringLiteral("N"))
        .field(c.generationDate, 6, QStringLiteral("data de geração"))
        .field(c.instruction1, 2, QStringLiteral("instrução 1"))
        .field(c.instruction2, 2, QStringLiteral("instrução 2"))
        .zeros(13)
        .zeros(6)
        .zeros(39)
        .field(payerInscription(d->payerCpf), 16, QStringLiteral("CPF do sacado"))
        .text(payer.name, 40)
        .field(payerAddress(payer), 40, QStringLiteral("endereço do sacado"))
        .text(payer.district, 10)
        .blanks(2)
        .field(payerCep(payer), 8, QStringLiteral("CEP do sacado"))
        .text(payer.city, 15)
        .field(d->payerState, 2, QStringLiteral("UF do sacado"))
        .blanks(37)
        .literal(QStringLiteral("422999"));
    // finish refuses the record when the columns written so far do not leave exactly six for the
    // sequence number.
    return r.finish(sequence);
}
