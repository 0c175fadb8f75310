#pragma once

// The register tests of companies, staff and vehicles: the units fixture with
// the system database reachable (state checks) and this area's templates.

#include "units/RegisterWindowFixture.h"

namespace qvtest {

class CadastrosTest : public RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gConexaoSistema = folder.systemConnection();
        for (const char *t : {"CadJud.rpt", "CadMobra.rpt", "RTVec.rpt", "RVec.rpt", "CadAp.rpt"})
            ASSERT_TRUE(folder.copyFromApp(q(t))) << t;
    }

    QVariant value(const QString &sql) const { return base->scalar(sql); }
};

} // namespace qvtest
