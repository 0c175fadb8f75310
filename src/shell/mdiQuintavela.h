#pragma once

#include <QMainWindow>
#include <functional>

class QMdiArea;
class QMenu;
class QAction;

// The main window: holds the child windows, the menus and the toolbar.
class mdiQuintavela : public QMainWindow
{
    Q_OBJECT
public:
    explicit mdiQuintavela(QWidget *parent = nullptr);

    // Runs the whole start-up against the given program folder. Returns false
    // when the program must end without showing the window.
    bool startup(const QString &folder);

    QMdiArea *mdiArea() const { return m_mdi; }
    QMenu *menuArquivos() const { return m_menuArquivos; }
    QAction *actionSair() const { return m_sair; }

    // "&Sair": asks, and on Yes ends at once without the children's checks.
    void Sair();

    // True once the program is ending: child windows close without asking.
    static bool ending();

    // Filled by the set-up after login (login, menus, toolbar, title, the
    // active condominium's database). Returns false when the program must end.
    static std::function<bool(mdiQuintavela &)> configuraSessao;

signals:
    void endRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *m_mdi = nullptr;
    QMenu *m_menuArquivos = nullptr;
    QAction *m_sair = nullptr;
};

bool Configura_Sessao(mdiQuintavela &w);
