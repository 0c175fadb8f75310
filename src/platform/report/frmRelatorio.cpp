#include "platform/report/frmRelatorio.h"

#include "platform/report/Painter.h"
#include "platform/report/PdfFile.h"
#include "platform/ui/Bounded.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

namespace {
QPointer<frmRelatorio> g_shared;

// What stands under a chosen name is looked at before the toolkit's dialogs
// go on with it: the printer dialog opens the name to try it (a pipe there
// holds it for good, a device is written), and both would ask to replace
// what is no file. Only a new name or a plain file this user may write is
// taken; anything else is refused with the same words as the writing.
bool refusesName(const QString &path)
{
    const QString refused = db::refusedFileName(path);
    if (refused.isEmpty())
        return false;
    report::showError(refused);
    return true;
}

class PrintDialog : public QPrintDialog
{
public:
    using QPrintDialog::QPrintDialog;
    void accept() override
    {
        // The toolkit's dialog enables its file entry only for a print into a file.
        const auto *file = findChild<QLineEdit *>(QStringLiteral("filename"));
        if (file && file->isEnabled() && refusesName(file->text()))
            return;
        QPrintDialog::accept();
    }
};

class PdfDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        // A folder's name opens the folder, as the toolkit's dialog does.
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && refusesName(files.first()))
            return;
        QFileDialog::accept();
    }
};

// The printer dialog grows only in height when its options open: wide enough
// from the start, its Portuguese captions ("Páginas", "Todas") show whole.
void widen(QPrintDialog &dlg)
{
    dlg.setMinimumWidth(
        std::max(dlg.sizeHint().width(), dlg.fontMetrics().averageCharWidth() * 72));
    ui::fitPrintOptions(dlg);
}

// The moves of the progress bar over a whole print or PDF, at most.
constexpr int PassosDoProgresso = 200;

QString paginas(int n)
{
    return n == 1 ? QStringLiteral("1 página") : QStringLiteral("%1 páginas").arg(n);
}

QString arquivo(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
} // namespace

frmRelatorio *frmRelatorio::instance()
{
    if (!g_shared)
        g_shared = new frmRelatorio();
    return g_shared;
}

frmRelatorio *frmRelatorio::current()
{
    return g_shared;
}

frmRelatorio *frmRelatorio::novaJanela()
{
    auto *w = new frmRelatorio();
    w->showMaximized();
    return w;
}

frmRelatorio::frmRelatorio(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QString());

    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setFullPage(true);
    m_preview = new report::PageView(this);
    m_preview->setObjectName(QStringLiteral("preview"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barra"));
    // The caption carries its access key ("&Imprimir"): the button shows it
    // underlined and Alt+letter presses it. Captions are short, so that every
    // button fits a window 1024 pixels wide; the tooltip names the command
    // in full.
    auto add = [&](const char *name, const QString &caption, auto slot,
                   const QString &fullName = {}) {
        QAction *a = bar->addAction(fullName.isEmpty() ? QString(caption).remove(u'&') : fullName);
        a->setIconText(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The keys work anywhere in the window; the tooltips name them.
    auto hint = [](QAction *a, const QKeySequence &k) {
        a->setToolTip(
            QStringLiteral("%1 (%2)").arg(a->text(), k.toString(QKeySequence::NativeText)));
    };
    auto key = [&hint](QAction *a, const QKeySequence &k) {
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        hint(a, k);
    };
    m_saidas << add("cmdImprimir", QStringLiteral("&Imprimir"), [this] { imprimir(); });
    key(m_saidas.last(), QKeySequence(Qt::CTRL | Qt::Key_P));
    m_saidas << add(
        "cmdConfigurar", QStringLiteral("&Configurar"), [this] { configurarImpressora(); },
        QStringLiteral("Configurar Impressora"));
    m_saidas << add("cmdAtualizar", QStringLiteral("A&tualizar"), [this] { atualizar(); });
    m_saidas << add("cmdPdf", QStringLiteral("Salvar como &PDF"), [this] { salvarPdf(); });
    key(m_saidas.last(), QKeySequence(Qt::CTRL | Qt::Key_S));
    bar->addSeparator();
    add(
        "cmdZoomMais", QStringLiteral("A&mpliar"), [this] { m_preview->zoomIn(); },
        QStringLiteral("Aumentar o zoom"));
    add(
        "cmdZoomMenos", QStringLiteral("Re&duzir"), [this] { m_preview->zoomOut(); },
        QStringLiteral("Diminuir o zoom"));
    add(
        "cmdLargura", QStringLiteral("&Largura"), [this] { m_preview->fitToWidth(); },
        QStringLiteral("Ajustar à largura da janela"));
    add(
        "cmdPaginaInteira", QStringLiteral("I&nteira"), [this] { m_preview->fitInView(); },
        QStringLiteral("Página inteira na janela"));
    bar->addSeparator();
    // The buttons turn the page, shown as arrows as in any document viewer
    // (their tooltips name them and their keys); the keys scroll a page
    // taller than the window before they turn it.
    const auto arrow = [this](QAction *a, QStyle::StandardPixmap icon) {
        a->setIcon(style()->standardIcon(icon));
        return a;
    };
    hint(arrow(add(
                   "cmdPrimeira", QStringLiteral("Primeira"), [this] { irParaPagina(1); },
                   QStringLiteral("Primeira página")),
               QStyle::SP_MediaSkipBackward),
         QKeySequence(Qt::Key_Home));
    hint(arrow(add(
                   "cmdAnterior", QStringLiteral("Anterior"),
                   [this] { irParaPagina(currentPage() - 1); }, QStringLiteral("Página anterior")),
               QStyle::SP_ArrowLeft),
         QKeySequence(Qt::Key_PageUp));
    m_pagina = new QSpinBox(this);
    m_pagina->setObjectName(QStringLiteral("spnPagina"));
    m_pagina->setRange(1, 1);
    bar->addWidget(m_pagina);
    m_total = new QLabel(QStringLiteral(" de 1 "), this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    bar->addWidget(m_total);
    hint(arrow(add(
                   "cmdProxima", QStringLiteral("Próxima"),
                   [this] { irParaPagina(currentPage() + 1); }, QStringLiteral("Próxima página")),
               QStyle::SP_ArrowRight),
         QKeySequence(Qt::Key_PageDown));
    hint(arrow(add(
                   "cmdUltima", QStringLiteral("Última"),
                   [this] { irParaPagina(m_preview->pageCount()); },
                   QStringLiteral("Última página")),
               QStyle::SP_MediaSkipForward),
         QKeySequence(Qt::Key_End));
    for (const Qt::Key k : {Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End}) {
        auto *s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, k] { m_preview->navigate(k); });
    }
    // Under the page while the rest of the pages are laid out, while a
    // print or a PDF waits for them or is drawn, and once a layout was
    // interrupted.
    m_paginacao = new QWidget(this);
    m_paginacao->setObjectName(QStringLiteral("faixaProgresso"));
    m_progresso = new QProgressBar(m_paginacao);
    m_progresso->setObjectName(QStringLiteral("barProgresso"));
    m_estado = new QLabel(m_paginacao);
    m_estado->setObjectName(QStringLiteral("lblEstado"));
    // A long file name wraps rather than widening the window.
    m_estado->setWordWrap(true);
    m_interromper = new QPushButton(QStringLiteral("Interr&omper"), m_paginacao);
    m_interromper->setObjectName(QStringLiteral("cmdInterromper"));
    connect(m_interromper, &QPushButton::clicked, this, [this] { interromper(); });
    auto *linha = new QHBoxLayout(m_paginacao);
    linha->setContentsMargins(6, 3, 6, 3);
    linha->addWidget(m_progresso, 1);
    linha->addWidget(m_estado, 1);
    linha->addWidget(m_interromper);
    m_paginacao->hide();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_tarefa != Tarefa::Nenhuma)
            interromper();
        if (m_pages)
            m_pages->cancel();
    });
    m_acompanha = new QTimer(this);
    m_acompanha->setInterval(100);
    connect(m_acompanha, &QTimer::timeout, this, [this] { acompanhar(); });
    bar->addSeparator();
    key(add("cmdFechar", QStringLiteral("&Fechar"), [this] { close(); }),
        QKeySequence(Qt::Key_Escape));

    connect(m_pagina, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != m_preview->currentPage())
            m_preview->setCurrentPage(p);
    });
    connect(m_preview, &report::PageView::pageChanged, this, [this](int p) { mostrarPagina(p); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_paginacao);
}

// The layout's thread reads nothing of the window: stopping it is enough.
frmRelatorio::~frmRelatorio()
{
    m_preview->setPages(nullptr);
    m_pages.reset();
}

// A closed window lays out nothing more, even when its deletion comes only
// after the program's end. Closed during a print or a PDF, it stops them
// first and closes once they have ended.
void frmRelatorio::closeEvent(QCloseEvent *event)
{
    if (m_tarefa != Tarefa::Nenhuma) {
        m_fecharDepois = true;
        interromper();
        event->ignore();
        return;
    }
    if (m_pages)
        m_pages->cancel();
    QWidget::closeEvent(event);
}

int frmRelatorio::currentPage() const
{
    return m_preview->currentPage();
}

bool frmRelatorio::paginando() const
{
    return m_pages && m_pages->state() == report::Pagination::State::Running;
}

report::Document frmRelatorio::document() const
{
    return pages().document();
}

const report::PageStore &frmRelatorio::pages() const
{
    static const report::PageStore none;
    return m_pages ? m_pages->store() : none;
}

void frmRelatorio::showReport(const report::Report &r, std::unique_ptr<report::Pagination> pages,
                              const QString &caption)
{
    m_report = r;
    // Never a bare window: the desktop would name it after the program only.
    setWindowTitle(caption.trimmed().isEmpty() ? QStringLiteral("Relatório") : caption);
    refreshPreview(std::move(pages));
    bringForward();
}

void frmRelatorio::bringForward()
{
    if (!isVisible() || isMinimized())
        showMaximized();
    raise();
    activateWindow();
    // The boxes and dialogs that follow go over it, so it stays in front of
    // the window that offered it while they are up.
    ui::broughtToFront(this);
}

void frmRelatorio::refreshPreview(std::unique_ptr<report::Pagination> pages)
{
    // The pages shown before are let go (their layout stopped) only once the
    // view no longer reads them.
    m_preview->setPages(nullptr);
    m_pages = std::move(pages);
    // The strip now follows this layout.
    m_desfecho.clear();
    // The choices for the next print take the new paper; a job under way
    // has a printer of its own.
    report::preparePrinter(*m_printer, m_pages->paper());
    m_pages->waitFor(1);
    m_preview->setPages(m_pages.get());
    acompanhar();
    irParaPagina(1);
}

void frmRelatorio::acompanhar()
{
    using State = report::Pagination::State;
    const State state = m_pages ? m_pages->state() : State::Finished;
    const int pages = std::max(1, m_preview->pageCount());
    mostrarPagina(currentPage());
    const bool desenhando = m_tarefa == Tarefa::Gravando || m_tarefa == Tarefa::Imprimindo;
    if (!desenhando) {
        m_progresso->setRange(0, 1000);
        m_progresso->setFormat(m_tarefa == Tarefa::Aguardando
                                   ? QStringLiteral("Aguardando a paginação… %p%")
                                   : QStringLiteral("Paginando… %p%"));
    }
    if (state == State::Running) {
        m_total->setText(QStringLiteral(" de … "));
        m_total->setToolTip(QString());
        if (!desenhando)
            m_progresso->setValue(int(m_pages->progress() * 1000));
        if (!m_acompanha->isActive())
            m_acompanha->start();
    } else {
        // Kept short, so that the toolbar keeps every button: the strip says
        // what the star stands for.
        const bool inteira = state == State::Finished;
        m_total->setText(QStringLiteral(" de %1%2 ").arg(pages).arg(inteira ? "" : "*"));
        m_total->setToolTip(inteira ? QString()
                                    : QStringLiteral("Paginação interrompida: o relatório tem "
                                                     "mais páginas"));
        m_acompanha->stop();
        // The count now known takes the place of "…" on the page shown.
        m_preview->viewport()->update();
    }
    const bool emCurso = m_tarefa != Tarefa::Nenhuma || state == State::Running;
    m_interromper->setToolTip(
        m_tarefa == Tarefa::Nenhuma ? QStringLiteral("Interrompe a paginação: as páginas já "
                                                     "prontas continuam na tela")
        : m_tarefa == Tarefa::Aguardando ? QStringLiteral("Desiste de esperar a paginação; ela "
                                                          "continua")
                                         : QStringLiteral("Interrompe a gravação"));
    // Once a print or a PDF has ended, how it ended; else an interrupted
    // layout.
    QString estado;
    if (m_tarefa == Tarefa::Nenhuma && !m_desfecho.isEmpty())
        estado = m_desfecho;
    else if (!emCurso && state == State::Cancelled)
        estado = QStringLiteral("Paginação interrompida com %1 páginas prontas: imprimir ou "
                                "salvar como PDF pagina o relatório inteiro de novo.")
                     .arg(pages);
    m_estado->setText(estado);
    m_progresso->setVisible(emCurso);
    m_interromper->setVisible(emCurso);
    m_estado->setVisible(!estado.isEmpty());
    m_paginacao->setVisible(emCurso || !estado.isEmpty());
    if (m_espera && (state != State::Running || m_pages.get() != m_aguardada))
        m_espera->quit();
}

void frmRelatorio::interromper()
{
    if (m_tarefa != Tarefa::Nenhuma) {
        m_parar = true;
        if (m_espera)
            m_espera->quit();
        return;
    }
    if (!m_pages)
        return;
    m_pages->cancel();
    // The strip now says how the layout ended.
    m_desfecho.clear();
    acompanhar();
}

bool frmRelatorio::paginaCompleta()
{
    m_desistiu = false;
    if (!m_pages || !m_report)
        return false;
    const int page = currentPage();
    const bool again = m_pages->state() == report::Pagination::State::Cancelled;
    if (again) {
        QString error;
        auto fresh = m_report->paginate(&error);
        if (!fresh) {
            report::showError(error);
            return false;
        }
        refreshPreview(std::move(fresh));
    }
    if (!aguardarPaginacao())
        return false;
    if (again)
        irParaPagina(page);
    return m_pages->state() == report::Pagination::State::Finished;
}

bool frmRelatorio::aguardarPaginacao()
{
    if (!paginando())
        return true;
    iniciarTarefa(Tarefa::Aguardando);
    m_aguardada = m_pages.get();
    QEventLoop espera;
    m_espera = &espera;
    // acompanhar() ends it once the layout has ended; "Interromper", a close
    // or another report in the window end it too.
    acompanhar();
    // A quit before exec() would be lost: the layout may have ended already.
    // While it runs, the strip's timer looks at it again.
    if (paginando())
        espera.exec();
    m_espera = nullptr;
    const bool pronta = !m_parar && m_pages.get() == m_aguardada;
    m_desistiu = !pronta;
    m_aguardada = nullptr;
    terminarTarefa();
    return pronta;
}

void frmRelatorio::iniciarTarefa(Tarefa t)
{
    m_tarefa = t;
    m_parar = false;
    for (QAction *a : std::as_const(m_saidas))
        a->setEnabled(false);
    if (t != Tarefa::Aguardando) {
        m_progresso->setFormat(t == Tarefa::Gravando
                                   ? QStringLiteral("Gravando página %v de %m")
                                   : QStringLiteral("Imprimindo página %v de %m"));
    }
    acompanhar();
}

void frmRelatorio::concluir(const QString &texto)
{
    m_desfecho = texto;
    acompanhar();
}

void frmRelatorio::terminarTarefa()
{
    m_tarefa = Tarefa::Nenhuma;
    m_parar = false;
    for (QAction *a : std::as_const(m_saidas))
        a->setEnabled(true);
    acompanhar();
    if (m_fecharDepois) {
        m_fecharDepois = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

report::PageFeed frmRelatorio::acompanhado(int from, int to)
{
    const std::shared_ptr<const report::Pagination> pages = m_pages;
    const int size = pages->store().size();
    const int first = std::max(1, from);
    const int last = (to <= 0 || to > size) ? size : to;
    const int total = std::max(0, last - first + 1);
    m_progresso->setRange(0, total);
    m_progresso->setValue(0);
    m_entregues = 0;
    // The bar moves in steps of at most half a percent: each move repaints
    // it at once, which costs the style more than drawing a page.
    const int passo = std::max(1, (total + PassosDoProgresso - 1) / PassosDoProgresso);
    return [this, pages, first, last, total, passo](const report::PageSink &draw, QString *error) {
        int n = 0;
        return pages->store().feed(first, last)(
            [&](const report::Page &page) {
                m_entregues = ++n;
                if (n == 1 || n % passo == 0 || n == total)
                    m_progresso->setValue(n);
                // The window is painted and answers between pages: a stop
                // asked for meanwhile ends the pages here.
                QCoreApplication::processEvents();
                if (m_parar) {
                    if (m_trabalho)
                        m_trabalho->abort();
                    return false;
                }
                return draw(page);
            },
            error);
    };
}

void frmRelatorio::irParaPagina(int page)
{
    const int pages = std::max(1, m_preview->pageCount());
    page = std::clamp(page, 1, pages);
    m_preview->setCurrentPage(page);
    mostrarPagina(page);
}

void frmRelatorio::mostrarPagina(int page)
{
    m_pagina->blockSignals(true);
    m_pagina->setRange(1, std::max(1, m_preview->pageCount()));
    m_pagina->setValue(page);
    m_pagina->blockSignals(false);
}

void frmRelatorio::imprimir()
{
    if (!m_report || m_tarefa != Tarefa::Nenhuma)
        return;
    if (!paginaCompleta()) {
        if (m_desistiu)
            concluir(QStringLiteral("Impressão cancelada enquanto aguardava a paginação: nada foi "
                                    "impresso."));
        return;
    }
    PrintDialog dlg(m_printer.get(), this);
    dlg.setWindowTitle(QStringLiteral("Imprimir"));
    dlg.setMinMax(1, pages().size());
    widen(dlg);
    ui::proposePrintFile(dlg, pdfProposto());
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return;
    m_printer->setFullPage(true);
    // A page at a time from the packed pages, only those of the range asked for.
    const report::PageRange range = report::pageRange(*m_printer);
    iniciarTarefa(Tarefa::Imprimindo);
    const bool emArquivo =
        m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty();
    const QString destino = emArquivo ? m_printer->outputFileName() : m_printer->printerName();
    // Each job is drawn on a device of its own: the window's printer only
    // keeps the operator's choices, never the failure of an earlier job. A
    // print into a file is written as "Salvar como PDF" writes: the file
    // takes its name only once checked complete, so a stop or a failure
    // leaves a file already there as it was.
    bool impresso = false;
    QString falha;
    int escritas = 0; // as the file written reads back
    if (emArquivo) {
        impresso = report::writePdfFile(pages().paper(), acompanhado(range.from, range.to), destino,
                                        &falha, windowTitle(), &escritas);
    } else {
        const std::unique_ptr<QPrinter> trabalho = report::jobPrinter(*m_printer);
        m_trabalho = trabalho.get();
        impresso = report::paintPages(acompanhado(range.from, range.to), *trabalho, nullptr)
                   && trabalho->printerState() != QPrinter::Error;
        m_trabalho = nullptr;
        falha = QStringLiteral("A impressora \"%1\" não aceitou o relatório.").arg(destino);
    }
    const bool parado = m_parar;
    const int entregues = m_entregues;
    terminarTarefa();
    if (parado) {
        // A print into a file leaves no part of a file; what a printer has
        // already taken is its own.
        if (emArquivo) {
            concluir(QFileInfo::exists(destino)
                         ? QStringLiteral("Impressão interrompida: o arquivo \"%1\" continua como "
                                          "estava.")
                               .arg(arquivo(destino))
                         : QStringLiteral("Impressão interrompida: nenhum arquivo foi gravado."));
        } else {
            // What the printer has taken may still come out.
            concluir(QStringLiteral("Impressão interrompida depois de %1 de %2: o que a "
                                    "impressora \"%3\" já recebeu pode sair impresso.")
                         .arg(paginas(std::max(0, entregues - 1)))
                         .arg(m_progresso->maximum())
                         .arg(destino));
        }
        return;
    }
    if (!impresso) {
        concluir(falha);
        report::showError(falha);
        return;
    }
    concluir(emArquivo ? QStringLiteral("Arquivo \"%1\" gravado com %2.")
                             .arg(arquivo(destino), paginas(escritas))
                       : QStringLiteral("Impressão enviada à impressora \"%1\": %2.")
                             .arg(destino, paginas(entregues)));
}

void frmRelatorio::configurarImpressora()
{
    if (m_tarefa != Tarefa::Nenhuma)
        return;
    PrintDialog dlg(m_printer.get(), this);
    dlg.setWindowTitle(QStringLiteral("Configurar Impressora"));
    dlg.setOptions({});
    widen(dlg);
    if (ui::execModal(&dlg) == QDialog::Accepted)
        m_printer->setFullPage(true);
}

void frmRelatorio::atualizar()
{
    if (!m_report || m_tarefa != Tarefa::Nenhuma)
        return;
    report::Report fresh = *m_report;
    if (!fresh.reload())
        return; // told; the preview keeps what it showed
    QString error;
    auto pages = fresh.paginate(&error);
    if (!pages) {
        report::showError(error);
        return;
    }
    m_report = fresh;
    refreshPreview(std::move(pages));
}

bool frmRelatorio::salvarPdf(const QString &path)
{
    if (!m_report || m_tarefa != Tarefa::Nenhuma)
        return false;
    // The file first: the wait for the layout and the writing then need
    // nobody at the keyboard.
    QString target = path;
    if (target.isEmpty()) {
        const QString proposto = pdfProposto();
        if (proposto.isEmpty()) {
            const QString pasta =
                report::pdfFolder().isEmpty() ? QDir::homePath() : report::pdfFolder();
            report::showError(QStringLiteral("A pasta %1, onde os PDFs são gravados, ")
                                  .arg(QDir::toNativeSeparators(folderName(pasta)))
                              + folderGaveNoAnswer());
            return false;
        }
        PdfDialog dlg(this, QStringLiteral("Salvar como PDF"), QFileInfo(proposto).path(),
                      QStringLiteral("Arquivos PDF (*.pdf)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.selectFile(QFileInfo(proposto).fileName());
        dlg.setDefaultSuffix(QStringLiteral("pdf"));
        if (ui::execModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        target = dlg.selectedFiles().first();
    }
    if (!paginaCompleta()) {
        if (m_desistiu)
            concluir(QStringLiteral("Salvar como PDF cancelado enquanto aguardava a paginação: "
                                    "nenhum arquivo foi gravado."));
        return false;
    }
    const bool existia = QFileInfo::exists(target);
    iniciarTarefa(Tarefa::Gravando);
    QString error;
    int escritas = 0;
    const bool gravado = report::writePdfFile(pages().paper(), acompanhado(1, 0), target, &error,
                                              windowTitle(), &escritas);
    const bool parado = m_parar;
    terminarTarefa();
    if (parado) {
        concluir(existia ? QStringLiteral("Gravação interrompida: o arquivo \"%1\" continua como "
                                          "estava.")
                               .arg(arquivo(target))
                         : QStringLiteral("Gravação interrompida: nenhum arquivo foi gravado."));
        return false;
    }
    if (!gravado) {
        concluir(error);
        report::showError(error);
        return false;
    }
    concluir(
        QStringLiteral("Arquivo \"%1\" gravado com %2.").arg(arquivo(target), paginas(escritas)));
    return true;
}

QString frmRelatorio::pdfProposto() const
{
    // The shared folder, where the whole office finds what was saved; asked
    // away from the window, since its share may have stopped answering.
    const std::optional<QString> vista = lookWithin<QString>([compartilhada = report::pdfFolder()] {
        QString pasta = compartilhada;
        if (pasta.isEmpty())
            pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
            pasta = QDir::homePath();
        return pasta;
    });
    if (!vista)
        return {};
    const QString &pasta = *vista;
    // The caption as a file name: no folder separators or characters other
    // systems refuse in a name.
    QString nome = windowTitle().simplified();
    static const QString proibidos = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : nome)
        if (proibidos.contains(c) || c.unicode() < 32)
            c = u'-';
    while (nome.startsWith(u'.'))
        nome.remove(0, 1);
    if (nome.isEmpty())
        nome = QStringLiteral("Relatório");
    return QDir(pasta).filePath(nome + QStringLiteral(".pdf"));
}

// ---- the page on the screen -------------------------------------------------------

namespace report {

namespace {
// Grey around the page, as far as the page is from the window's edge.
constexpr int Border = 12;
} // namespace

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void PageView::setPages(const Pagination *pages)
{
    m_pages = pages;
    m_page = 0;
    m_shown = Page();
    updateZoom();
    setCurrentPage(1);
}

int PageView::pageCount() const
{
    return m_pages ? m_pages->size() : 0;
}

void PageView::setCurrentPage(int page)
{
    page = std::clamp(page, 1, std::max(1, pageCount()));
    if (page == m_page)
        return;
    m_page = page;
    m_shown = m_pages ? m_pages->page(page - 1) : Page();
    viewport()->update();
    emit pageChanged(page);
}

// Until the last page is laid out its number is not known.
QString PageView::pageCountText() const
{
    const int total = m_pages ? m_pages->total() : 0;
    return total > 0 ? QString::number(total) : QStringLiteral("…");
}

Page PageView::shownPage() const
{
    Page p = m_shown;
    for (PageItem &i : p.items)
        i.text = withPageCount(i.text, pageCountText());
    return p;
}

QSizeF PageView::paperPx() const
{
    if (!m_pages)
        return {};
    return m_pages->paper().paperMm * (logicalDpiX() / 25.4);
}

double PageView::zoomFactor() const
{
    return m_zoom;
}

void PageView::zoomIn(double factor)
{
    m_fit = Fit::Fixed;
    m_zoom = std::min(m_zoom * factor, 16.0);
    updateZoom();
}

void PageView::zoomOut(double factor)
{
    m_fit = Fit::Fixed;
    m_zoom = std::max(m_zoom / factor, 0.05);
    updateZoom();
}

void PageView::fitToWidth()
{
    m_fit = Fit::Width;
    updateZoom();
}

void PageView::fitInView()
{
    m_fit = Fit::Whole;
    updateZoom();
}

// The zoom of a fitted page follows the window's size; the scroll bars cover
// what of the page does not fit.
void PageView::updateZoom()
{
    const QSizeF paper = paperPx();
    if (paper.isEmpty())
        return;
    const QSize room = maximumViewportSize() - QSize(2 * Border, 2 * Border);
    const double byWidth = std::max(room.width(), 1) / paper.width();
    const double byHeight = std::max(room.height(), 1) / paper.height();
    if (m_fit == Fit::Whole)
        m_zoom = std::min(byWidth, byHeight);
    else if (m_fit == Fit::Width)
        // Less the vertical scroll bar's width when the page is taller than the window.
        m_zoom = paper.height() * byWidth > room.height()
                     ? std::max(room.width() - verticalScrollBar()->sizeHint().width(), 1)
                           / paper.width()
                     : byWidth;
    const QSize page = (paper * m_zoom).toSize() + QSize(2 * Border, 2 * Border);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateZoom();
}

void PageView::paintEvent(QPaintEvent *)
{
    if (!m_pages)
        return;
    const QSizeF paper = paperPx() * m_zoom;
    const QSize view = viewport()->size();
    // A page narrower than the window stands in its middle.
    const double left = paper.width() + 2 * Border < view.width()
                            ? (view.width() - paper.width()) / 2
                            : Border - horizontalScrollBar()->value();
    const double top = paper.height() + 2 * Border < view.height()
                           ? (view.height() - paper.height()) / 2
                           : Border - verticalScrollBar()->value();
    const QRectF sheet(QPointF(left, top), paper);

    QPainter painter(viewport());
    painter.fillRect(sheet.translated(3, 3), palette().shadow());
    painter.fillRect(sheet, Qt::white);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    // Drawn at the screen's resolution and scaled, so that the fonts (in
    // points) grow with the zoom as the rest of the page does.
    painter.scale(m_zoom, m_zoom);
    paintPage(painter, m_shown, logicalDpiX() / 25.4, pageCountText());
}

void PageView::turnTo(int page, bool toFoot)
{
    if (page < 1 || page > pageCount())
        return;
    setCurrentPage(page);
    verticalScrollBar()->setValue(toFoot ? verticalScrollBar()->maximum() : 0);
}

bool PageView::navigate(int key)
{
    QScrollBar *down = verticalScrollBar();
    QScrollBar *across = horizontalScrollBar();
    // Scrolls the bar by `step` while it can, else turns the page.
    const auto scrollOrTurn = [this](QScrollBar *bar, QAbstractSlider::SliderAction step,
                                     bool forward) {
        if (forward ? bar->value() < bar->maximum() : bar->value() > bar->minimum())
            bar->triggerAction(step);
        else
            turnTo(m_page + (forward ? 1 : -1), !forward);
    };
    switch (key) {
    case Qt::Key_PageDown: scrollOrTurn(down, QAbstractSlider::SliderPageStepAdd, true); break;
    case Qt::Key_PageUp: scrollOrTurn(down, QAbstractSlider::SliderPageStepSub, false); break;
    case Qt::Key_Down: scrollOrTurn(down, QAbstractSlider::SliderSingleStepAdd, true); break;
    case Qt::Key_Up: scrollOrTurn(down, QAbstractSlider::SliderSingleStepSub, false); break;
    case Qt::Key_Right: scrollOrTurn(across, QAbstractSlider::SliderSingleStepAdd, true); break;
    case Qt::Key_Left: scrollOrTurn(across, QAbstractSlider::SliderSingleStepSub, false); break;
    case Qt::Key_Home:
        turnTo(1, false);
        across->setValue(across->minimum());
        break;
    case Qt::Key_End:
        turnTo(pageCount(), true);
        across->setValue(across->maximum());
        break;
    default: return false;
    }
    return true;
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier) || !navigate(event->key()))
        QAbstractScrollArea::keyPressEvent(event);
}

void PageView::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    const int dy = event->angleDelta().y();
    if (dy < 0 && bar->value() >= bar->maximum()) {
        turnTo(m_page + 1, false);
        event->accept();
        return;
    }
    if (dy > 0 && bar->value() <= bar->minimum()) {
        turnTo(m_page - 1, true);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace report
