#pragma once

// The unit records of a condominium (table Aptos): lookup, display values,
// checks, saving and deletion, and the lists of the unit window. frmAptos
// shows and asks; everything it reads or writes goes through here.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace units {

// Texts the unit window shows.
namespace msg {
inline const QString TiposVazia =
    QStringLiteral("A Tabela de Tipos de Apartamentos está Vazia, Cadastre !");
inline const QString PJuridicaProblemas = QStringLiteral(
    "A Tabela de Pessoas Jurídicas está com Problemas, entre em contato com o suporte !");
inline const QString CodigoInvalido =
    QStringLiteral("Todo registro deve ter um código numérico válido !");
inline const QString CodigoJaCadastrado = QStringLiteral("Código Já Cadastrado, Troque o Número !");
inline const QString NomeObrigatorio = QStringLiteral("O Campo Nome é Obrigatório !");
inline const QString TipoObrigatorio = QStringLiteral("O Campo Tipo do Imóvel é Obrigatório !");
inline const QString UsoObrigatorio = QStringLiteral("O Campo Uso do Imóvel é Obrigatório !");
inline const QString SituacaoObrigatoria = QStringLiteral("O Campo Situação é Obrigatório !");
// A choice whose row was removed while the window was open.
inline const QString TipoNaoCadastrado =
    QStringLiteral("O Tipo do Imóvel escolhido não está mais cadastrado, escolha outro !");
inline const QString FinanceiraNaoCadastrada =
    QStringLiteral("A Financeira escolhida não está mais cadastrada, escolha outra !");
inline const QString ImobiliariaNaoCadastrada =
    QStringLiteral("A Imobiliária escolhida não está mais cadastrada, escolha outra !");
inline const QString ExcluirApartamento =
    QStringLiteral("Deseja realmente excluir este apartamento ? Todos os moradores e veículos "
                   "relacionados a ele serão excluídos.");
} // namespace msg

// Empty masked fields, as the masked boxes show them untouched.
namespace mask {
inline const QString CtrPref = QStringLiteral("___.___.____-_");
inline const QString Cep = QStringLiteral("_____-___");
inline const QString Cpf = QStringLiteral("___.___.___-__");
inline const QString Rg = QStringLiteral("__.___.___-_");
inline const QString Cnpj = QStringLiteral("__.___.___/____-__");
} // namespace mask

// The number a text begins with, as the windows read typed codes ("12A" → 12,
// "ABC" → 0); leading blanks are skipped.
qint64 leadingNumber(QStringView text);

// A text as the registers store it: an empty text stays an empty text, never
// Null (a null QString would bind as Null).
QVariant storedText(const QString &s);

// Six digits, not beginning with "00" (so above zero).
bool isValidUnitCode(const QString &code);

// One row of Aptos, every column. Texts are stored as typed; an empty text is
// stored as an empty text, never as Null.
struct UnitRecord
{
    QString codigo;
    QString nome;
    QString codinterno;
    QString tapto; // TpAp.codigo
    QString tuso;  // "1".."4"
    QString situ;  // "A", "I", "1", "2", "3"
    QString nrcontpm = mask::CtrPref;
    bool seguropro = false;
    bool quitado = false;
    bool cabina = false;
    bool aposentado = false;
    double crateio = 0.0;
    qint64 codimob = 1; // PJuridica.codauto; 1 is the company "(Nenhum)"
    qint64 codfin = 1;
    QString conjugepro, enderecopro, numeropro, complementopro, bairropro, cidadepro, ufpro;
    QString ceppro = mask::Cep;
    QString cpfpro = mask::Cpf;
    QString rgpro = mask::Rg;
    QString cnpjpro = mask::Cnpj;
    QString emailpro;
    QString inquilino, enderecoinq, numeroinq, complementoinq, bairroinq, cidadeinq, ufinq;
    QString cepinq = mask::Cep;
    QString cpfinq = mask::Cpf;
    QString rginq = mask::Rg;
    QString cnpjinq = mask::Cnpj;
    QString emailinq;
    QString dddap, foneap, dddpro, fonepro, dddinq, foneinq, dddcoml, fonecoml;
    QString tipcob;
    QString tipbolbco;
    QString observ;

    // Never written by the unit register.
    qint64 codauto = 0;
    QString nemis;
    QDate demis;
    QString nrecibo;
};

// A stored unit with what the window shows beside its codes. A company or
// type whose row is missing shows blank, as does the company "(Nenhum)".
struct UnitView
{
    UnitRecord record;
    QString tipo;        // TpAp.descri of tapto
    QString uso;         // entry of the use list
    QString situacao;    // entry of the situation list
    QString financeira;  // name of codfin
    QString imobiliaria; // name of codimob
};

// What the operator chose in the window's lists, with the fields typed.
// record.tapto, tuso, situ, codimob and codfin are taken from the choices.
struct UnitForm
{
    UnitRecord record;
    QString tipo;        // a TpAp description; " " or empty: none chosen
    QString uso;         // an entry of usoEntries()
    QString situacao;    // an entry of situacaoEntries()
    QString financeira;  // a company name; " " or empty: none
    QString imobiliaria; // a company name; " " or empty: none
};

struct Company
{
    QString nome;
    QString codigo; // shown in the "Cód." column
};

// The five lists of the unit window, as Enche_Combo fills them.
struct ComboLists
{
    QStringList tipos;             // " " then every TpAp description
    QStringList usos;              // usoEntries()
    QStringList situacoes;         // situacaoEntries()
    QVector<Company> financeiras;  // PJuridica of kind "1"
    QVector<Company> imobiliarias; // PJuridica of kind "0"
    // Set when the window must not open (no types, or no finance company).
    std::optional<QString> refusal;
};

QStringList usoEntries();
QStringList situacaoEntries();
// Display and storage of the two fixed lists.
QString usoEntry(const QString &tuso);
QString usoCode(const QString &entry);
QString situacaoEntry(const QVariant &situ);
QString situacaoCode(const QString &entry);
// A company name as the window shows it: blank for "(Nenhum)", " " and "".
QString shownCompany(const QString &nome);

ComboLists comboLists(const db::Connection &c);
QStringList unitTypeDescriptions(const db::Connection &c);
QVector<Company> companiesOfKind(const db::Connection &c, const QString &tipo);

bool unitExists(const db::Connection &c, const QString &codigo);
std::optional<UnitView> findUnit(const db::Connection &c, const QString &codigo);

// The save's checks, in the window's order: each message is a fatal error row.
QStringList validateUnit(const db::Connection &c, const UnitForm &form, bool isNew);

// Inserts (isNew) or updates the unit. An update leaves codigo, codauto, the
// fee and the last-issue columns as they are. Throws db::DbError when the
// database refuses, when a choice matches no row, or when the unit to update
// no longer exists; nothing is written then.
void saveUnit(db::Connection &c, const UnitForm &form, bool isNew);
// The columns an update of saveUnit writes.
QStringList updatedColumns();

struct DeletedCounts
{
    int residents = 0;
    int vehicles = 0;
    int units = 0;
};

// Deletes the unit's residents, its vehicles and the unit in one transaction
// (the caller's, or its own): all three land or none. Its receipts and staff
// stay. Throws db::DbError.
DeletedCounts deleteUnit(db::Connection &c, const QString &codigo);

} // namespace units
