#pragma once

// The managed condominiums (Clientes in the system database) and their
// database files "Con" + code + ".mdb" in the program folder, as the
// condominium register keeps them.
//
// The row functions work on the caller's connection to the system database
// and throw db::DbError when the database refuses; the file functions answer
// false with a Portuguese text for the operator.

#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

// A row of Clientes. Texts are stored as given: the register puts one blank
// into empty fields and the masks' prompts into empty masked fields.
struct Condominio
{
    int codigo = 0;
    QString nome;
    QString endereco;
    QString numero;
    QString complemento;
    QString bairro;
    QString cidade;
    QString uf;
    QString cep;
    QString cgc;
    QString cpf;
    QString ddd;
    QString fone1;
    QString fone2;
    QString fax;
    QString email;
    QString homepage;
    QString obs;
};

std::optional<Condominio> Le_Condominio(db::Connection &c, int codigo);

// The fatal findings of a save: a code that is not a number from 1 to 999
// (the code field's text), a code already registered (new condominium only),
// a missing name.
QStringList Confere_Condominio(db::Connection &c, const QString &codigo, const QString &nome,
                               bool novo);

void Inclui_Condominio(db::Connection &c, const Condominio &k);
// Rewrites every column but the code. Returns the rows changed.
int Altera_Condominio(db::Connection &c, const Condominio &k);

// Whether the condominium's database file is in the program folder.
bool Existe_Banco_Condominio(int codigo);

// Removes a condominium: its database file is first renamed aside (a file
// that cannot be renamed, for instance one in use, stops everything here),
// then its row is deleted, then the file removed. On any failure what was
// done is undone (the file gets its name back, a deleted row is written
// again) and the answer is false with the reason; the operator loses nothing.
// A condominium without a file only loses its row.
bool Exclui_Condominio(db::Connection &c, int codigo, QString *erro);

// The file operations of the removal (a database file with its journal, as
// db::renameDatabaseFile and db::removeDatabaseFile do them). Tests replace
// them to make one step fail as a file system can (a file in use, a full or
// read-only disk).
class ArquivosCondominio
{
public:
    virtual ~ArquivosCondominio() = default;
    virtual bool renomeia(const QString &de, const QString &para, QString *erro);
    virtual bool remove(const QString &arquivo, QString *erro);

    // The operations in use; a test's replacement is removed when it ends.
    static ArquivosCondominio &atual();
    static void substitui(ArquivosCondominio *outro);
};
