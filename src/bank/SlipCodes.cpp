/*
 * Computes the slip codes for the banks whose slips are printed here rather than sent by
 * remittance. slipCodes refuses any bank outside that set, reads the receipt number, then has the
 * bank's own function check its parameters and build both the nosso número text stored for the
 * receipt and the 25-digit free field. slipFromFreeField then turns the free field, amount and due
 * date into the factor, the barcode and the typeable line, and the nosso número is set on the
 * result last.
 */
#include "bank/SlipCodes.h"

#include "bank/BankFields.h"
#include "bank/ModBancos.h"

#include <algorithm>

using namespace bankfields;

BankResult<SlipCodes> slipFromFreeField(const QString &bank, const QString &freeField, Money amount,
                                        const QDate &dueDate)
{
    // The factor is computed first because both the barcode and the typeable line need it.
    const BankResult<int> factor = dueDateFactor(dueDate);
    if (!factor)
        return BankError{factor.error()};
    const BankResult<QString> barcode =
        Monta_Codigo_Barras(bank, QStringLiteral("9"), amount, *factor, freeField);
    if (!barcode)
        return BankError{barcode.error()};
    // Bank, currency and free field (their widths checked with the barcode),
    // on the stack: a run computes thousands.
    char16_t cabeca[29];
    std::copy_n(bank.utf16(), 3, cabeca);
    cabeca[3] = u'9';
    std::copy_n(freeField.utf16(), 25, cabeca + 4);
    // The typeable line gets the 29-character head and the barcode's fifth character, taken as its
    // check digit.
    const BankResult<QString> line = Monta_Linha_Digitavel(
        bank, QStringView(cabeca, 29), QStringView(*barcode).mid(4, 1), amount, *factor);
    if (!line)
        return BankError{line.error()};
    return SlipCodes{{}, freeField, *factor, *barcode, *line};
}

bool isSlipBank(const QString &bank)
{
    return bank == u"001" || bank == u"104" || bank == u"237" || bank == u"409";
}

namespace {

// What a bank function returns: the nosso número as it is stored, and the free field that goes
// into the barcode.
struct NossoNumero
{
    QString nrbco;
    QString freeField;
};

// A masked "17_" gives "17"; "1_" or an empty carteira is refused.
BankResult<QString> carteira2(const QString &masked)
{
    const QString c = masked.left(2);
    if (c.size() != 2 || !allDigits(c))
        return BankError{QStringLiteral("A carteira deve começar com 2 números, confira !")};
    return c;
}

// Both the length and the digits must match, and the same message serves for either failure.
BankResult<QString> exactDigits(const QString &text, int width, const QString &message)
{
    if (text.size() != width || !allDigits(text))
        return BankError{message};
    return text;
}

// 001 Banco do Brasil, convênio of 7 digits.
BankResult<NossoNumero> bancoDoBrasil(const SlipBankParams &p, const QString &n6)
{
    if (p.convenio.size() != 7)
        return BankError{QStringLiteral(
            "Atenção, Não foi estabelecido o número de convênio de 7 posições para o Banco do "
            "Brasil... o código de barra será lançado errado")};
    const auto convenio = exactDigits(
        p.convenio, 7,
        QStringLiteral("O número de convênio do Banco do Brasil deve conter apenas números, "
                       "confira !"));
    if (!convenio)
        return BankError{convenio.error()};
    const auto carteira = carteira2(p.carteira);
    if (!carteira)
        return BankError{carteira.error()};
    // Convênio (7) plus the receipt number zero-filled to 10 makes 17 digits; the free field is
    // six zeros, those 17 and the carteira (2), 25 in all.
    const QString nn = *convenio + zeroFill(n6, 10);
    return NossoNumero{nn + DV_Modulo11_P(nn), QStringLiteral("000000") + nn + *carteira};
}

// 104 Caixa Econômica Federal.
BankResult<NossoNumero> caixa(const SlipBankParams &p, const QString &n6)
{
    const auto ag = agency(p.agency);
    if (!ag)
        return BankError{ag.error()};
    const auto convenio =
        exactDigits(p.convenio, 3,
                    QStringLiteral("O número de convênio da Caixa deve ter 3 números, confira !"));
    if (!convenio)
        return BankError{convenio.error()};
    const auto cedente = typedDigits(p.account, 8, QStringLiteral("o código do cedente"));
    if (!cedente)
        return BankError{cedente.error()};
    // "8200" and the six-digit receipt number make ten; the free field adds agency (4), convênio
    // (3) and cedente (8) to reach 25.
    const QString nn = QStringLiteral("8200") + n6;
    return NossoNumero{nn + DV_Modulo11_9(nn), nn + *ag + *convenio + zeroFill(*cedente, 8)};
}

// 237 Bradesco: the check digit covers the carteira and may be "P"; it goes
// into nrbco only, never into the free field.
BankResult<NossoNumero> bradesco(const SlipBankParams &p, const QString &n6)
{
    const auto ag = agency(p.agency);
    if (!ag)
        return BankError{ag.error()};
    const auto carteira = carteira2(p.carteira);
    if (!carteira)
        return BankError{carteira.error()};
    const auto account = exactDigits(
        p.account.left(7), 7,
        QStringLiteral("O código do cedente ou conta do Bradesco deve começar com os 7 números "
                       "da conta, confira !"));
    if (!account)
        return BankError{account.error()};
    // With carteira "17", the stored form is "17/" plus the 11-digit number, a hyphen and the
    // check digit. The free field is agency (4), carteira (2), "00", the last nine digits (9),
    // account (7) and "0", 25 in all.
    const QString nn = zeroFill(n6, 11);
    const QString dv = DV_Modulo11_P(*carteira + nn);
    return NossoNumero{*carteira + u'/' + nn + u'-' + dv,
                       *ag + *carteira + QStringLiteral("00") + nn.mid(2) + *account + u'0'};
}

// 409 Unibanco, convênio (client code) of 7 digits.
BankResult<NossoNumero> unibanco(const SlipBankParams &p, const QString &n6)
{
    const auto convenio = exactDigits(
        p.convenio, 7,
        QStringLiteral("O número de convênio do Unibanco deve ter 7 números, confira !"));
    if (!convenio)
        return BankError{convenio.error()};
    // The free field is "5", convênio (7), "00", the 14-digit number and its check digit, 25 in
    // all; the stored form shows the same check digit after a hyphen.
    const QString nn = zeroFill(n6, 14);
    const QString dv = DV_Modulo11_9(nn);
    return NossoNumero{nn + u'-' + dv, u'5' + *convenio + QStringLiteral("00") + nn + dv};
}

} // namespace

BankResult<SlipCodes> slipCodes(const SlipBankParams &params, const SlipReceipt &receipt)
{
    // Bank 353 is tested before isSlipBank so it gets its own message instead of the remittance
    // one.
    if (params.bank == u"353")
        return BankError{QStringLiteral("O Banco 353 não tem leiaute de boleto neste sistema, "
                                        "nenhum código foi calculado !")};
    if (!isSlipBank(params.bank))
        return BankError{QStringLiteral("Este Banco utiliza emissão de Remessa !")};

    const BankResult<QString> n6 = receiptNumber(receipt.codigo);
    if (!n6)
        return BankError{n6.error()};

    // Starts as an error only to have a value; every branch below replaces it, and the last branch
    // is reached only for 409 because isSlipBank has already passed.
    BankResult<NossoNumero> nn = BankError{};
    if (params.bank == u"001")
        nn = bancoDoBrasil(params, *n6);
    else if (params.bank == u"104")
        nn = caixa(params, *n6);
    else if (params.bank == u"237")
        nn = bradesco(params, *n6);
    else
        nn = unibanco(params, *n6);
    if (!nn)
        return BankError{nn.error()};

    BankResult<SlipCodes> codes =
        slipFromFreeField(params.bank, nn->freeField, receipt.amount, receipt.dueDate);
    if (!codes)
        return BankError{QStringLiteral("Recibo %1: %2").arg(*n6, codes.error())};
    codes.value().nossoNumero = nn->nrbco;
    return codes;
}
