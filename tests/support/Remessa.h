#pragma once

// The bank parameters the remittance tests write with: an Itaú account of a
// condominium, as the bank window stores them.

#include "bank/Remittance.h"

#include <QDate>
#include <QString>

namespace qvtest {

inline RemittanceParams itauParams()
{
    RemittanceParams p;
    p.bank = QStringLiteral("341");
    p.agency = QStringLiteral("0057");
    p.account = QStringLiteral("12345-6");
    p.companyName = QStringLiteral("Condomínio Edifício São João");
    p.cpf = QStringLiteral("___.___.___-__");
    p.cnpj = QStringLiteral("11.222.333/0001-81");
    p.carteira = QStringLiteral("109");
    p.species = QStringLiteral("05 Recibo");
    p.instruction1 = QStringLiteral("1");
    p.generationDate = QDate(2025, 7, 15);
    return p;
}

} // namespace qvtest
