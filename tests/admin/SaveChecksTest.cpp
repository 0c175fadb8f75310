// The field checks of the condominium and user registers hold when the record
// is saved by its shortcut with the refused value still in its field.

#include "RegisterWindows.h"
#include "admin/frmUsuarios.h"
#include "admin/frmUsucli.h"
#include "platform/ui/MaskedEdit.h"

namespace {

// Logs in as the administrator so both registers load rows. Condominium 5 and user 3 are set up as
// the rows each case loads and then reads back.
struct SaveChecks : RegisterWindowTest
{
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gAdministrador = true;
        gUsuario = QStringLiteral("Administrador");
        // Gives condominium 5 known stored values for the three checked columns, so each case can
        // compare its column after the refused save; the CPF holds only the mask prompts.
        sys->exec(QStringLiteral("UPDATE Clientes SET uf = 'SP', cep = '13010-100', "
                                 "cpf = '___.___.___-__' WHERE codigo = 5"));
        addUser(3, QStringLiteral("CARLA"));
    }
};

} // namespace

TEST_F(SaveChecks, ARefusedValueIsNeverSavedByTheShortcut)
{
    const QString uf =
        QStringLiteral("Sigla do estado inválida, digite corretamente ou deixe o campo vazio");
    // Each case names the window, the field's object name and the text typed. It also gives the
    // exact boxes expected, the column that must still hold its stored value, and the field text
    // left behind (masked text for masked edits).
    const struct
    {
        bool usuario; // the user register, else the condominium register
        const char *field;
        const char *bad;
        QStringList messages;
        const char *column;
        QVariant stored;
        const char *leftInField;
    } cases[] = {
        {false, "mskCep", "1234", {}, "cep", QStringLiteral("13010-100"), "1234_-___"},
        {false, "txtUf", "xx", {uf}, "uf", QStringLiteral("SP"), "xx"},
        {false,
         "mskCpf",
         "52998224724",
         {QStringLiteral("CPF Inválido !")},
         "cpf",
         QStringLiteral("___.___.___-__"),
         "529.982.247-24"},
        // No such condominium: the field is emptied, as on leaving it, and the
        // save stops there instead of storing none.
        {true, "mskCodcli", "999", {}, "empat", 7, "___"},
    };
    // Each case opens a fresh window, so no state carries over from the case before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        std::unique_ptr<Cadastro> w;
        if (c.usuario)
            w = std::make_unique<frmUsuarios>();
        else
            w = std::make_unique<frmUsucli>();
        ASSERT_TRUE(w->carrega());
        open(*w);
        ui::ScriptedResponder boxes;
        // The existing row is loaded first, so the save would be an update in Registro mode.
        typeAndLeave(w->campoChave(), c.usuario ? QStringLiteral("3") : QStringLiteral("5"));
        ASSERT_EQ(w->modo(), Cadastro::Registro);

        auto *field = w->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        field->setFocus();
        // A masked edit is reset to its prompts with the cursor at 0, so "1234" fills from the
        // first slot and leaves "1234_-___".
        if (auto *m = qobject_cast<ui::MaskedEdit *>(field)) {
            m->clearToPrompts();
            m->setCursorPosition(0);
        } else {
            field->clear();
        }
        QTest::keyClicks(field, QString::fromLatin1(c.bad));
        // Alt+G presses save while the field still has the focus, so the field's own leave check
        // has not run and the save must apply it.
        ASSERT_TRUE(qvtest::altClick(w.get(), Qt::Key_G, w->botao(Cadastro::Botao::GravaR)));
        // Queued calls are run so any deferred box or move of focus lands before the checks.
        qvtest::runQueued();

        // The CEP and condominium code cases expect no box at all, while the UF and CPF cases
        // expect exactly one.
        EXPECT_EQ(boxes.texts(), c.messages);
        EXPECT_EQ(w->modo(), Cadastro::Registro);
        EXPECT_TRUE(field->hasFocus());
        const auto *m = qobject_cast<ui::MaskedEdit *>(field);
        EXPECT_EQ(m ? m->maskedText() : field->text(), QString::fromUtf8(c.leftInField));
        const QString table = c.usuario ? QStringLiteral("Usuarios") : QStringLiteral("Clientes");
        EXPECT_EQ(sys->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE codigo = ?")
                                  .arg(QString::fromLatin1(c.column), table),
                              {c.usuario ? 3 : 5}),
                  c.stored);
        // The open record is cancelled before the window is destroyed at the end of the iteration.
        w->Cancelar();
    }
}
