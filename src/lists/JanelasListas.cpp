/*
 * Registers a factory for each list, label, letter and listing window with the main window's
 * registry, by name. Four factories only build their window. The other four also call carrega() on
 * the new window: when it fails, the window is deleted here and null is returned in its place.
 */
#include "lists/JanelasListas.h"

#include "lists/frmCartas.h"
#include "lists/frmEtiquetas.h"
#include "lists/frmRelacoes.h"
#include "lists/frmRelatArq.h"
#include "shell/mdiQuintavela.h"

void registraJanelasListas()
{
    // The cast gives this lambda the same QWidget * return type that the factories below declare.
    mdiQuintavela::registerWindow(QStringLiteral("frmRAptos"),
                                  [] { return static_cast<QWidget *>(new frmRAptos); });
    mdiQuintavela::registerWindow(QStringLiteral("frmRelEnd"),
                                  [] { return static_cast<QWidget *>(new frmRelEnd); });
    mdiQuintavela::registerWindow(QStringLiteral("frmRTelefonica"),
                                  [] { return static_cast<QWidget *>(new frmRTelefonica); });
    mdiQuintavela::registerWindow(QStringLiteral("frmNormal"),
                                  [] { return static_cast<QWidget *>(new frmNormal); });
    mdiQuintavela::registerWindow(QStringLiteral("frmPadrao"), []() -> QWidget * {
        // Until it is returned, the window belongs to this factory, so a failed load must delete
        // it here.
        auto *w = new frmPadrao;
        if (!w->carrega()) {
            delete w;
            return nullptr;
        }
        return w;
    });
    mdiQuintavela::registerWindow(QStringLiteral("frmRelatArq"), []() -> QWidget * {
        auto *w = new frmRelatArq;
        if (!w->carrega()) {
            delete w;
            return nullptr;
        }
        return w;
    });
    mdiQuintavela::registerWindow(QStringLiteral("frmCarta_Cob"), []() -> QWidget * {
        auto *w = new frmCarta_Cob;
        if (!w->carrega()) {
            delete w;
            return nullptr;
        }
        return w;
    });
    mdiQuintavela::registerWindow(QStringLiteral("frmTEleitor"), []() -> QWidget * {
        auto *w = new frmTEleitor;
        if (!w->carrega()) {
            delete w;
            return nullptr;
        }
        return w;
    });
}
