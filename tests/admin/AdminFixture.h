#pragma once

#include "platform/db/Database.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

// A program folder with its system database, the module variables pointing at
// it, and two registered condominiums (5 and 7).
struct AdminFixture : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> sys;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        gNomeCliente = QStringLiteral("Alfa Adm").leftJustified(40, u' ');
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        sys->exec(QStringLiteral(
            "INSERT INTO Clientes (codigo, nome) VALUES (5, 'Ed. Lua'), (7, 'Ed. Sol')"));
    }

    // A user row as an older file may hold it; `senha` is a transform or null.
    void addUser(int code, const QString &name, const QVariant &senha = {},
                 const QVariant &impressora = QStringLiteral("J"), int empat = 7)
    {
        sys->exec(QStringLiteral("INSERT INTO Usuarios (codigo, nome, senha, impressora, dsenha, "
                                 "empat) VALUES (?, ?, ?, ?, '2020-01-31', ?)"),
                  {code, name, senha, impressora, empat});
    }

    QVariant column(int code, const char *col) const
    {
        return sys->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(col)
                               + QStringLiteral(" FROM Usuarios WHERE codigo = ?"),
                           {code});
    }
};
