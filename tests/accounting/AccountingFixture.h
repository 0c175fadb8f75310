#pragma once

// What the accounting tests share: the register-window fixture with an
// ordinary user (right cfalt as given) logged in, a small chart, and a chart
// at every field's maximum.

#include "support/Maximos.h"
#include "units/RegisterWindowFixture.h"

#include <initializer_list>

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

    // The largest amount the journal's value field takes ("-999.999.999,99"
    // fills its fifteen places).
    static Money maiorValor() { return *Money::parse(q("999.999.999,99")); }

    // For the prints at every field's maximum: the condominium and company
    // names at their 40 characters and the chart's accounts (code, type,
    // class) with their names at 25.
    struct ContaMaxima
    {
        const char *codigo, *tipo, *classe;
    };
    void maximos(std::initializer_list<ContaMaxima> contas)
    {
        qvtest::cabecalhoMaximo();
        for (const ContaMaxima &c : contas)
            insereMaximo(*base, q("Plano"),
                         {{q("codigo"), q(c.codigo)},
                          {q("tipo"), q(c.tipo)},
                          {q("classe"), q(c.classe)},
                          {q("sintetico"), q(c.codigo).size() == 3}});
    }

    std::unique_ptr<db::Connection> sys;
};

} // namespace qvtest
