#pragma once

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;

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

    void showReport(const report::Report &r, const report::Document &doc, const QString &caption);

    bool hasReport() const { return m_report.has_value(); }
    const report::Document &document() const { return m_doc; }
    QPrintPreviewWidget *preview() const { return m_preview; }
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
    report::Document m_doc;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QSpinBox *m_pagina = nullptr;
    QLabel *m_total = nullptr;
};
