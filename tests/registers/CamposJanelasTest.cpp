// The registers of companies, staff and vehicles field by field: the caption
// each field lights, the field a refusal names, and where the focus is after
// each question, with the real box shown and answered by a key.

#include "CadastrosFixture.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "registers/frmCpj.h"
#include "registers/frmMobra.h"
#include "registers/frmTpveiculos.h"
#include "registers/frmVeiculos.h"
#include "support/CaixaReal.h"
#include "support/CamposD.h"

#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

using qvtest::q;
using ui::Answer;
namespace campos = qvtest::camposD;

namespace {

// A register as the tests drive it: the window, the key that opens a new
// record, and the field the focus goes to in it.
struct Registro
{
    const char *nome;
    std::function<Cadastro *()> cria;
    const char *chaveNova;    // typed in the key field, not stored yet
    const char *chaveGravada; // a stored record's key
    const char *primeiro;     // the field a new or found record starts in
    // Caption lit by each field (data fields of a new record); "" for none.
    QList<std::pair<const char *, const char *>> legendas;
};

template <class Janela> std::function<Cadastro *()> fabrica()
{
    return [] { return new Janela; };
}

const QList<Registro> &registros()
{
    static const QList<Registro> r = {
        {"frmCpj",
         fabrica<frmCpj>(),
         "5",
         "9",
         "txtnome",
         {{"txtnome", "Empresa:"},   {"txtEndereco", "Rua/Praça/Avenida/nº"},
          {"txtNumero", "Nr.:"},     {"txtComplemento", "Complemento:"},
          {"txtBairro", "Bairro:"},  {"txtCidade", "Cidade:"},
          {"txtUf", "UF:"},          {"mskCep", "Cep:"},
          {"optTipo3", ""},          {"mskcgc", "CNPJ:"},
          {"mskCpf", "CPF:"},        {"txtinscest", "Inscrição Estadual:"},
          {"txtDdd", "DDD"},         {"txtFone0", ""},
          {"txtFax", "Fax:"},        {"txtemail", "E-mail"},
          {"txthomepage", "Home"},   {"txtcontato0", "Nome:"},
          {"tdbNascto0", "Nascto:"}, {"txtsetor0", "Setor:"},
          {"txtcontato1", "Nome:"},  {"tdbNascto1", "Nascto:"},
          {"txtsetor1", "Setor:"},   {"txtcontato2", "Nome:"},
          {"tdbNascto2", "Nascto:"}, {"txtsetor2", "Setor:"},
          {"txtobservacao", ""}}},
        {"frmMobra",
         fabrica<frmMobra>(),
         "5",
         "9",
         "txtnome",
         {{"txtnome", "Nome"},
          {"txtEndereco", "Rua"},
          {"txtNumero", "Nr."},
          {"txtComplemento", "Complemento"},
          {"txtBairro", "Bairro"},
          {"txtCidade", "Cidade"},
          {"txtUf", "UF"},
          {"mskCep", "Cep"},
          {"cmbTipo", "Tipo"},
          {"tdbNascto", "Nascimento"},
          {"txtCpro", "Nº Cart.Prof."},
          {"txtSerie", "Série"},
          {"txtUfpro", "Uf"},
          {"mskCpf", "CPF"},
          {"mskRg", "RG"},
          {"txtQ1", "Qualificação 1"},
          {"txtQ2", "Qualificação 2"},
          {"txtQ3", "Qualificação 3"}}},
        {"frmVeiculos",
         fabrica<frmVeiculos>(),
         "XYZ9876",
         "AAA1111",
         "txtApto",
         {{"txtApto", "Apto"},
          {"txtnome", "Proprietário do Veículo"},
          {"txtCor", "Cor:"},
          {"txtAno", "Ano:"},
          {"cmbMarca", "Marca:"},
          {"cmbModelo", "Modelo:"},
          {"txtObs", "Observações"}}},
        {"frmTpveiculos",
         fabrica<frmTpveiculos>(),
         "03",
         "0101",
         "txtDescri",
         {{"txtDescri", "Descrição"}}},
    };
    return r;
}

class CamposRegistros : public qvtest::CadastrosTest, public ::testing::WithParamInterface<Registro>
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        // Every list holds a row already: some faults show only then.
        base->exec(q("INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES "
                     "('01', 1, 'Fiat'), ('0101', 0, 'Palio')"));
        base->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana')"));
        base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, modelo) "
                     "VALUES ('AAA-1111', '010101', 'Ana', '2010', 'Azul', 'Fiat', 'Palio')"));
        base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (9, 'Imobiliária Sol', "
                     "'2')"));
        base->exec(q("INSERT INTO Mobra (codigo, nome, tipo, CodEmAp) VALUES (9, 'Rui', '1', 0)"));
        janela.reset(GetParam().cria());
        ASSERT_TRUE(janela->carrega());
        open(*janela);
    }
    void TearDown() override
    {
        if (janela && janela->modo() != Cadastro::Ocioso)
            janela->Cancelar();
        janela.reset();
        CadastrosTest::TearDown();
    }
    QWidget *campo(const char *nome) const
    {
        auto *w = janela->findChild<QWidget *>(q(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QString focado() const
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    // The new code typed and left, the real box answered with a key.
    void digitaChaveNova(Answer resposta)
    {
        qvtest::CaixasReais caixas({resposta});
        campos::digitaESai(janela->campoChave(), q(GetParam().chaveNova));
        EXPECT_EQ(caixas.textos(), QStringList{msgCadastro::NaoCadastrado});
        EXPECT_EQ(caixas.inesperadas(), 0);
    }

    std::unique_ptr<Cadastro> janela;
};

class Campos : public qvtest::CadastrosTest
{
};

} // namespace

TEST_P(CamposRegistros, EachFieldLightsItsOwnCaption)
{
    ui::ScriptedResponder caixas({Answer::Yes});
    typeAndLeave(janela->campoChave(), q(GetParam().chaveNova));
    ASSERT_EQ(janela->modo(), Cadastro::Novo);
    for (const auto &[nome, legenda] : GetParam().legendas) {
        QWidget *w = campo(nome);
        if (!w)
            continue;
        campos::foca(w);
        ASSERT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget())) << nome;
        EXPECT_EQ(campos::legendaAcesa(janela->kit()), q(legenda)) << nome;
    }
}

TEST_P(CamposRegistros, NewCodeAnsweredYesStartsInTheFirstFieldAndNoKeepsTheKey)
{
    digitaChaveNova(Answer::Yes);
    EXPECT_EQ(janela->modo(), Cadastro::Novo);
    EXPECT_EQ(focado(), q(GetParam().primeiro));
    EXPECT_FALSE(janela->campoChave()->isEnabled());

    janela->Cancelar();
    digitaChaveNova(Answer::No);
    EXPECT_EQ(janela->modo(), Cadastro::Ocioso);
    EXPECT_EQ(focado(), janela->campoChave()->objectName());
    EXPECT_TRUE(janela->campoChave()->text().remove(u'_').remove(u'-').isEmpty());
    // Nothing is being edited: Esc closes the window.
    QTest::keyClick(janela->campoChave(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(janela->isVisible());
}

// "Deseja Realmente Excluir Este Registro ?": No leaves the record shown as
// it was; Yes deletes it and leaves the window idle, the focus in the key.
TEST_P(CamposRegistros, DeletionAnsweredNoKeepsTheRecordAndYesGoesBackToTheKey)
{
    {
        ui::ScriptedResponder caixas;
        typeAndLeave(janela->campoChave(), q(GetParam().chaveGravada));
    }
    ASSERT_EQ(janela->modo(), Cadastro::Registro);
    QPushButton *apagar = janela->botao(Cadastro::Botao::Apagar);
    for (Answer resposta : {Answer::No, Answer::Yes}) {
        qvtest::CaixasReais caixas({resposta});
        campos::foca(apagar);
        QTest::keyClick(apagar, Qt::Key_Space);
        campos::reativa(janela.get());
        EXPECT_EQ(caixas.textos(), QStringList{msgCadastro::Excluir});
        if (resposta == Answer::No) {
            EXPECT_EQ(janela->modo(), Cadastro::Registro);
            EXPECT_EQ(focado(), apagar->objectName());
        } else {
            EXPECT_EQ(janela->modo(), Cadastro::Ocioso);
            EXPECT_EQ(focado(), janela->campoChave()->objectName());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registros, CamposRegistros, ::testing::ValuesIn(registros()),
                         [](const auto &info) { return std::string(info.param.nome); });

// A birth date that is no date is refused by the caption of its own field,
// which keeps the focus and the text.
TEST_F(Campos, BirthDatesAreRefusedByTheirOwnCaption)
{
    const struct
    {
        std::function<Cadastro *()> cria;
        const char *campo;
        const char *legenda;
    } casos[] = {{fabrica<frmCpj>(), "tdbNascto0", "Nascto"},
                 {fabrica<frmCpj>(), "tdbNascto2", "Nascto"},
                 {fabrica<frmMobra>(), "tdbNascto", "Nascimento"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.campo);
        std::unique_ptr<Cadastro> w(c.cria());
        ASSERT_TRUE(w->carrega());
        open(*w);
        {
            ui::ScriptedResponder respostas({Answer::Yes});
            typeAndLeave(w->campoChave(), q("5"));
        }
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        auto *data = w->findChild<ui::DateEdit *>(q(c.campo));
        ASSERT_NE(data, nullptr);
        qvtest::CaixasReais caixas({Answer::Ok});
        campos::digitaESai(data, q("31022001"));
        ASSERT_EQ(caixas.textos().size(), 1);
        EXPECT_TRUE(caixas.textos()[0].startsWith(
            q("O campo \"%1\" não aceita 31/02/2001: informe uma data válida").arg(q(c.legenda))))
            << caixas.textos()[0].toStdString();
        EXPECT_TRUE(data->hasFocus());
        EXPECT_EQ(data->maskedText(), q("31/02/2001"));
        data->setDate(QDate());
        w->Cancelar();
    }
}

// The type options are one Tab stop, the option that is on: after a record of
// another type is shown, Tab from the postal code reaches that type, and
// Space there changes nothing.
TEST_F(Campos, CompanyTypeIsReachedByTabOnTheOptionThatIsOn)
{
    base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (9, 'Terceira', '2')"));
    frmCpj w;
    ASSERT_TRUE(w.carrega());
    open(w);
    {
        ui::ScriptedResponder respostas({Answer::Yes});
        typeAndLeave(w.txtCodigo, q("5"));
    }
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    // The operator goes through the type options on a new company.
    campos::foca(w.mskCep);
    QTest::keyClick(w.mskCep, Qt::Key_Tab);
    EXPECT_TRUE(w.optTipo[0]->hasFocus());
    w.Cancelar();

    typeAndLeave(w.txtCodigo, q("9"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    ASSERT_TRUE(w.optTipo[2]->isChecked());
    campos::foca(w.mskCep);
    QTest::keyClick(w.mskCep, Qt::Key_Tab);
    EXPECT_TRUE(w.optTipo[2]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w.tipo(), q("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(w.mskcgc->hasFocus());
    QTest::keyClick(w.mskcgc, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w.optTipo[2]->hasFocus());
    w.Cancelar();
}
