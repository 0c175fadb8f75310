#include "platform/report/frmRelatorio.h"

#include "platform/report/Painter.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QPointer<frmRelatorio> g_shared;

// The printer dialog grows only in height when its options open: wide enough
// from the start, its Portuguese captions ("Páginas", "Todas") show whole.
void widen(QPrintDialog &dlg)
{
    dlg.setMinimumWidth(
        std::max(dlg.sizeHint().width(), dlg.fontMetrics().averageCharWidth() * 72));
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
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { report::paintDocument(m_doc, *printer); });

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barra"));
    // The caption carries its access key ("&Imprimir"): the button shows it
    // underlined and Alt+letter presses it.
    auto add = [&](const char *name, const QString &caption, auto slot) {
        QAction *a = bar->addAction(QString(caption).remove(u'&'));
        a->setIconText(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The keys work anywhere in the window; the tooltips name them.
    auto key = [](QAction *a, const QKeySequence &k) {
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(
            QStringLiteral("%1 (%2)").arg(a->text(), k.toString(QKeySequence::NativeText)));
    };
    key(add("cmdImprimir", QStringLiteral("&Imprimir"), [this] { imprimir(); }),
        QKeySequence(Qt::CTRL | Qt::Key_P));
    add("cmdConfigurar", QStringLiteral("&Configurar Impressora"),
        [this] { configurarImpressora(); });
    add("cmdAtualizar", QStringLiteral("A&tualizar"), [this] { atualizar(); });
    key(add("cmdPdf", QStringLiteral("Salvar como &PDF"), [this] { salvarPdf(); }),
        QKeySequence(Qt::CTRL | Qt::Key_S));
    bar->addSeparator();
    add("cmdZoomMais", QStringLiteral("Aumentar &Zoom"), [this] { m_preview->zoomIn(); });
    add("cmdZoomMenos", QStringLiteral("&Diminuir Zoom"), [this] { m_preview->zoomOut(); });
    add("cmdLargura", QStringLiteral("Ajustar à &Largura"), [this] { m_preview->fitToWidth(); });
    add("cmdPaginaInteira", QStringLiteral("Página I&nteira"), [this] { m_preview->fitInView(); });
    bar->addSeparator();
    key(add("cmdPrimeira", QStringLiteral("P&rimeira"), [this] { irParaPagina(1); }),
        QKeySequence(Qt::Key_Home));
    key(add("cmdAnterior", QStringLiteral("Ant&erior"),
            [this] { irParaPagina(currentPage() - 1); }),
        QKeySequence(Qt::Key_PageUp));
    m_pagina = new QSpinBox(this);
    m_pagina->setObjectName(QStringLiteral("spnPagina"));
    m_pagina->setRange(1, 1);
    bar->addWidget(m_pagina);
    m_total = new QLabel(QStringLiteral(" de 1 "), this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    bar->addWidget(m_total);
    key(add("cmdProxima", QStringLiteral("Pró&xima"), [this] { irParaPagina(currentPage() + 1); }),
        QKeySequence(Qt::Key_PageDown));
    key(add("cmdUltima", QStringLiteral("Últim&a"),
            [this] { irParaPagina(int(m_doc.pages.size())); }),
        QKeySequence(Qt::Key_End));
    bar->addSeparator();
    key(add("cmdFechar", QStringLiteral("&Fechar"), [this] { close(); }),
        QKeySequence(Qt::Key_Escape));

    connect(m_pagina, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != m_preview->currentPage())
            m_preview->setCurrentPage(p);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        m_pagina->blockSignals(true);
        m_pagina->setValue(m_preview->currentPage());
        m_pagina->blockSignals(false);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
}

frmRelatorio::~frmRelatorio() = default;

int frmRelatorio::currentPage() const
{
    return m_preview->currentPage();
}

void frmRelatorio::showReport(const report::Report &r, const report::Document &doc,
                              const QString &caption)
{
    m_report = r;
    m_doc = doc;
    // Never a bare window: the desktop would name it after the program only.
    setWindowTitle(caption.trimmed().isEmpty() ? QStringLiteral("Relatório") : caption);
    refreshPreview();
    if (!isVisible())
        showMaximized();
    raise();
    activateWindow();
}

void frmRelatorio::refreshPreview()
{
    report::preparePrinter(*m_printer, m_doc);
    const int pages = std::max(1, int(m_doc.pages.size()));
    m_pagina->setRange(1, pages);
    m_total->setText(QStringLiteral(" de %1 ").arg(pages));
    m_preview->updatePreview();
    irParaPagina(1);
}

void frmRelatorio::irParaPagina(int page)
{
    const int pages = std::max(1, int(m_doc.pages.size()));
    page = std::clamp(page, 1, pages);
    m_preview->setCurrentPage(page);
    m_pagina->blockSignals(true);
    m_pagina->setValue(page);
    m_pagina->blockSignals(false);
}

void frmRelatorio::imprimir()
{
    if (!m_report)
        return;
    QPrintDialog dlg(m_printer.get(), this);
    dlg.setWindowTitle(QStringLiteral("Imprimir"));
    dlg.setMinMax(1, int(m_doc.pages.size()));
    widen(dlg);
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return;
    m_printer->setFullPage(true);
    if (!report::printDocument(m_doc, *m_printer))
        report::showError(QStringLiteral("A impressora \"%1\" não aceitou o relatório.")
                              .arg(m_printer->printerName()));
    m_preview->updatePreview();
}

void frmRelatorio::configurarImpressora()
{
    QPrintDialog dlg(m_printer.get(), this);
    dlg.setWindowTitle(QStringLiteral("Configurar Impressora"));
    dlg.setOptions({});
    widen(dlg);
    if (ui::execModal(&dlg) == QDialog::Accepted) {
        m_printer->setFullPage(true);
        m_preview->updatePreview();
    }
}

void frmRelatorio::atualizar()
{
    if (!m_report)
        return;
    report::Report fresh = *m_report;
    if (!fresh.reload())
        return; // told; the preview keeps what it showed
    QString error;
    const auto doc = fresh.layout(&error);
    if (!doc) {
        report::showError(error);
        return;
    }
    m_report = fresh;
    m_doc = *doc;
    refreshPreview();
}

bool frmRelatorio::salvarPdf(const QString &path)
{
    if (!m_report)
        return false;
    QString target = path;
    if (target.isEmpty()) {
        const QString proposto = pdfProposto();
        QFileDialog dlg(this, QStringLiteral("Salvar como PDF"), QFileInfo(proposto).path(),
                        QStringLiteral("Arquivos PDF (*.pdf)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.selectFile(QFileInfo(proposto).fileName());
        dlg.setDefaultSuffix(QStringLiteral("pdf"));
        if (ui::execModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        target = dlg.selectedFiles().first();
    }
    QString error;
    if (!report::writePdf(m_doc, target, &error, windowTitle())) {
        report::showError(error);
        return false;
    }
    return true;
}

QString frmRelatorio::pdfProposto() const
{
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        pasta = QDir::homePath();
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
