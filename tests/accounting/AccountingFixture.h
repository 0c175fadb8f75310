#pragma once

// What the accounting tests share: the register-window fixture with an
// ordinary user (right cfalt as given) logged in, and a small chart.

#include "units/RegisterWindowFixture.h"

namespace qvtest {

class AccountingTest : public RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gConexaoSistema = folder.systemConnection();
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        sys->exec(q("INSERT INTO Usuarios (codigo, nome, impressora, empat, cfalt) "
                    "VALUES (1, 'ana', 'J', 7, 1)"));
        gUsuario = q("ana");
        gCodUsuario = 1;
        gImpressora = q("J");
        for (const char *rpt : {"Plano.rpt", "Contas.rpt", "RRazao01_L.rpt", "RRazao01_M.rpt",
                                "Rlanca.rpt", "MovSi.rpt", "MovPo.rpt"})
            ASSERT_TRUE(folder.copyFromApp(q(rpt)));
    }

    void setRight(bool on) { sys->exec(q("UPDATE Usuarios SET cfalt = ? WHERE codigo = 1"), {on}); }

    // Groups 01. and 02. with their accounts (codigo, nome, tipo, sintetico).
    void smallChart()
    {
        base->exec(
            q("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) VALUES "
              "('01.', 'Receitas', 'R', 'O', 1), ('01.001', 'Taxa de condomínio', 'R', 'O', 0), "
              "('01.002', 'Multas', 'R', 'E', 0), ('02.', 'Despesas', 'D', 'O', 1), "
              "('02.001', 'Água', 'D', 'O', 0), ('02.002', 'Luz', 'D', 'O', 0), "
              "('03.', 'Bancos', 'C', 'C', 1), ('03.001', 'Banco do Brasil', 'C', 'C', 0)"));
    }

    std::unique_ptr<db::Connection> sys;
};

} // namespace qvtest
