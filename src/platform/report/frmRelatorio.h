#pragma once

#include "platform/report/Layout.h"
#include "platform/report/PageStream.h"
#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPrinter;
class QSpinBox;

namespace report {

// One page of a report on the screen, drawn by the same painter as the
// printer and the PDF, at a zoom: fitted to the width (at first), to the
// whole page, or in steps. Only the page shown is unpacked and drawn, so a
// report of thousands of pages opens as fast as one of a few. The wheel
// scrolls the page and, past its foot or its head, turns to the next or the
// previous one.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // The pages to show (the caller keeps them); the first one is shown.
    void setPages(const PageStore *pages);
    int pageCount() const;
    // 1-based.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    // The page as it is on the screen now.
    const Page &shownPage() const { return m_shown; }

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

private:
    enum class Fit { Width, Whole, Fixed };
    const PageStore *m_pages = nullptr;
    Page m_shown;
    int m_page = 1;
    Fit m_fit = Fit::Width;
    double m_zoom = 1;

    QSizeF paperPx() const; // at zoom 1
    void updateZoom();
    void turnTo(int page, bool toFoot);
};

} // namespace report

// The report window: a window of its own beside the main window (not one of
// its children), opened maximised, in which a report is previewed and from
// which it is printed, its printer set up, refreshed, zoomed, paged through
// and saved as PDF. The printing windows use its single instance; a report
// shown while it is open replaces the one it held, under its own caption.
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

    void showReport(const report::Report &r, report::PageStore pages, const QString &caption);

    bool hasReport() const { return m_report.has_value(); }
    // The pages shown, unpacked all at once (for checks; the window keeps
    // them packed).
    report::Document document() const { return m_pages.document(); }
    const report::PageStore &pages() const { return m_pages; }
    report::PageView *preview() const { return m_preview; }
    int currentPage() const;

    // The toolbar's commands.
    void imprimir();
    void configurarImpressora();
    void atualizar();
    // Asks for the file when no path is given; false when nothing was written.
    // The PDF carries the window's caption as its title.
    bool salvarPdf(const QString &path = {});
    // The file "Salvar como PDF" proposes: the caption as its name, in the
    // user's documents folder, or the home folder when there is none.
    QString pdfProposto() const;
    void irParaPagina(int page);

private:
    explicit frmRelatorio(QWidget *parent = nullptr);
    void refreshPreview();

    std::optional<report::Report> m_report;
    report::PageStore m_pages;
    std::unique_ptr<QPrinter> m_printer;
    report::PageView *m_preview = nullptr;
    QSpinBox *m_pagina = nullptr;
    QLabel *m_total = nullptr;
};
