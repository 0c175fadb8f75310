#pragma once

#include "platform/report/Layout.h"
#include "platform/report/PageStream.h"
#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QEventLoop;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace report {

// One page of a report on the screen, drawn by the same painter as the
// printer and the PDF, at a zoom: fitted to the width (at first), to the
// whole page, or in steps. Only the page shown is unpacked and drawn, so a
// report of thousands of pages opens as fast as one of a few, and pages can
// be shown while the rest are still being laid out (the page count shows as
// "…" until it is known). As in any document viewer, the wheel, Page Down,
// Page Up and the arrow keys scroll the page and, past its foot or its head,
// turn to the next or the previous one; Home and End go to the first page's
// head and the last page's foot.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // The pages to show (the caller keeps them; null: none); the first one is
    // shown.
    void setPages(const Pagination *pages);
    // The pages laid out so far.
    int pageCount() const;
    // 1-based.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    // The page as it is on the screen now (the page count as it shows).
    Page shownPage() const;
    // Scrolls or turns the page as the key does (Page Down, Page Up, Home,
    // End, the arrows); false for any other key.
    bool navigate(int key);

    void zoomIn(double factor = 1.1);
    void zoomOut(double factor = 1.1);
    void fitToWidth();
    void fitInView();
    // 1: the paper at its size on the screen.
    double zoomFactor() const;

signals:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Fit { Width, Whole, Fixed };
    const Pagination *m_pages = nullptr;
    Page m_shown;
    int m_page = 1;
    Fit m_fit = Fit::Width;
    double m_zoom = 1;

    QSizeF paperPx() const; // at zoom 1
    QString pageCountText() const;
    void updateZoom();
    void turnTo(int page, bool toFoot);
};

} // namespace report

// The report window: a window of its own beside the main window (not one of
// its children), opened maximised, in which a report is previewed and from
// which it is printed, its printer set up, refreshed, zoomed, paged through
// and saved as PDF. The printing windows use its single instance; a report
// shown while it is open replaces the one it held, under its own caption.
// It opens on the first page as soon as that page is laid out; the others
// are laid out in the background ("de …" and, under the page, a progress bar
// until the count is known), which "Interromper" stops. A print or a PDF is
// drawn a page at a time with the window alive: the strip under the page
// shows it waiting for the layout, then the page it is at, and its
// "Interromper" stops it; once it has ended, the strip says how.
class frmRelatorio : public QWidget
{
    Q_OBJECT
public:
    // The shared window, made on first use.
    static frmRelatorio *instance();
    // The shared window while it is open, else null.
    static frmRelatorio *current();
    // A window of its own, shown at once with an empty caption, for the one
    // report that asks for a fresh window per print.
    static frmRelatorio *novaJanela();
    ~frmRelatorio() override;

    // What the window does for a print or a PDF: nothing, waiting for the
    // layout, writing the PDF or printing.
    enum class Tarefa { Nenhuma, Aguardando, Gravando, Imprimindo };

    // Shows the report whose pages are being laid out, once the first one is.
    void showReport(const report::Report &r, std::unique_ptr<report::Pagination> pages,
                    const QString &caption);

    // In front of every other window, active, shown again if it was iconified.
    void bringForward();

    bool hasReport() const { return m_report.has_value(); }
    // Whether pages are still being laid out.
    bool paginando() const;
    Tarefa tarefa() const { return m_tarefa; }
    // The pages shown, unpacked all at once, once every page is laid out (for
    // checks; the window keeps them packed).
    report::Document document() const;
    const report::PageStore &pages() const;
    report::PageView *preview() const { return m_preview; }
    int currentPage() const;

    // The toolbar's commands.
    void imprimir();
    void configurarImpressora();
    void atualizar();
    // Asks for the file when no path is given; false when nothing was written
    // (a PDF stopped or failed leaves no file). The PDF carries the window's
    // caption as its title.
    bool salvarPdf(const QString &path = {});
    // The file "Salvar como PDF" proposes: the caption as its name, in the
    // PDF folder (report::pdfFolder()), else the user's documents folder, or
    // the home folder when there is none. The folder is looked at within the
    // folder lists' bound (it may lie on a share): empty when it gave no
    // answer.
    QString pdfProposto() const;
    void irParaPagina(int page);
    // "Interromper": stops the print or the PDF under way, or its wait for
    // the layout; else stops laying out pages (those laid out stay on the
    // screen).
    void interromper();
    // How the last print or PDF ended, as the strip under the page says it:
    // the file written and its pages, stopped with no file written, given up
    // while waiting for the layout, or failed and why. Empty before any, and
    // once another report or a new layout is shown.
    QString desfecho() const { return m_desfecho; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmRelatorio(QWidget *parent = nullptr);
    void refreshPreview(std::unique_ptr<report::Pagination> pages);
    // Shows how far the layout went: pages, count, progress.
    void acompanhar();
    // The page box: the page shown among those laid out.
    void mostrarPagina(int page);
    // Every page laid out (laid out again after an interruption), for a
    // print or a PDF; false when the report could not be laid out, or the
    // wait for it was stopped.
    bool paginaCompleta();
    // Waits for the layout with the window alive ("Aguardando a
    // paginação…"): false when stopped, closed, or when another report took
    // the window meanwhile.
    bool aguardarPaginacao();
    // Pages `from` to `to` of the pages laid out (0: to the last), handed one
    // at a time with the window alive between them, its progress in the
    // strip ("Gravando página x de y"); a stop ends them. The pages stay
    // alive while fed, even if another report takes the window.
    report::PageFeed acompanhado(int from, int to);
    void iniciarTarefa(Tarefa t);
    // The strip says how the print or the PDF ended.
    void concluir(const QString &texto);
    // The strip shows the layout again; a close asked for meanwhile is done.
    void terminarTarefa();

    std::optional<report::Report> m_report;
    std::shared_ptr<report::Pagination> m_pages;
    // The operator's choices in the print dialog; each job prints on a
    // printer of its own (m_trabalho while it runs).
    std::unique_ptr<QPrinter> m_printer;
    QPrinter *m_trabalho = nullptr;
    Tarefa m_tarefa = Tarefa::Nenhuma;
    bool m_parar = false;           // the task was stopped
    bool m_fecharDepois = false;    // closed during a task
    bool m_desistiu = false;        // the last wait for the layout was given up
    int m_entregues = 0;            // the pages handed to the print or the PDF so far
    QString m_desfecho;             // how the last print or PDF ended
    QEventLoop *m_espera = nullptr; // the wait for the layout
    const report::Pagination *m_aguardada = nullptr;
    QList<QAction *> m_saidas; // print, PDF, printer set-up, refresh: off during a task
    report::PageView *m_preview = nullptr;
    QSpinBox *m_pagina = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_paginacao = nullptr;
    QProgressBar *m_progresso = nullptr;
    QLabel *m_estado = nullptr; // an interrupted layout
    QPushButton *m_interromper = nullptr;
    QTimer *m_acompanha = nullptr;
};
