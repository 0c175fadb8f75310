#pragma once

// Pieces the three remittance banks share: the fixed-width record builder,
// the company's inscription, the parameters every bank reads the same way,
// and the payer's fields.

#include "bank/Remittance.h"

#include <optional>
#include <utility>

namespace remittance {

// The fields a bank takes from the window's parameters depend on them alone,
// and a run asks for them twice for each of thousands of receipts: the last
// answer is kept for the same parameters.
template <typename Fields, typename Compute>
const BankResult<Fields> &sameFields(const RemittanceParams &p, Compute compute)
{
    thread_local std::optional<std::pair<RemittanceParams, BankResult<Fields>>> last;
    if (!last || !(last->first == p))
        last.emplace(p, compute(p));
    return last->second;
}

// Builds a record left to right. Every field must have exactly its width;
// the first field that does not is remembered and the record refused, so a
// shifted column never reaches the bank.
class RecordBuilder
{
public:
    // One buffer of the record's width, written in place.
    RecordBuilder() : m_line(RemittanceRecordWidth, Qt::Uninitialized) {}
    // A value that must already be width characters long.
    RecordBuilder &field(QStringView value, int width, const QString &what);
    // A fixed text whose width is its length.
    RecordBuilder &literal(QStringView text);
    // A text cut to width and filled with blanks up to it.
    RecordBuilder &text(QStringView value, int width);
    RecordBuilder &blanks(int count) { return fill(count, u' '); }
    RecordBuilder &zeros(int count) { return fill(count, u'0'); }

    int column() const { return int(m_size) + 1; }

    // Columns 1-394 complete (accents removed as they were written): the
    // sequence number appended.
    // The builder is left empty.
    BankResult<QString> finish(int sequence);

private:
    // Room for count more characters, the buffer grown when a record would
    // pass its width (refused in finish).
    QChar *room(qsizetype count);
    RecordBuilder &fill(qsizetype count, char16_t c);
    QString m_line;
    qsizetype m_size = 0;
    QString m_error;
};

// The sequence number of columns 395-400.
BankResult<QString> sequenceField(int sequence);

struct CompanyInscription
{
    bool isCnpj = false;
    QString digits; // 14 for a CNPJ, 11 for a CPF
};

// What every bank reads alike from the window.
struct CommonFields
{
    QString agency;      // 4 digits
    QString companyName; // at most 30 characters
    CompanyInscription company;
    QString species;        // first two characters of the item, as held
    QString instruction1;   // 2 digits
    QString instruction2;   // 2 digits
    QString generationDate; // "ddmmyy"
};
BankResult<CommonFields> commonFields(const RemittanceParams &params);

// Columns 1-394 of the header: the frame around the bank's columns 27-46 and
// its literal of columns 77-94.
BankResult<QString> headerRecord(const CommonFields &common, const QString &bankColumns,
                                 const QString &bankLiteral);

// The payer's CPF as 11 digits: the first nine read out of the stored text
// and its last two characters. Itaú reduces the text by So_Numeros before
// taking the nine (so "123.456.789-01" gives 12345678901), the others take
// its first nine digits.
enum class CpfReading { SoNumeros, Digits };

// What every detail record reads of its receipt and payer, checked in one
// place and in this order: the receipt number, the unit, the due date, the
// amount, the payer's CPF, the payer's state. Messages name the receipt or
// the unit.
struct DetailFields
{
    QString codigo;  // 6 digits
    QString dueDate; // "ddmmyy"
    QString amount13;
    Payer payer;
    QString payerCpf;   // 11 digits; empty when nothing was typed (the empty mask)
    QString payerState; // 2 columns
};
BankResult<DetailFields> detailFields(const RemittanceReceipt &receipt, CpfReading reading);

// Street trimmed and cut to 34, ",", the house number; blanks up to 40.
QString payerAddress(const Payer &payer);
// The first five and the last three characters of the stored CEP; blanks up to 8.
QString payerCep(const Payer &payer);
// Columns 219-234 of Safra and Nossa Caixa: "01" and fourteen zeros for a
// payer without CPF, else "02" and the CPF zero-filled to 14.
QString payerInscription(const QString &cpf);

// Factor, barcode and typeable line of one receipt from its bank's free field,
// with the nosso número the bank keeps in Recibos.nrbco; a refusal names the
// receipt.
BankResult<SlipCodes> receiptSlip(const QString &bank, const RemittanceReceipt &receipt,
                                  const QString &nossoNumero, const QString &freeField);

// Header and detail records of each bank (columns 1-400, accents removed).
BankResult<QString> itauHeader(const RemittanceParams &params);
BankResult<QString> itauDetail(const RemittanceParams &params, const RemittanceReceipt &receipt,
                               const SlipCodes &codes, int sequence);
BankResult<QString> safraHeader(const RemittanceParams &params);
BankResult<QString> safraDetail(const RemittanceParams &params, const RemittanceReceipt &receipt,
                                const SlipCodes &codes, int sequence);
BankResult<QString> nossaCaixaHeader(const RemittanceParams &params);
BankResult<QString> nossaCaixaDetail(const RemittanceParams &params,
                                     const RemittanceReceipt &receipt, const SlipCodes &codes,
                                     int sequence);

} // namespace remittance
