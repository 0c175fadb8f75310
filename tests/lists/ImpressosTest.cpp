// What the lists and labels print: no text cut at any field's maximum length,
// no separator left by an empty address part, text orders as names sort, and
// the label sheets against their golden pages.

#include "lists/Listagens.h"
#include "lists/Listas.h"
#include "registers/Veiculos.h"
#include "support/Maximos.h"
#include "units/RegisterWindowFixture.h"

#include <QDir>
#include <QFile>

using qvtest::q;

namespace {

using qvtest::maximo;

QString dump(const report::Page &page)
{
    QString out;
    for (const report::PageItem &i : page.items)
        if (i.kind == report::PageItem::Kind::Text)
            out += QString::asprintf("%7.2f %7.2f %7.2f %6.2f %5.2f|", i.rect.x(), i.rect.y(),
                                     i.rect.width(), i.rect.height(), i.font.size)
                   + i.text + u'\n';
    return out;
}

class Impressos : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        for (const QString &f : QDir(qvtest::appDir()).entryList({q("*.rpt")}, QDir::Files))
            ASSERT_TRUE(folder.copyFromApp(f)) << f.toStdString();
    }

    void insereMaximo(const char *tabela, const QHash<QString, QVariant> &fixos)
    {
        qvtest::insereMaximo(*base, q(tabela), fixos);
    }

    void maximos()
    {
        qvtest::cabecalhoMaximo();
        insereMaximo("TpAp", {{q("codigo"), q("8")}});
        for (const char *codigo : {"888881", "888882"})
            qvtest::insereUnidadeMaxima(*base, q(codigo));
        insereMaximo("PJuridica", {{q("codigo"), 999999}});
        insereMaximo("Mobra", {{q("codigo"), 999999}});
        insereMaximo("Veiculos", {{q("chapa"), q("WWW-8888")}});
    }

    static QStringList texts(const std::optional<report::Report> &r)
    {
        QStringList out;
        const auto doc = r ? r->layout() : std::nullopt;
        for (int p = 0; doc && p < doc->pages.size(); ++p)
            out << doc->pages[p].texts();
        return out;
    }
};

} // namespace

// Every list and label of units, companies, staff and vehicles, printed with
// every field at its longest: each text fits its box (shrunk or over more
// lines, as the template says) and no two texts print over each other.
TEST_F(Impressos, EveryListAndLabelAtItsFieldsMaximumsCutsNoText)
{
    maximos();
    const QString titulo = maximo(60, false);
    using namespace listas;
    QList<std::pair<QString, std::optional<report::Report>>> impressos = {
        {q("RAptos"), Relacao_Unidades(*base, Lista::Aptos, Ordem::Apartamento, titulo)},
        {q("RelEnd"), Relacao_Unidades(*base, Lista::Enderecos, Ordem::Apartamento, titulo)},
        {q("RTelefones"), Relacao_Unidades(*base, Lista::Telefones, Ordem::Apartamento, titulo)},
        {q("EtiqNor proprietários"),
         Etiquetas_Normal(*base, Fonte::Proprietarios, OrdemEtiqueta::Codigo)},
        {q("EtiqNor inquilinos"), Etiquetas_Normal(*base, Fonte::Inquilinos, OrdemEtiqueta::Nome)},
        {q("EtiqNor empresas"), Etiquetas_Normal(*base, Fonte::Empresas, OrdemEtiqueta::Codigo)},
        {q("EtiqNor mão de obra"),
         Etiquetas_Normal(*base, Fonte::MaoDeObra, OrdemEtiqueta::Codigo)},
        {q("EtiqPadr"), Etiquetas_Padrao(QStringList(4, maximo(32, false)), 1)},
        {q("RVec"), veiculos::Relacao_Veiculos(*base, veiculos::Ordem::Chapa)},
    };
    for (int modelo = 1; modelo <= 5; ++modelo)
        impressos.append({q("lrMod0%1").arg(modelo),
                          listagens::Listagem(*base, {modelo, titulo, q("Código"), {}})});

    for (const auto &[nome, r] : impressos) {
        SCOPED_TRACE(nome.toStdString());
        ASSERT_TRUE(r);
        QString error;
        const auto doc = r->layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        qvtest::expectPrintedWhole(*doc);
        // The longest name is printed whole.
        if (!nome.startsWith(q("EtiqPadr"))) {
            EXPECT_TRUE(texts(r).contains(maximo(40, false)));
        }
    }
}

// An address prints its parts with their separators only where both sides
// are there: no stray ", " for an empty address, "Cidade - UF" with its dash.
TEST_F(Impressos, EmptyAddressPartsLeaveNoSeparator)
{
    const struct
    {
        const char *rua, *numero, *complemento, *bairro, *cidade, *uf;
        const char *endereco, *enderecoBairro, *cidadeUf;
    } cases[] = {
        {"Rua Um", "10", "Bloco B Apto 1201", "Centro", "São Paulo", "SP",
         "Rua Um, 10 Bloco B Apto 1201", "Rua Um, 10 Bloco B Apto 1201 - Centro", "São Paulo - SP"},
        {"Rua Um", "", "", "", "São Paulo", "", "Rua Um", "Rua Um", "São Paulo"},
        {"Rua Um", "", "Casa 2", "", "", "", "Rua Um Casa 2", "Rua Um Casa 2", ""},
        {"Rua Um", "10", "", "Centro", "", "", "Rua Um, 10", "Rua Um, 10 - Centro", ""},
        {"", "", "", "", "", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endereco);
        base->exec(q("DELETE FROM Aptos"));
        // The owner's address as the case says; the tenant's left empty.
        base->exec(q("INSERT INTO Aptos (codigo, nome, enderecopro, numeropro, complementopro, "
                     "bairropro, cidadepro, ufpro, inquilino) VALUES ('010101', 'Ana', ?, ?, ?, "
                     "?, ?, ?, '')"),
                   {q(c.rua), q(c.numero), q(c.complemento), q(c.bairro), q(c.cidade), q(c.uf)});

        // The label: name, address, city, postal code, unit code.
        const QStringList etiqueta = texts(listas::Etiquetas_Normal(
            *base, listas::Fonte::Proprietarios, listas::OrdemEtiqueta::Codigo));
        EXPECT_EQ(etiqueta,
                  (QStringList{q("Ana"), q(c.endereco), q(c.cidadeUf), QString(), q("010101")}));

        // The address list: after the unit and the owner, the address and "Cidade/UF".
        const QStringList lista = texts(listas::Relacao_Unidades(
            *base, listas::Lista::Enderecos, listas::Ordem::Apartamento, q("T")));
        const int ana = int(lista.indexOf(q("Ana")));
        ASSERT_GE(ana, 0);
        EXPECT_EQ(lista[ana + 1], q(c.endereco));
        EXPECT_EQ(lista[ana + 2], q(c.cidadeUf));

        // Listing model 4: the owner's line, then the tenant's line, empty.
        const QStringList modelo4 = texts(listagens::Listagem(*base, {4, q("T"), q("Código"), {}}));
        const int dono = int(modelo4.indexOf(q("Ana")));
        ASSERT_GE(dono, 0);
        EXPECT_EQ(modelo4[dono + 1], q(c.enderecoBairro));
        EXPECT_EQ(modelo4[dono + 2], q(c.cidadeUf));
        // No tenant: name, address and city of the tenant's line all blank.
        EXPECT_EQ(modelo4.mid(dono + 5, 3), (QStringList{QString(), QString(), QString()}));
    }
}

// The vehicle list's colour, make and model orders sort as names do: case and
// accents aside ("azul" before "Vermelho", "Ônix" with the o's).
TEST_F(Impressos, VehicleTextOrdersIgnoreCaseAndAccents)
{
    base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, cor, marca, modelo) VALUES "
                 "('AAA-0001', '010101', 'Ana', 'azul', 'chevrolet', 'Ônix'), "
                 "('BBB-0002', '010101', 'Bia', 'Vermelho', 'Audi', 'Voyage'), "
                 "('CCC-0003', '010101', 'Caio', 'Amarelo', 'Volkswagen', 'Gol')"));
    const struct
    {
        veiculos::Ordem ordem;
        QStringList chapas;
    } cases[] = {
        {veiculos::Ordem::Cor, {q("CCC-0003"), q("AAA-0001"), q("BBB-0002")}},
        {veiculos::Ordem::Marca, {q("BBB-0002"), q("AAA-0001"), q("CCC-0003")}},
        {veiculos::Ordem::Modelo, {q("CCC-0003"), q("AAA-0001"), q("BBB-0002")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.ordem));
        auto r = veiculos::Relacao_Veiculos(*base, c.ordem);
        ASSERT_TRUE(r);
        QStringList chapas;
        for (int i = 0; i < r->table().rowCount(); ++i)
            chapas << r->table().value(i, 0).toString();
        EXPECT_EQ(chapas, c.chapas);
    }
}

// The listing builder sorts the internal code as names sort too.
TEST_F(Impressos, ListingOrderByInternalCodeIgnoresCase)
{
    base->exec(q("INSERT INTO Aptos (codigo, nome, codinterno) VALUES "
                 "('010101', 'Ana', 'b-1'), ('020202', 'Bia', 'A-2'), ('030303', 'Caio', 'a-1')"));
    auto r = listagens::Listagem(*base, {1, q("T"), q("Código Interno"), {}});
    ASSERT_TRUE(r);
    QStringList codigos;
    for (int i = 0; i < r->table().rowCount(); ++i)
        codigos << r->table().value(i, 1).toString();
    EXPECT_EQ(codigos, (QStringList{q("a-1"), q("A-2"), q("b-1")}));
}

// The two label sheets, text and place of every item, against their golden
// pages: a sheet of address labels (one at every field's maximum, one with a
// long complement, one without address) and a sheet of fixed-text labels.
TEST_F(Impressos, LabelSheetsMatchTheirGoldenPages)
{
    gNomeCliente = q("Boa Vista Administradora");
    base->exec(q("INSERT INTO Aptos (codigo, nome, enderecopro, numeropro, complementopro, "
                 "cidadepro, ufpro, ceppro) VALUES "
                 "('010101', 'José D''Ávila', 'Rua Dom Pedro II', '120', 'Bloco B Apto 1201', "
                 "'São Paulo', 'SP', '01310-100'), "
                 "('010102', 'Maria Antônia', NULL, NULL, NULL, NULL, NULL, '_____-___')"));
    insereMaximo("Aptos", {{q("codigo"), q("888888")}});
    const struct
    {
        const char *golden;
        std::optional<report::Report> r;
    } sheets[] = {
        {"etiqnor.txt", listas::Etiquetas_Normal(*base, listas::Fonte::Proprietarios,
                                                 listas::OrdemEtiqueta::Codigo)},
        {"etiqpadr.txt",
         listas::Etiquetas_Padrao(
             {q("Condomínio Solar"), q("Rua das Flores, 10"), QString(), maximo(32, false)}, 1)},
    };
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.golden);
        ASSERT_TRUE(s.r);
        const auto doc = s.r->layout();
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pages.size(), 1);
        EXPECT_TRUE(doc->overflows.isEmpty());
        const QString path = qvtest::dataDir() + q("lists/") + q(s.golden);
        if (qEnvironmentVariableIsSet("QV_WRITE_GOLDEN")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(dump(doc->pages[0]).toUtf8());
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(dump(doc->pages[0]), QString::fromUtf8(f.readAll()));
    }
}
