#pragma once

#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <utility>

// What the search-and-choose dialogs share: the dialog closed without a choice
// (Esc, the close button, "Cancelar") sets gCancela; a choice puts its key in
// gChave.
class DialogoEscolha : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    void done(int result) override;
    bool escolhido() const { return m_escolhido; }

protected:
    // The dialog built with `args`, loaded and shown modally; a load that
    // fails shows nothing (it told the operator and set gCancela).
    template <class Janela, class... Args> static void mostraJanela(Args &&...args)
    {
        Janela janela(std::forward<Args>(args)...);
        if (!janela.carrega())
            return;
        ui::execModal(&janela);
        if (!janela.escolhido())
            marcaCancelada();
    }
    // The key chosen: into gChave, and the dialog closes accepted.
    void aceitaChave(const QVariant &chave);

    bool m_escolhido = false;

private:
    static void marcaCancelada();
};
