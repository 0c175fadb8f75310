// Itaú (341): nosso número of 8 digits with its DAC, and two detail layouts,
// "61" for carteiras 174 and 175 and "1" for every other.

#include "bank/BankFields.h"
#include "bank/ModBancos.h"
#include "bank/RemittanceSupport.h"

using namespace bankfields;
using namespace remittance;

namespace {

// Checked values shared by the slip codes, the header and the detail of Itaú, so all three read
// the account and the carteira the same way.
struct ItauFields
{
    CommonFields common;
    QString cc6;  // account (5) and its check digit as typed
    QString cart; // 3 digits
};

// Checks the account, then the carteira, then the common fields, and returns the first error
// found. The account is kept as typed, with its check digit, and zero-filled to 6; the carteira is
// zero-filled to 3.
BankResult<ItauFields> computeItauFields(const RemittanceParams &p)
{
    const auto typed = accountDigits(p.account, QStringLiteral("a conta corrente"));
    if (!typed)
        return BankError{typed.error()};
    const QString &account = *typed;
    // Tested before typedDigits so that an account that is too long gets a message naming Itaú's
    // six-digit limit.
    if (account.size() > 6)
        return BankError{QStringLiteral("Conta Corrente do Banco Itaú tem até seis números, "
                                        "incluindo o dígito, confira !")};
    const auto cc = typedDigits(account, 6, QStringLiteral("a conta corrente"));
    if (!cc)
        return BankError{cc.error()};
    const auto cart = maskedDigits(p.carteira, 3, QStringLiteral("a carteira"));
    if (!cart)
        return BankError{cart.error()};
    const auto common = commonFields(p);
    if (!common)
        return BankError{common.error()};
    return ItauFields{*common, zeroFill(*cc, 6), zeroFill(*cart, 3)};
}

// All three Itaú entry points take their fields from here, so a bad account or carteira gives the
// same error in each.
const BankResult<ItauFields> &itauFields(const RemittanceParams &p)
{
    return sameFields<ItauFields>(p, computeItauFields);
}

// "02" for a CNPJ and "01" for a CPF; this is the first column after the record type in the
// generic detail layout.
QString companyDocumentKind(const CompanyInscription &company)
{
    return company.isCnpj ? QStringLiteral("02") : QStringLiteral("01");
}

} // namespace

// The nosso número is the last 8 digits of the checked text plus one Modulo 10 digit taken over
// all of it: the agency, the account without its digit, the carteira and the 8 digits. The free
// field repeats the carteira and the nosso número, then the agency, the whole account and "000".
// Example: receipt 123456 gives the 8 digits "00123456".
BankResult<SlipCodes> itauCodes(const RemittanceParams &params, const RemittanceReceipt &receipt)
{
    const auto &f = itauFields(params);
    if (!f)
        return BankError{f.error()};
    const auto codigo = receiptNumber(receipt.codigo);
    if (!codigo)
        return BankError{codigo.error()};
    const QString &ag = f->common.agency;
    // One text for the check digit's digits and another for the free field.
    QString checked;
    checked.reserve(ag.size() + 5 + f->cart.size() + 8);
    // left(5) drops the account's check digit, which the digit of the nosso número does not cover.
    checked.append(ag).append(QStringView(f->cc6).left(5)).append(f->cart);
    checked.append(u"00").append(*codigo);
    QString nn;
    nn.reserve(9);
    nn.append(QStringView(checked).right(8)).append(DV_Modulo10(checked));
    QString freeField;
    freeField.reserve(25);
    // With a 4-digit agency this gives 3 + 9 + 4 + 6 + 3 = 25 characters, the size reserved.
    freeField.append(f->cart).append(nn).append(ag).append(f->cc6).append(u"000");
    return receiptSlip(QStringLiteral("341"), receipt, std::move(nn), freeField);
}

// The account block is the agency, "00", the six account digits and 8 blanks, the same order the
// detail uses.
BankResult<QString> remittance::itauHeader(const RemittanceParams &params)
{
    const auto &f = itauFields(params);
    if (!f)
        return BankError{f.error()};
    return headerRecord(f->common,
                        f->common.agency + QStringLiteral("00") + f->cc6 + QString(8, u' '),
                        QStringLiteral("341BANCO ITAU SA  "));
}

BankResult<QString> remittance::itauDetail(const RemittanceParams &params,
                                           const RemittanceReceipt &receipt, const SlipCodes &codes,
                                           int sequence)
{
    const auto &f = itauFields(params);
    if (!f)
        return BankError{f.error()};
    const auto d = detailFields(receipt, CpfReading::SoNumeros);
    if (!d)
        return BankError{d.error()};

    const CommonFields &c = f->common;
    // itauCodes gives 9 characters: the first 8 are the number and the ninth is its check digit
    // (DAC).
    const QStringView nn8 = QStringView(codes.nossoNumero).left(8);
    const QStringView dac = QStringView(codes.nossoNumero).mid(8);
    const QString n = QStringLiteral("nosso número");

    // The payer's columns are alike in both layouts but for the blanks after
    // the name and the width of the CPF.
    const auto payer = [&](RecordBuilder &r, int cpfWidth, int blanksAfterName) {
        // No CPF typed: all zeros.
        r.zeros(cpfWidth - int(d->payerCpf.size()))
            .literal(d->payerCpf)
            .text(d->payer.name, 30)
            .blanks(blanksAfterName)
            .field(payerAddress(d->payer), 40, QStringLiteral("endereço do sacado"))
            .text(d->payer.district, 12)
            .field(payerCep(d->payer), 8, QStringLiteral("CEP do sacado"))
            .text(d->payer.city, 15)
            .field(d->payerState, 2, QStringLiteral("UF do sacado"));
    };

    RecordBuilder r;
    // Carteiras 174 and 175 use the "61" layout and every other carteira uses the "1" layout. The
    // two layouts place the same data in different columns.
    if (f->cart == u"174" || f->cart == u"175") {
        r.literal(QStringLiteral("61"))
            .field(c.agency, 4, QStringLiteral("agência"))
            .literal(QStringLiteral("00"))
            .field(f->cc6, 6, QStringLiteral("conta"))
            .field(f->cart, 3, QStringLiteral("carteira"))
            .field(nn8, 8, n)
            .field(dac, 1, QStringLiteral("dígito do nosso número"))
            .literal(QStringLiteral("0    "))
            .field(d->amount13, 13, QStringLiteral("valor"))
            .field(d->codigo, 6, QStringLiteral("número do recibo"))
            .blanks(4)
            .field(d->dueDate, 6, QStringLiteral("vencimento"))
            .field(zeroFill(c.species, 2), 2, QStringLiteral("espécie"))
            .literal(QStringLiteral("N"))
            .field(c.generationDate, 6, QStringLiteral("data de geração"))
            .literal(QStringLiteral("01"));
        // In this layout the payer's CPF takes 15 columns and 9 blanks follow the name.
        payer(r, 15, 9);
        // The company prefix and document always fill 17 columns: "020" plus 14 CNPJ digits, or
        // "010000" plus 11 CPF digits.
        r.blanks(34)
            .blanks(55)
            .blanks(55)
            .literal(c.company.isCnpj ? u"020" : u"010000")
            .field(c.company.digits, c.company.isCnpj ? 14 : 11,
                   QStringLiteral("CPF/CNPJ da empresa"))
            .blanks(31);
    } else {
        // "000" pads a CPF of 11 digits to the 14 columns a CNPJ fills. The nosso número is sent
        // only for carteira 109; other carteiras send eight zeros.
        r.literal(QStringLiteral("1"))
            .literal(companyDocumentKind(c.company))
            .literal(c.company.isCnpj ? u"" : u"000")
            .field(c.company.digits, c.company.isCnpj ? 14 : 11,
                   QStringLiteral("CPF/CNPJ da empresa"))
            .field(c.agency, 4, QStringLiteral("agência"))
            .literal(QStringLiteral("00"))
            .field(f->cc6, 6, QStringLiteral("conta"))
            .blanks(4)
            .zeros(4)
            .field(d->codigo, 6, QStringLiteral("número do recibo"))
            .blanks(19)
            .field(f->cart == u"109" ? nn8 : u"00000000", 8, n)
            .blanks(13)
            .field(f->cart, 3, QStringLiteral("carteira"))
            .blanks(21)
            .literal(QStringLiteral("I01"))
            .field(d->codigo, 6, QStringLiteral("número do recibo"))
            .blanks(4)
            .field(d->dueDate, 6, QStringLiteral("vencimento"))
            .field(d->amount13, 13, QStringLiteral("valor"))
            .literal(QStringLiteral("341"))
            .zeros(5)
            .field(c.species, 2, QStringLiteral("espécie"))
            .literal(QStringLiteral("N"))
            .field(c.generationDate, 6, QStringLiteral("data de geração"))
            .field(c.instruction1, 2, QStringLiteral("instrução 1"))
            .field(c.instruction2, 2, QStringLiteral("instrução 2"))
            .zeros(13)
            .blanks(6)
            .zeros(39)
            .literal(QStringLiteral("01"));
        // Here the payer's CPF takes 14 columns and 10 blanks follow the name.
        payer(r, 14, 10);
        r.blanks(40).literal(QStringLiteral("99 "));
    }
    // The sequence number is handed to finish, which closes the record.
    return r.finish(sequence);
}
