/*
 * A non-modal preview window for a print job: it shows one page at a time as an image at a chosen
 * zoom, pages with the toolbar or PageUp/PageDown and Ctrl+Home/End, and prints the job or saves
 * it as PDF or PNG pictures. The job's pages are counted lazily: a zero-interval timer counts
 * slices in the background, showPage counts up to the page asked for, and showLastPage counts to
 * the end under a progress dialog. Output wraps that progress dialog as the callback the renderer
 * and the page walk call; while it lives, the background counting is stopped. PrintPreview::show
 * passes through a replaceable backend, and setBackend(nullptr) restores the real window.
 */
#include "ui/PrintPreview.h"

#include "print/PrintJob.h"
#include "print/ReportDocument.h"
#include "print/ReportRenderer.h"
#include "ui/FileDialog.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace {

class PreviewWindow final : public QDialog {
public:
    PreviewWindow(QWidget* parent, const PrintJob& job)
        : QDialog(parent)
        , m_job(job)
    {
        setObjectName(QStringLiteral("PrintPreview"));
        // Qt::Window makes it a top-level window with its own minimize and maximize buttons, which
        // the window backend uses to open it maximized.
        setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        setWindowTitle(job.title().isEmpty() ? QStringLiteral("Visualização") : job.title());

        auto* toolbar = new QToolBar(this);
        m_first = toolbar->addAction(ThemeIcon(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward),
            QStringLiteral("Primeira página"), this, [this] { showPage(0); });
        m_first->setObjectName(QStringLiteral("firstPage"));
        m_previous = toolbar->addAction(ThemeIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowLeft),
            QStringLiteral("Página anterior"), this, [this] { showPage(m_page - 1); });
        m_previous->setObjectName(QStringLiteral("previousPage"));
        m_pageLabel = new QLabel(toolbar);
        m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
        m_pageLabel->setContentsMargins(8, 0, 8, 0);
        toolbar->addWidget(m_pageLabel);
        m_next = toolbar->addAction(ThemeIcon(QStringLiteral("go-next"), QStyle::SP_ArrowRight),
            QStringLiteral("Próxima página"), this, [this] { showPage(m_page + 1); });
        m_next->setObjectName(QStringLiteral("nextPage"));
        m_last = toolbar->addAction(ThemeIcon(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward),
            QStringLiteral("Última página"), this, [this] { showLastPage(); });
        m_last->setObjectName(QStringLiteral("lastPage"));
        toolbar->addSeparator();
        m_zoom = new QComboBox(toolbar);
        m_zoom->setObjectName(QStringLiteral("zoom"));
        // Each item carries its percent as data, which render() reads. 100 is selected before
        // currentIndexChanged is connected, so no render runs here; the first one comes from
        // showPage(0).
        for (int percent : { 50, 75, 100, 125, 150, 200 })
            m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
        m_zoom->setCurrentIndex(m_zoom->findData(100));
        connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { render(); });
        // After a zoom is chosen the keys turn pages again.
        connect(m_zoom, &QComboBox::activated, this, [this] { m_scroll->setFocus(); });
        toolbar->addWidget(m_zoom);
        toolbar->addSeparator();
        toolbar
            ->addAction(ThemeIcon(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView),
                QStringLiteral("Imprimir"), this, [this] { print(); })
            ->setObjectName(QStringLiteral("printDocument"));
        toolbar
            ->addAction(ThemeIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                QStringLiteral("Salvar"), this, [this] { save(); })
            ->setObjectName(QStringLiteral("saveDocument"));
        toolbar
            ->addAction(ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                QStringLiteral("Fechar"), this, &QDialog::accept)
            ->setObjectName(QStringLiteral("closePreview"));
        toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

        m_view = new QLabel;
        m_view->setObjectName(QStringLiteral("pageView"));
        m_view->setAlignment(Qt::AlignCenter);
        m_scroll = new QScrollArea(this);
        m_scroll->setAlignment(Qt::AlignCenter);
        m_scroll->setBackgroundRole(QPalette::Dark);
        m_scroll->setWidget(m_view);
        m_scroll->setWidgetResizable(true);
        // The page view has the focus, so the paging keys reach it rather
        // than the zoom list; the arrows and the wheel scroll within the page.
        m_scroll->setObjectName(QStringLiteral("pageScroll"));
        m_scroll->setFocusPolicy(Qt::StrongFocus);
        // The filter sees key presses before the scroll area, which would otherwise use PageUp and
        // PageDown to scroll within the page.
        m_scroll->installEventFilter(this);
        setFocusProxy(m_scroll);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(toolbar);
        layout->addWidget(m_scroll);
        // m_counting does not exist yet; showPage does not touch it. If no page has been counted,
        // showPage counts up to the first one.
        showPage(0);
        m_scroll->setFocus();

        // The pages after the first are counted a slice at a time between
        // the user's own actions.
        m_counting = new QTimer(this);
        // countFor returns true once the count is complete, which stops the timer. The label and
        // the next/last actions are refreshed after every slice, so the total grows on screen.
        m_counting->setInterval(0);
        connect(m_counting, &QTimer::timeout, this, [this] {
            if (m_job.countFor(25))
                m_counting->stop();
            updatePageControls();
        });
        if (!m_job.isComplete())
            m_counting->start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses on the scroll area are handled here; everything else goes on unchanged.
        if (watched != m_scroll || event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() == Qt::ControlModifier;
        // The keypad modifier counts as plain, so the keypad's PageUp and PageDown turn pages too.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && key->key() == Qt::Key_PageDown)
            showPage(m_page + 1);
        else if (plain && key->key() == Qt::Key_PageUp)
            showPage(m_page - 1);
        else if (control && key->key() == Qt::Key_Home)
            showPage(0);
        else if (control && key->key() == Qt::Key_End)
            showLastPage();
        else
            return QDialog::eventFilter(watched, event);
        // A handled key is consumed, so the scroll area does not also scroll.
        return true;
    }

private:
    void showPage(int page)
    {
        // The page after the last one counted is counted now.
        if (page >= m_job.pageCount())
            m_job.countUpTo(page + 1);
        // The page is clamped to the pages counted. Example: a complete job of 3 pages asked for
        // page 5 ends on index 2; with no pages, qMax keeps the bound at 0.
        m_page = qBound(0, page, qMax(0, m_job.pageCount() - 1));
        updatePageControls();
        render();
        // Each newly shown page starts at its top.
        m_scroll->verticalScrollBar()->setValue(0);
    }

    void showLastPage()
    {
        if (!m_job.isComplete()) {
            Output output(this, QStringLiteral("Contando as páginas"));
            // The callback gets the running count both as done and as known, with allKnown false,
            // so the dialog shows a busy bar. Cancelling stops the counting, and the last page
            // counted so far is shown.
            while (!m_job.countFor(50)) {
                if (!output(m_job.pageCount(), m_job.pageCount(), false))
                    break;
            }
        }
        showPage(m_job.pageCount() - 1);
    }

    void updatePageControls()
    {
        const int count = m_job.pageCount();
        m_pageLabel->setText(m_job.isComplete()
                ? QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(count)
                : QStringLiteral("Página %1 de %2 (contando...)").arg(m_page + 1).arg(count));
        m_first->setEnabled(m_page > 0);
        m_previous->setEnabled(m_page > 0);
        // Next and last stay enabled on the last counted page while counting goes on, because
        // showPage may still find more pages.
        m_next->setEnabled(m_page + 1 < count || !m_job.isComplete());
        m_last->setEnabled(m_page + 1 < count || !m_job.isComplete());
    }

    void render()
    {
        // 100 % is the paper's own size on this screen.
        const double dpi = logicalDpiX() * m_zoom->currentData().toInt() / 100.0;
        // Example: a logical DPI of 96 at 150 % renders at 144 DPI.
        m_view->setPixmap(QPixmap::fromImage(ReportRenderer::pageImage(m_job.page(m_page), m_job.pageSize(), dpi)));
    }

    // A long output (printing, saving, counting to the end) tells how far it
    // has come and can be stopped with "Cancelar"; the counting in the
    // background waits meanwhile.
    class Output {
    public:
        Output(PreviewWindow* window, const QString& doing)
            : m_window(window)
            , m_doing(doing)
            , m_dialog(doing + QStringLiteral("..."), QStringLiteral("Cancelar"), 0, 0, window)
        {
            // The timer stops so that background slices do not run inside the processEvents calls
            // of the output. Output is only built after the constructor has created m_counting.
            m_window->m_counting->stop();
            m_dialog.setObjectName(QStringLiteral("printProgress"));
            m_dialog.setWindowTitle(window->windowTitle());
            // Window modality blocks only the preview. With auto reset and auto close off, the
            // dialog stays until the destructor closes it, even when the value reaches the
            // maximum. Outputs shorter than 300 ms never show it.
            m_dialog.setWindowModality(Qt::WindowModal);
            m_dialog.setAutoReset(false);
            m_dialog.setAutoClose(false);
            m_dialog.setMinimumDuration(300);
            m_dialog.setValue(0);
        }
        ~Output()
        {
            m_dialog.close();
            // Counting resumes only if it is still incomplete. The controls are refreshed because
            // printing, saving or counting may have counted more pages.
            if (!m_window->m_job.isComplete())
                m_window->m_counting->start();
            m_window->updatePageControls();
        }

        bool operator()(int done, int known, bool allKnown)
        {
            // The dialog is updated and events are processed at most every 40 ms; the first call
            // always does both, because the timer is not valid yet. A click on Cancel is seen
            // through these processEvents calls.
            if (!m_events.isValid() || m_events.elapsed() >= 40) {
                // A maximum of 0 turns the bar into a busy indicator while the total is unknown.
                m_dialog.setMaximum(allKnown ? known : 0);
                m_dialog.setLabelText(allKnown ? QStringLiteral("%1: página %2 de %3").arg(m_doing).arg(done).arg(known)
                                               : QStringLiteral("%1: página %2").arg(m_doing).arg(done));
                m_dialog.setValue(allKnown ? done : 0);
                QCoreApplication::processEvents();
                m_events.start();
            }
            // Returning false tells the caller to stop.
            return !m_dialog.wasCanceled();
        }

    private:
        PreviewWindow* m_window;
        QString m_doing;
        QProgressDialog m_dialog;
        QElapsedTimer m_events;
    };

    void print()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_job.title());
        printer.setCopyCount(1);
        printer.setDuplex(QPrinter::DuplexNone);
        // The printer uses the full paper with no margins, and the paper size comes from the job
        // in millimeters. The fuzzy orientation match lets a standard size be recognised in either
        // orientation. One copy and no duplex are the defaults offered in the dialog.
        printer.setFullPage(true);
        printer.setPageLayout(
            QPageLayout(QPageSize(m_job.pageSize(), QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch),
                QPageLayout::Portrait, QMarginsF()));
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QPainter painter;
        // If the painter cannot start on the chosen printer, the standard error box reports it and
        // nothing is printed.
        if (!painter.begin(&printer)) {
            MessageBox::error(this, QStringLiteral("Não foi possível imprimir"));
            return;
        }
        Output output(this, QStringLiteral("Imprimindo"));
        // Stopped: the job is withdrawn, no part of it reaches the printer.
        if (!ReportRenderer::drawJob(painter, printer, m_job, std::ref(output)))
            printer.abort();
        painter.end();
    }

    void save()
    {
        QString path = FileDialog::getSaveFileName(this, QStringLiteral("Salvar relatório"),
            QDir::homePath() + QLatin1Char('/') + PrintPreview::proposedFileName(m_job.title(), QDate::currentDate()),
            QStringLiteral("Arquivo PDF (*.pdf);;Imagem PNG (*.png)"));
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        // One progress dialog serves both branches; it closes when save() returns.
        Output output(this, QStringLiteral("Gravando"));
        if (info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
            savePictures(info, output);
            return;
        }
        // A name with no suffix is written as .pdf. Any suffix other than png is kept, and the
        // file is still written as PDF.
        if (info.suffix().isEmpty())
            path += QStringLiteral(".pdf");
        if (Result<bool> s = ReportRenderer::writePdf(m_job, path, std::ref(output)); !s)
            MessageBox::error(this, s.error().fullText());
    }

    // One picture per page: the name, a page number when there are several.
    // Stopped or failed, the pictures already written go again.
    void savePictures(const QFileInfo& info, Output& output)
    {
        QStringList written;
        QString failed;
        // A file is written under the chosen name only when counting is complete and there is
        // exactly one page. Otherwise every page is numbered: "rel.png" for 3 pages gives
        // rel-1.png, rel-2.png and rel-3.png, each at 150 DPI.
        const bool single = m_job.isComplete() && m_job.pageCount() == 1;
        const bool done = m_job.forEachPage([&](int index, const PrintPage& page) {
            const QString file = single
                ? info.filePath()
                : info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1.png").arg(index + 1);
            // QSaveFile replaces the target only on commit, so a failed page leaves any earlier
            // file of that name untouched.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly)
                || !ReportRenderer::pageImage(page, m_job.pageSize(), 150).save(&out, "PNG") || !out.commit()) {
                failed = file;
                // Returning false ends forEachPage, and done comes back false.
                return false;
            }
            written << file;
            return output(index + 1, m_job.pageCount(), m_job.isComplete());
        });
        if (done)
            return;
        // Cancelling also removes the pictures already written, but only a failure is reported.
        for (const QString& file : written)
            QFile::remove(file);
        if (!failed.isEmpty())
            MessageBox::error(this, QStringLiteral("Não foi possível gravar o arquivo %1").arg(failed));
    }

    PrintJob m_job; // shared with the caller's copy: the window outlives the call that opened it
    int m_page = 0;
    QTimer* m_counting = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QComboBox* m_zoom = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
};

class WindowBackend final : public PrintPreview::Backend {
public:
    void show(QWidget* parent, const PrintJob& job) override
    {
        // Not modal: the rest of the program stays usable while the preview
        // is open. It closes with the window that opened it.
        auto* window = new PreviewWindow(parent, job);
        // The window deletes itself when closed, because nothing else keeps the pointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setModal(false);
        window->setWindowState(Qt::WindowMaximized);
        window->show();
        window->raise();
        window->activateWindow();
    }
};

WindowBackend g_windowBackend;
// The window backend is the default, and setBackend(nullptr) restores it.
PrintPreview::Backend* g_backend = &g_windowBackend;

} // namespace

void PrintPreview::show(QWidget* parent, const PrintJob& job)
{
    // Told once per printout, before the pages appear (a logo left out).
    if (!job.notices().isEmpty())
        MessageBox::warning(parent, job.notices().join(QStringLiteral("\n\n")));
    g_backend->show(parent, job);
}

void PrintPreview::show(QWidget* parent, const PrintDocument& document)
{
    show(parent, PrintJob(document));
}

QString PrintPreview::proposedFileName(const QString& title, const QDate& date)
{
    // A blank or whitespace-only title becomes "Relatório".
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Relatório") : title.trimmed();
    // Characters that no file system of the users takes in a name.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    // Example: the title "A/B: C" becomes "A-B- C", followed by a space, the date as dd-MM-yyyy
    // and ".pdf".
    name.replace(forbidden, QStringLiteral("-"));
    return name + QLatin1Char(' ') + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

void PrintPreview::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_windowBackend;
}
