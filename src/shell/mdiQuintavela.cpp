/*
 * Main window of the program: a multiple-document area whose menus and toolbar are built from the
 * static tables below, and whose windows are opened by name through a registry of factories filled
 * by registerWindow. startup resets the program state, checks the database files and runs the
 * session setup: login, then the active condominium and its database. Mudar_Usuario and
 * Ativar_Condominio close every session window before running that setup or the condominium choice
 * again. After each login, Habilita_Menus switches menus, entries and buttons on or off from
 * gAdministrador and from which windows are registered. g_ending, set by endProgram or an accepted
 * close, lets the final close go through without asking again.
 */
#include "shell/mdiQuintavela.h"

#include "platform/report/frmRelatorio.h"
#include "platform/ui/ChildShortcuts.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "shell/IconesBarra.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/Startup.h"
#include "shell/frmSenha.h"
#include "shell/frmSobre.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolBar>
#include <algorithm>
#include <memory>
#include <utility>

namespace {
// Set once the program is ending (endProgram or an accepted closeEvent) and cleared by startup;
// while it is set, closeEvent accepts at once, so the close that endProgram starts asks nothing.
bool g_ending = false;

QHash<QString, mdiQuintavela::WindowFactory> &registry()
{
    // A function-local static built on first use, so a registerWindow call made while other files'
    // statics are initialized still finds it. Keys are window names, and inserting a name again
    // replaces its factory.
    static QHash<QString, mdiQuintavela::WindowFactory> r;
    return r;
}

// A registered window that is a dialog, run modally under its name.
int runModal(std::unique_ptr<QDialog> dialog, const QString &name)
{
    // The busy cursor that showChild or showModal set while building the window is cleared before
    // the dialog waits for input; the dialog is deleted when the unique_ptr goes out of scope
    // after execModal returns.
    ui::setBusy(false);
    dialog->setObjectName(name);
    return ui::execModal(dialog.get());
}

// The frame width at which a child window's title bar shows its title whole,
// beside the icon and the buttons the style puts there ("Impressora Ativa"
// is wider than its window's few options).
int larguraDoTitulo(const QMdiSubWindow *sub)
{
    // The style is asked for the label rectangle of a title bar built like the child's own and
    // shown active, so the space its icon and buttons take can be read off.
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.text = sub->windowTitle();
    o.icon = sub->windowIcon();
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = int(sub->windowState());
    o.subControls = QStyle::SC_All;
    o.state |= QStyle::State_Active;
    // Laid out on a wide bar: what the title leaves to the rest is the same at any width.
    const int largo = 2000;
    o.rect = QRect(0, 0, largo, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub));
    const QRect rotulo =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, sub);
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true); // the active window's title may be drawn bold
    // Width is the bar width minus the label width (what the icon and buttons take), plus the bold
    // title's advance, plus an 8-pixel margin; e.g. a label of 1900 on the 2000 bar and a title of
    // 150 give 100 + 150 + 8 = 258.
    return largo - rotulo.width() + QFontMetrics(fonte).horizontalAdvance(o.text) + 8;
}

bool askExit()
{
    // No is the default answer, so Enter on the question keeps the program running; only Yes
    // returns true.
    return ui::msgBox(QStringLiteral("Você Quer Realmente Sair ?"), ui::Buttons::YesNo,
                      ui::Icon::Question, ui::Answer::No, QStringLiteral("Mensagem de Saída"))
           == ui::Answer::Yes;
}

// Who may choose an entry.
enum class Kind {
    Always,    // never switched by the login
    AdminOnly, // on for the built-in administrator only
    UserOnly,  // on for ordinary users only
    Never,     // off from the start, never switched on
};

// What an entry does when triggered: Window opens a child through showChild, Modal runs a dialog
// through showModal, NoAction does nothing, and the others call the main window's own handlers.
enum class Action { Window, Modal, NoAction, Sair, MudarUsuario, AtivarCondominio, Cascata, Sobre };
} // namespace

// One row of the menu table: the menu it goes in (a MenuDef name), its control name and caption,
// what it does, and for Window and Modal the registered window name. When right is set,
// Verifica_Direito checks it, with refusal as the message, before the window opens.
struct mdiQuintavela::Entry
{
    const char *menu;
    const char *name; // control name; empty for a separator
    const char *caption;
    Action action;
    const char *window; // class name of the window it opens
    Kind kind;
    const char *right; // column of Usuarios read before opening
    const char *refusal;
};

namespace {
// Refusal shared by every entry that checks the cfcon right, except Pesquisas Financeiras, which
// has its own text.
const char *const semPesquisa = "Usuário não autorizado a efetuar pesquisas !";

// The menus in their order, with the kind of user each whole menu is for.
struct MenuDef
{
    const char *name;
    const char *caption;
    Kind kind;
};
// Built in this order by buildMenus. Habilita_Menus disables a whole menu whose kind the user does
// not fit, so an administrator gets only Arquivos, Janelas, Config and Ajuda, whatever the entries
// inside say.
const MenuDef menus[] = {
    {"mnuArquivo", "&Arquivos", Kind::Always},  {"mnuMovimento", "&Movimento", Kind::UserOnly},
    {"mnuDiv", "&Diversos", Kind::UserOnly},    {"mnuRecibos", "&Recibos", Kind::UserOnly},
    {"mnuCartas", "&Cartas", Kind::UserOnly},   {"mnuRel", "&Relatórios", Kind::UserOnly},
    {"mnuTabelas", "&Tabelas", Kind::UserOnly}, {"mnuIntegra", "&Integrações", Kind::UserOnly},
    {"mnuEtiq", "&Etiquetas", Kind::UserOnly},  {"mnuJanelas", "&Janelas", Kind::Always},
    {"mnuConfig", "&Config", Kind::Always},     {"mnuAjuda", "A&juda", Kind::Always},
};
} // namespace

// Entries in menu order; each menu named here must appear in menus, since buildMenus looks the
// menu up by name. Entries with an empty name become separators and are skipped by Habilita_Menus.
// Kind::Never entries and entries whose window is not registered stay disabled.
static const mdiQuintavela::Entry entries[] = {
    {"mnuArquivo", "mnuApart", "A&partamentos", Action::Window, "frmAptos", Kind::UserOnly, nullptr,
     nullptr},
    {"mnuArquivo", "mnuAreas", "Á&reas Comuns", Action::NoAction, nullptr, Kind::Never, nullptr,
     nullptr},
    {"mnuArquivo", "mnuBlocos", "&Blocos", Action::Window, "frmBlocos", Kind::UserOnly, nullptr,
     nullptr},
    {"mnuArquivo", "mnuMao", "Mã&o de Obra", Action::Window, "frmMobra", Kind::UserOnly, nullptr,
     nullptr},
    {"mnuArquivo", "mnuMoradores", "&Moradores", Action::Window, "frmMoradores", Kind::UserOnly,
     nullptr, nullptr},
    {"mnuArquivo", "mnuPj", "&Pessoa Jurídica", Action::Window, "frmCpj", Kind::UserOnly, nullptr,
     nullptr},
    {"mnuArquivo", "mnuVeiculos", "&Veículos", Action::Window, "frmVeiculos", Kind::UserOnly,
     nullptr, nullptr},
    {"mnuArquivo", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuArquivo", "mnuSair", "&Sair", Action::Sair, nullptr, Kind::Always, nullptr, nullptr},

    {"mnuMovimento", "mnuDigitpo", "Digitação &Previsão Orçamentária", Action::Window, "frmMovpo",
     Kind::Always, nullptr, nullptr},
    {"mnuMovimento", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuMovimento", "mnuAtualizaS", "&Atualização de Saldos", Action::Window, "frmMov_Atualiza",
     Kind::Always, nullptr, nullptr},
    {"mnuMovimento", "mnuDigitmov", "&Digitação Movimento", Action::Window, "frmMov", Kind::Always,
     nullptr, nullptr},
    {"mnuMovimento", "mnuSaldini", "&Digitação de Saldos Iniciais", Action::Window, "frmMovSaldini",
     Kind::Always, nullptr, nullptr},
    {"mnuMovimento", "mnuBalanceteP", "&Balancete Plano de Contas", Action::Window, "frmMov_BalctP",
     Kind::Always, nullptr, nullptr},
    {"mnuMovimento", "mnuGerarC", "&Geração Novo Exercício", Action::NoAction, nullptr,
     Kind::Always, nullptr, nullptr},

    {"mnuDiv", "mnuInfracao", "&Auto de Infração", Action::NoAction, nullptr, Kind::Always, nullptr,
     nullptr},
    {"mnuDiv", "mnuPesqfin", "&Pesquisas Financeiras", Action::Window, "frmPesqfin", Kind::Always,
     "cfcon", "Usuário não autorizado a efetuar pesquisas financeiras !"},

    {"mnuRecibos", "mnuAjhon", "&Ajuste de Taxas", Action::Window, "frmAjTxVcto", Kind::Always,
     "cfadi", "Usuário não autorizado a ajustar taxas !"},
    {"mnuRecibos", "mnuBaixa", "&Baixa/Alteração", Action::Window, "frmRecBaixa", Kind::Always,
     "cfcon", semPesquisa},
    {"mnuRecibos", "mnuEmis", "&Emissão", Action::Modal, "frmParametro", Kind::Always, nullptr,
     nullptr},
    {"mnuRecibos", "mnuSpool", "&Spool (2º Via)", Action::Window, "frmSpool", Kind::Always, "cfcon",
     semPesquisa},

    {"mnuCartas", "mnuCCobranca", "Cobrança", Action::Window, "frmCarta_Cob", Kind::Always, nullptr,
     nullptr},
    {"mnuCartas", "mnuDiversos", "Diversos", Action::NoAction, nullptr, Kind::Always, nullptr,
     nullptr},

    {"mnuRel", "mnuConaRec", "&Condomínio a Receber", Action::Window, "frmRCondRec", Kind::Always,
     "cfcon", semPesquisa},
    {"mnuRel", "mnuConCob", "C&ondomínio por Cobradora", Action::Window, "frmRCondCobr",
     Kind::Always, "cfcon", semPesquisa},
    {"mnuRel", "mnuConBanco", "Co&ndomínio por Banco", Action::Window, "frmConBanco", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "mnuRAnul", "&Relação de Recibos", Action::Window, "frmRRecAnual", Kind::Always,
     "cfcon", semPesquisa},
    {"mnuRel", "mnuRelEnd", "Relação de &Endereços", Action::Window, "frmRelEnd", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuRel", "mnuBalancetes", "&Balancetes", Action::Window, "frmRBalancetes", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "mnuRazao", "R&azão", Action::Window, "frmRRazao", Kind::Always, nullptr, nullptr},
    {"mnuRel", "mnuPorc", "&Previsões Orçamentárias", Action::NoAction, nullptr, Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "mnuLancamentos", "Re&lação de Lançamentos", Action::Window, "frmRLanctos",
     Kind::Always, nullptr, nullptr},
    {"mnuRel", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuRel", "mnuRAptos", "R&elação de Apartamentos", Action::Window, "frmRAptos", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "mnuEleitor", "&Título de Eleitor", Action::Window, "frmTEleitor", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "mnuRTelef", "Listagem &Telefônica", Action::Window, "frmRTelefonica", Kind::Always,
     nullptr, nullptr},
    {"mnuRel", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuRel", "mnuRelArq", "&Relatórios de Arquivos", Action::Window, "frmRelatArq", Kind::Always,
     nullptr, nullptr},

    {"mnuTabelas", "mnuContas", "&Contas", Action::Window, "frmTContas", Kind::Always, nullptr,
     nullptr},
    {"mnuTabelas", "mnuEventos", "&Eventos", Action::Window, "frmTEventos", Kind::Always, "cfcon",
     semPesquisa},
    {"mnuTabelas", "mnuMarcas", "&Marcas/Modelos (Veículos)", Action::Window, "frmTpveiculos",
     Kind::Always, nullptr, nullptr},
    {"mnuTabelas", "mnuPlano", "&Plano de Contas", Action::Window, "frmTPlanoCtas", Kind::Always,
     nullptr, nullptr},
    {"mnuTabelas", "mnuTipAp", "&Tipos de Apartamentos", Action::Window, "frmTTipAp", Kind::Always,
     nullptr, nullptr},

    {"mnuIntegra", "mnuBcosDiversos", "Bancos &Diversos - Novo Modelo", Action::Window,
     "frmBcoDiversos", Kind::Always, nullptr, nullptr},
    {"mnuIntegra", "mnuBoleto", "Boletos", Action::Window, "frmBoleto", Kind::Always, nullptr,
     nullptr},
    {"mnuIntegra", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuIntegra", "mnuGtexto", "&Geração de Textos", Action::Window, "frmCriaTxt", Kind::Always,
     nullptr, nullptr},

    {"mnuEtiq", "mnuEtiqNormal", "&Normal", Action::Window, "frmNormal", Kind::Always, nullptr,
     nullptr},
    {"mnuEtiq", "mnuEtiqPadrao", "&Padrão", Action::Window, "frmPadrao", Kind::Always, nullptr,
     nullptr},

    {"mnuJanelas", "mnuCascata", "&Cascata", Action::Cascata, nullptr, Kind::Always, nullptr,
     nullptr},

    {"mnuConfig", "mnuCondominios", "&Condomínios", Action::Window, "frmUsucli", Kind::AdminOnly,
     nullptr, nullptr},
    {"mnuConfig", "mnuUsuarios", "&Usuários", Action::Window, "frmUsuarios", Kind::Always, nullptr,
     nullptr},
    {"mnuConfig", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuConfig", "mnuMusu", "&Mudar Usuário", Action::MudarUsuario, nullptr, Kind::Always, nullptr,
     nullptr},
    {"mnuConfig", "mnuAtemp", "&Ativar Condomínio", Action::AtivarCondominio, "frmAtempr",
     Kind::UserOnly, nullptr, nullptr},

    {"mnuAjuda", "mnuAjuste", "&Ajuste", Action::Window, "frmAjuste", Kind::AdminOnly, nullptr,
     nullptr},
    {"mnuAjuda", "mnuAjUtil", "Ajustes e &Utilitários", Action::Window, "frmAjUtilitarios",
     Kind::Never, nullptr, nullptr},
    {"mnuAjuda", "", "", Action::NoAction, nullptr, Kind::Always, nullptr, nullptr},
    {"mnuAjuda", "mnuSobre", "&Sobre", Action::Sobre, nullptr, Kind::Always, nullptr, nullptr},
};

namespace {
// Toolbar buttons 1..14: tooltip and the menu entry whose action each repeats
// (button 14 opens the printer-kind window, which no menu entry does).
struct ButtonDef
{
    const char *tooltip; // nullptr: separator
    const char *entry;
    IconeBarra icon;
};
// Index i is button i + 1 for button() and Habilita_Menus, so the leading separator is button 1,
// Mudar Usuário is button 12 and Mudar Impressora is button 14; separators stay in m_buttons to
// keep that numbering.
const ButtonDef buttons[] = {
    {nullptr, nullptr, {}},
    {"Apartamentos", "mnuApart", IconeBarra::Apartamentos},
    {"Blocos", "mnuBlocos", IconeBarra::Blocos},
    {"Moradores", "mnuMoradores", IconeBarra::Moradores},
    {"Veículos", "mnuVeiculos", IconeBarra::Veiculos},
    {"Mão de Obra", "mnuMao", IconeBarra::MaoDeObra},
    {"Pessoas Jurídicas", "mnuPj", IconeBarra::PessoasJuridicas},
    {nullptr, nullptr, {}},
    {"Emissão de Recibos", "mnuEmis", IconeBarra::Recibos},
    {"Digitação do Movimento", "mnuDigitmov", IconeBarra::Movimento},
    {nullptr, nullptr, {}},
    {"Mudar Usuário", "mnuMusu", IconeBarra::MudarUsuario},
    {"Ativar Condomínio", "mnuAtemp", IconeBarra::AtivarCondominio},
    {"Mudar Impressora", nullptr, IconeBarra::Impressora},
};
} // namespace

// Optional replacement for the login sequence; when it is set, the free Configura_Sessao below
// calls it instead of the member, for both startup and Mudar_Usuario.
std::function<bool(mdiQuintavela &)> mdiQuintavela::configuraSessao;

bool Configura_Sessao(mdiQuintavela &w)
{
    return mdiQuintavela::configuraSessao ? mdiQuintavela::configuraSessao(w)
                                          : w.Configura_Sessao();
}

void mdiQuintavela::registerWindow(const QString &name, WindowFactory factory)
{
    // Registering a name again replaces the earlier factory. Habilita_Menus reads the registry at
    // each login, so an entry is enabled only if its window was registered by then.
    registry().insert(name, std::move(factory));
}

bool mdiQuintavela::hasWindow(const QString &name)
{
    return registry().contains(name);
}

QStringList mdiQuintavela::registeredWindows()
{
    // Sorted because QHash keys come in no fixed order.
    QStringList names = registry().keys();
    names.sort();
    return names;
}

mdiQuintavela::mdiQuintavela(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiQuintavela"));
    // Every window of the program carries its icon, the report window too.
    QApplication::setWindowIcon(iconePrograma());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    // The active child's own Alt shortcuts come before the menu bar's.
    new ui::ChildShortcuts(m_mdi);
    buildMenus();
    buildToolbar();
    resize(1024, 700);
}

void mdiQuintavela::buildMenus()
{
    for (const MenuDef &m : menus) {
        // Captions are UTF-8 because they carry accented letters; control names are plain Latin-1.
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        m_menus.insert(menu->objectName(), menu);
    }
    for (const Entry &e : entries) {
        QMenu *menu = m_menus.value(QString::fromLatin1(e.menu));
        if (!*e.name) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        m_actions.insert(a->objectName(), a);
        // e refers to an element of the static entries table, so capturing it by reference stays
        // valid for the life of the program.
        connect(a, &QAction::triggered, this, [this, &e] { trigger(e); });
    }
    // "&Janelas" lists the open child windows below its own entries.
    QMenu *janelas = m_menus.value(QStringLiteral("mnuJanelas"));
    connect(janelas, &QMenu::aboutToShow, this, [this, janelas] {
        // The entries and the separator added on an earlier opening all carry the object name
        // mnuJanelaAberta; they are removed first so the list is rebuilt each time the menu opens.
        const auto old = janelas->findChildren<QAction *>(QStringLiteral("mnuJanelaAberta"));
        for (QAction *a : old) {
            janelas->removeAction(a);
            a->deleteLater();
        }
        const auto list = m_mdi->subWindowList();
        // The report windows beside the main window are reached from here as
        // well: one left behind the main window (a box or a question over
        // the main window came after it) is never lost.
        QList<QPointer<frmRelatorio>> relatorios;
        // Only visible report windows are listed. The QPointer lets a report closed after the menu
        // was built be skipped when its entry is chosen.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<frmRelatorio *>(t); r && r->isVisible())
                relatorios << r;
        // The separator is added only when at least one window will be listed.
        if (!list.isEmpty() || !relatorios.isEmpty()) {
            QAction *sep = janelas->addSeparator();
            sep->setObjectName(QStringLiteral("mnuJanelaAberta"));
        }
        // Numbers run across both lists: three children and one report give &1 to &3 for the
        // children and &4 for the report, and the & makes each digit the entry's accelerator.
        int n = 0;
        const auto entrada = [janelas, &n](const QString &titulo) {
            QAction *a = janelas->addAction(QStringLiteral("&%1 %2").arg(++n).arg(titulo));
            a->setObjectName(QStringLiteral("mnuJanelaAberta"));
            return a;
        };
        for (QMdiSubWindow *w : list) {
            QAction *a = entrada(w->windowTitle());
            a->setCheckable(true);
            // The active child is shown checked.
            a->setChecked(w == m_mdi->activeSubWindow());
            connect(a, &QAction::triggered, this, [w] { ui::bringForward(w); });
        }
        for (const QPointer<frmRelatorio> &r : std::as_const(relatorios))
            connect(entrada(r->windowTitle()), &QAction::triggered, this, [r] {
                if (r)
                    r->bringForward();
            });
    });
    // The two Kind::Never entries start disabled, and Habilita_Menus keeps them off at each login.
    for (const char *off : {"mnuAreas", "mnuAjUtil"})
        m_actions.value(QString::fromLatin1(off))->setEnabled(false);
}

void mdiQuintavela::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Principal"));
    m_toolbar->setObjectName(QStringLiteral("tobPrincipal"));
    m_toolbar->setMovable(false);
    for (const ButtonDef &b : buttons) {
        if (!b.tooltip) {
            // Separators go into m_buttons too, so button numbers count them.
            m_buttons << m_toolbar->addSeparator();
            continue;
        }
        QAction *a = m_toolbar->addAction(iconeBarra(b.icon), QString::fromUtf8(b.tooltip));
        a->setToolTip(QString::fromUtf8(b.tooltip));
        m_buttons << a;
        if (b.entry) {
            const QString entry = QString::fromLatin1(b.entry);
            // Each button triggers its menu action by name, so a click runs the same rights check
            // and opens the same window as the menu entry.
            connect(a, &QAction::triggered, this, [this, entry] {
                if (QAction *menuAction = m_actions.value(entry))
                    menuAction->trigger();
            });
        } else {
            // Button 14 has no menu entry: it opens frmAtImpr directly, and only when that window
            // is registered.
            connect(a, &QAction::triggered, this, [this] {
                if (hasWindow(QStringLiteral("frmAtImpr")))
                    showChild(QStringLiteral("frmAtImpr"));
            });
        }
    }
}

QAction *mdiQuintavela::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

QMenu *mdiQuintavela::menu(const QString &objectName) const
{
    return m_menus.value(objectName);
}

QAction *mdiQuintavela::button(int number) const
{
    // Numbers start at 1, and number 1 is the leading separator's action; 0, or a number past the
    // last button, gives nullptr.
    return number >= 1 && number <= m_buttons.size() ? m_buttons.at(number - 1) : nullptr;
}

void mdiQuintavela::Habilita_Menus()
{
    const bool admin = gAdministrador;
    const auto allowed = [admin](Kind k) {
        switch (k) {
        case Kind::Always: return true;
        case Kind::AdminOnly: return admin;
        case Kind::UserOnly: return !admin;
        case Kind::Never: return false;
        }
        // Reached only for a value outside the enum.
        return false;
    };
    // A disabled menu cannot be opened, so the entries' own states below matter only where their
    // menu is on.
    for (const MenuDef &m : menus)
        m_menus.value(QString::fromLatin1(m.name))->setEnabled(allowed(m.kind));
    for (const Entry &e : entries) {
        if (!*e.name)
            continue;
        bool on = allowed(e.kind);
        // A window that is not part of this build cannot be opened.
        if ((e.action == Action::Window || e.action == Action::Modal)
            && !hasWindow(QString::fromLatin1(e.window)))
            on = false;
        m_actions.value(QString::fromLatin1(e.name))->setEnabled(on);
    }
    // Buttons: the administrator gets only "Mudar Usuário"; a button whose
    // window is not part of this build stays off.
    for (int i = 0; i < int(std::size(buttons)); ++i) {
        const ButtonDef &b = buttons[i];
        if (!b.tooltip)
            continue;
        // Starts with the rule for button 14 (frmAtImpr registered); a button with an entry then
        // takes its rule from that entry's window instead.
        bool available = hasWindow(QStringLiteral("frmAtImpr"));
        if (b.entry) {
            const QString name = QString::fromLatin1(b.entry);
            available = true;
            // An entry with no window (Mudar Usuário), or the Ativar Condomínio entry, leaves the
            // button available; e.g. Apartamentos is available only when frmAptos is registered.
            for (const Entry &e : entries)
                if (name == QLatin1String(e.name) && e.window
                    && e.action != Action::AtivarCondominio)
                    available = hasWindow(QString::fromLatin1(e.window));
        }
        // i + 1 == 12 is Mudar Usuário; for an ordinary user, every available button is on.
        m_buttons.at(i)->setEnabled(available && (!admin || i + 1 == 12));
    }
}

bool mdiQuintavela::ending()
{
    return g_ending;
}

bool mdiQuintavela::startup(const QString &folder)
{
    g_ending = false;
    setWindowTitle(startupTitle(gNomeCliente));
    // With this set, closeEvent ends without the exit question.
    gSaidaDireta = true;
    gPath = Pasta_Programa(folder);
    // A failure is recorded in m_failedStart by checkDatabaseFiles, and startup gives up before
    // any login.
    if (!checkDatabaseFiles(gPath, Pasta_Dados(), &m_failedStart))
        return false;
    // gCancela is cleared before and after the session setup, so neither an earlier cancel nor one
    // raised during the setup is left set afterwards.
    gSenhaBanco.clear();
    gConexaoSistema = Conexao_Sistema();
    gCancela = false;
    const bool go = ::Configura_Sessao(*this);
    gCancela = false;
    ui::setBusy(false);
    return go;
}

bool mdiQuintavela::Configura_Sessao()
{
    {
        // The login box lives in its own scope, so it is destroyed before the menus are switched
        // and any window is opened.
        frmSenha login(this);
        if (ui::execModal(&login) != QDialog::Accepted)
            return false;
    }
    // The administrator works without an active condominium: gEmpat is 0, the name is empty and no
    // condominium database is opened.
    if (gAdministrador) {
        Habilita_Menus();
        gEmpat = 0;
        gNomeEmpat.clear();
        setWindowTitle(Titulo_Principal());
        return true;
    }
    Habilita_Menus();
    setWindowTitle(Titulo_Principal());
    // An ordinary user with no active condominium must choose one first; FimDoPrograma from that
    // window ends the setup with false.
    if (gEmpat == 0) {
        const int r = showModal(QStringLiteral("frmAtempr"));
        setWindowTitle(Titulo_Principal());
        if (r == FimDoPrograma)
            return false;
    }
    return ensureDatabase();
}

// The active condominium must end up with its database file; the system
// database is never taken for one.
bool mdiQuintavela::ensureDatabase()
{
    // Loops until a condominium with its database is connected or the user gives up. E.g. gEmpat 5
    // with no file offers to create it; a No or a failed creation moves on to asking for another
    // condominium, and gEmpat 0 goes straight there.
    for (;;) {
        if (gEmpat > 0) {
            const QString file = Arquivo_Condominio(gEmpat);
            // gTabelaPesquisa gets the condominium file even before the file is known to exist.
            gTabelaPesquisa = file;
            if (QFileInfo::exists(Pasta_Dados() + file)) {
                gConexao = Conexao_Condominio(gEmpat);
                return true;
            }
            // The busy cursor is cleared so the question can be answered.
            ui::setBusy(false);
            if (ui::msgBox(
                    QStringLiteral(
                        "Não Existe o Banco de Dados do Condomínio %1, Cria um Novo Vazio ? ")
                        .arg(gEmpat),
                    ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes,
                    QStringLiteral("Criar Arquivo..."))
                == ui::Answer::Yes) {
                QString erro;
                if (Cria_Banco_Condominio(gEmpat, &erro)) {
                    gConexao = Conexao_Condominio(gEmpat);
                    return true;
                }
                // The creation error is shown, and the loop goes on to the choice of another
                // condominium.
                ui::msgCritical(erro, QStringLiteral("Erro"));
            }
        }
        // Declining here ends the session setup with false, which ends the program.
        if (ui::msgBox(QStringLiteral(
                           "Deseja Escolher Outro Condomínio ? Se não o sistema será encerrado..."),
                       ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes,
                       QStringLiteral("Atenção..."))
            != ui::Answer::Yes)
            return false;
        const int r = showModal(QStringLiteral("frmAtempr"));
        setWindowTitle(Titulo_Principal());
        if (r == FimDoPrograma)
            return false;
    }
}

QWidget *mdiQuintavela::openChild(const QString &name) const
{
    // Finds an open child by the object name that showChild gave its widget.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name)
            return sub->widget();
    return nullptr;
}

QWidget *mdiQuintavela::showChild(const QString &name)
{
    if (QWidget *open = openChild(name)) {
        // A second request for a window already open restores and activates it instead of opening
        // another copy.
        for (QMdiSubWindow *sub : m_mdi->subWindowList())
            if (sub->widget() == open) {
                sub->showNormal();
                m_mdi->setActiveSubWindow(sub);
            }
        return open;
    }
    const auto factory = registry().value(name);
    // An unregistered name, or a factory that returns nullptr, opens nothing and returns nullptr.
    if (!factory)
        return nullptr;
    ui::setBusy(true);
    QWidget *w = factory();
    if (!w) {
        ui::setBusy(false);
        return nullptr;
    }
    // A factory that builds a dialog has it run modally and then deleted; showChild returns
    // nullptr since nothing stays open.
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        runModal(std::unique_ptr<QDialog>(dialog), name);
        return nullptr;
    }
    w->setObjectName(name);
    // Widget and frame are both deleted on close, which also drops the name from openChild's
    // search.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A window that asked for a size (a list to show whole) gets at least that
    // much room: the frame sizes itself to the layout's hint otherwise.
    const QSize asked = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ui::keepFocusOffFrame(sub);
    if (asked.isValid()) {
        // frame is the extra size the frame adds around the widget. E.g. asked 600x400 with a
        // frame adding 12x30 gives at least 612x430, cut down to the area's viewport when that is
        // not empty.
        const QSize frame = sub->sizeHint() - w->sizeHint();
        const QSize room = m_mdi->viewport()->size();
        sub->resize(
            sub->sizeHint()
                .expandedTo(asked + frame)
                .boundedTo(room.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : room));
    }
    // The frame's size after the resize above, or its hint when it was not resized.
    const QSize tamanho = sub->testAttribute(Qt::WA_Resized) ? sub->size() : sub->sizeHint();
    if (const int titulo = larguraDoTitulo(sub); tamanho.width() < titulo) {
        const int sala = m_mdi->viewport()->width();
        // Widened to show the full title but never wider than the viewport; a viewport of width 0
        // does not limit it.
        sub->resize(sala > 0 ? std::min(titulo, sala) : titulo, tamanho.height());
    }
    // Every child opens at the area's top-left corner.
    sub->move(0, 0);
    ui::growWithContent(sub, m_mdi->viewport());
    sub->show();
    ui::focusFirstField(w);
    // The busy cursor is cleared last, after the child is shown and focused.
    ui::setBusy(false);
    return w;
}

int mdiQuintavela::showModal(const QString &name)
{
    const auto factory = registry().value(name);
    if (!factory)
        return QDialog::Rejected;
    ui::setBusy(true);
    std::unique_ptr<QWidget> w(factory());
    // A widget that is not a dialog is deleted by the unique_ptr and reported as Rejected.
    if (!qobject_cast<QDialog *>(w.get())) {
        ui::setBusy(false);
        return QDialog::Rejected;
    }
    // Ownership passes from the widget pointer to a dialog pointer, so the window is deleted once.
    return runModal(std::unique_ptr<QDialog>(static_cast<QDialog *>(w.release())), name);
}

void mdiQuintavela::trigger(const Entry &e)
{
    switch (e.action) {
    case Action::NoAction: return;
    case Action::Sair: Sair(); return;
    case Action::MudarUsuario: Mudar_Usuario(); return;
    case Action::AtivarCondominio: Ativar_Condominio(); return;
    case Action::Cascata: m_mdi->cascadeSubWindows(); return;
    case Action::Sobre: frmSobre::mostra(this); return;
    case Action::Window:
    case Action::Modal: break;
    }
    // Rights are checked only for Window and Modal entries that name a column; a refusal leaves
    // nothing opened.
    if (e.right && !Verifica_Direito(QString::fromLatin1(e.right), QString::fromUtf8(e.refusal)))
        return;
    if (e.action == Action::Modal)
        showModal(QString::fromLatin1(e.window));
    else
        showChild(QString::fromLatin1(e.window));
}

void mdiQuintavela::Sair()
{
    if (!askExit())
        return;
    // Only a Yes to the exit question reaches endProgram.
    endProgram();
}

void mdiQuintavela::endProgram()
{
    // Set before the closes, so closeEvent accepts without asking and endRequested goes out from
    // here alone.
    g_ending = true;
    m_mdi->closeAllSubWindows();
    close();
    emit endRequested();
    // Skipped when no application object exists.
    if (qApp)
        QApplication::quit();
}

bool mdiQuintavela::closeSessionWindows()
{
    // A child that refuses to close stays in the list, and the whole change is called off.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty())
        return false;
    // Windows of their own beside the main window.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Report and about windows are closed too, but their close is not checked.
    for (QWidget *w : windows)
        if (qobject_cast<frmRelatorio *>(w) || qobject_cast<frmSobre *>(w))
            w->close();
    return true;
}

void mdiQuintavela::Mudar_Usuario()
{
    // No window stays open under the previous user's rights and condominium.
    if (!closeSessionWindows())
        return;
    ui::setBusy(true);
    // If the setup fails (login cancelled, or no condominium), the program ends, since the
    // previous session's windows are already gone.
    const bool ok = ::Configura_Sessao(*this);
    ui::setBusy(false);
    if (!ok)
        endProgram();
}

void mdiQuintavela::Ativar_Condominio()
{
    // No window stays open on the previous condominium's database.
    if (!closeSessionWindows())
        return;
    // frmAtempr returning FimDoPrograma ends the program; any other result keeps it running, with
    // the title updated for the condominium now active.
    const int r = showModal(QStringLiteral("frmAtempr"));
    setWindowTitle(Titulo_Principal());
    if (r == FimDoPrograma)
        endProgram();
}

void mdiQuintavela::closeEvent(QCloseEvent *event)
{
    if (g_ending) {
        event->accept();
        return;
    }
    // Each child applies its own closing rule first; one that refuses keeps
    // the program running.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // With gSaidaDireta set, the question is skipped; a No keeps the program running, though its
    // children are already closed.
    if (!gSaidaDireta && !askExit()) {
        event->ignore();
        return;
    }
    // Marks the end so a later close or endProgram goes straight through, then emits endRequested.
    g_ending = true;
    event->accept();
    emit endRequested();
}
