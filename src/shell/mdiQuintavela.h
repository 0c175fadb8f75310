#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>

class QMdiArea;
class QMenu;
class QAction;
class QToolBar;

// The main window: holds the child windows, the menus and the toolbar.
class mdiQuintavela : public QMainWindow
{
    Q_OBJECT
public:
    using WindowFactory = std::function<QWidget *()>;
    struct Entry;

    explicit mdiQuintavela(QWidget *parent = nullptr);

    // Windows of the other areas register here (by their class name) before
    // the main window is built; an entry whose window is not registered stays
    // disabled.
    static void registerWindow(const QString &name, WindowFactory factory);
    static bool hasWindow(const QString &name);
    // The names of the registered windows, sorted.
    static QStringList registeredWindows();

    // Runs the whole start-up against the given program folder. Returns false
    // when the program must end without showing the window; failedStart()
    // then says whether the start failed (an "Erro Fatal" box) rather than
    // ended on the operator's own answer.
    bool startup(const QString &folder);
    bool failedStart() const { return m_failedStart; }

    QMdiArea *mdiArea() const { return m_mdi; }
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *action(const QString &objectName) const;
    QMenu *menu(const QString &objectName) const;
    // Toolbar button 1..14 (separators included, as numbered).
    QAction *button(int number) const;

    // Opens a window as its menu entry does: single instance, hourglass. A
    // registered dialog runs modally instead (showModal), and null comes back.
    QWidget *showChild(const QString &name);
    int showModal(const QString &name);
    QWidget *openChild(const QString &name) const;

    // "&Sair": asks, and on Yes ends at once without the children's checks.
    void Sair();
    // "&Mudar Usuário": closes the children (each may refuse), then logs in again.
    void Mudar_Usuario();
    // "&Ativar Condomínio": closes the children (each may refuse), then the
    // choice window, then the title again.
    void Ativar_Condominio();

    // The set-up after a login. Returns false when the program must end.
    bool Configura_Sessao();
    // Switches menus and toolbar for the kind of user now logged in.
    void Habilita_Menus();

    // True once the program is ending: child windows close without asking.
    static bool ending();

    // Replaces the set-up after login (start-up tests).
    static std::function<bool(mdiQuintavela &)> configuraSessao;

signals:
    void endRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void trigger(const Entry &e);
    void endProgram();
    bool ensureDatabase();
    // Before the user or the active condominium changes: closes the child
    // windows under their own closing rule (false when one refuses, which
    // cancels the change), then the report previews and the about box, so
    // nothing of the previous session stays on screen.
    bool closeSessionWindows();

    QMdiArea *m_mdi = nullptr;
    bool m_failedStart = false;
    QToolBar *m_toolbar = nullptr;
    QList<QAction *> m_buttons;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
};

bool Configura_Sessao(mdiQuintavela &w);
