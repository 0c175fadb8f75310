#pragma once

// A test on condominium 1 of a program folder of its own, opened as the
// program opens it after a login. Header only: the test support library does
// not link the shell.

#include "platform/db/Database.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace qvtest {

struct CondominioTest : ::testing::Test
{
    ProgramFolder folder;
    // The test's own connection to the condominium, for its rows.
    std::unique_ptr<db::Connection> c;

    // The program's globals cleared, the folder and the condominium's
    // connection string set, the templates named copied from the program
    // folder. Call it through ASSERT_NO_FATAL_FAILURE.
    void abreCondominio(std::initializer_list<const char *> modelos = {})
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(1);
        for (const char *m : modelos)
            ASSERT_TRUE(folder.copyFromApp(QString::fromUtf8(m))) << m;
        c = std::make_unique<db::Connection>(gConexao);
    }
};

} // namespace qvtest
