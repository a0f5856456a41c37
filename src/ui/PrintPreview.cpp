#include "ui/PrintPreview.h"

#include "print/ReportDocument.h"
#include "print/ReportRenderer.h"
#include "ui/FileDialog.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

class PreviewWindow final : public QDialog {
public:
    PreviewWindow(QWidget* parent, const PrintDocument& document)
        : QDialog(parent)
        , m_document(document)
    {
        setObjectName(QStringLiteral("PrintPreview"));
        setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        setWindowTitle(document.title.isEmpty() ? QStringLiteral("Visualização") : document.title);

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
            QStringLiteral("Última página"), this, [this] { showPage(m_document.pageCount() - 1); });
        m_last->setObjectName(QStringLiteral("lastPage"));
        toolbar->addSeparator();
        m_zoom = new QComboBox(toolbar);
        m_zoom->setObjectName(QStringLiteral("zoom"));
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
        m_scroll->installEventFilter(this);
        setFocusProxy(m_scroll);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(toolbar);
        layout->addWidget(m_scroll);
        showPage(0);
        m_scroll->setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_scroll || event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() == Qt::ControlModifier;
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && key->key() == Qt::Key_PageDown)
            showPage(m_page + 1);
        else if (plain && key->key() == Qt::Key_PageUp)
            showPage(m_page - 1);
        else if (control && key->key() == Qt::Key_Home)
            showPage(0);
        else if (control && key->key() == Qt::Key_End)
            showPage(m_document.pageCount() - 1);
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }

private:
    void showPage(int page)
    {
        m_page = qBound(0, page, qMax(0, m_document.pageCount() - 1));
        m_pageLabel->setText(QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(m_document.pageCount()));
        m_first->setEnabled(m_page > 0);
        m_previous->setEnabled(m_page > 0);
        m_next->setEnabled(m_page + 1 < m_document.pageCount());
        m_last->setEnabled(m_page + 1 < m_document.pageCount());
        render();
        m_scroll->verticalScrollBar()->setValue(0);
    }

    void render()
    {
        // 100 % is the paper's own size on this screen.
        const double dpi = logicalDpiX() * m_zoom->currentData().toInt() / 100.0;
        m_view->setPixmap(QPixmap::fromImage(ReportRenderer::pageImage(m_document, m_page, dpi)));
    }

    void print()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_document.title);
        printer.setCopyCount(1);
        printer.setDuplex(QPrinter::DuplexNone);
        printer.setFullPage(true);
        printer.setPageLayout(QPageLayout(
            QPageSize(m_document.pageSize, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch),
            QPageLayout::Portrait, QMarginsF()));
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QPainter painter;
        if (!painter.begin(&printer)) {
            MessageBox::error(this, QStringLiteral("Não foi possível imprimir"));
            return;
        }
        ReportRenderer::drawDocument(painter, printer, m_document);
        painter.end();
    }

    void save()
    {
        QString path = FileDialog::getSaveFileName(this, QStringLiteral("Salvar relatório"),
            QDir::homePath() + QLatin1Char('/')
                + PrintPreview::proposedFileName(m_document.title, QDate::currentDate()),
            QStringLiteral("Arquivo PDF (*.pdf);;Imagem PNG (*.png)"));
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        if (info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
            // One picture per page: the name, a page number when there are several.
            for (int i = 0; i < m_document.pageCount(); ++i) {
                const QString file = m_document.pageCount() == 1
                    ? path
                    : info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1.png").arg(i + 1);
                if (!ReportRenderer::pageImage(m_document, i, 150).save(file, "PNG")) {
                    MessageBox::error(this, QStringLiteral("Não foi possível gravar o arquivo %1").arg(file));
                    return;
                }
            }
            return;
        }
        if (info.suffix().isEmpty())
            path += QStringLiteral(".pdf");
        if (Status s = ReportRenderer::writePdf(m_document, path); !s)
            MessageBox::error(this, s.error().fullText());
    }

    const PrintDocument m_document; // its own copy: the window outlives the call that opened it
    int m_page = 0;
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
    void show(QWidget* parent, const PrintDocument& document) override
    {
        // Not modal: the rest of the program stays usable while the preview
        // is open. It closes with the window that opened it.
        auto* window = new PreviewWindow(parent, document);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setModal(false);
        window->setWindowState(Qt::WindowMaximized);
        window->show();
        window->raise();
        window->activateWindow();
    }
};

WindowBackend g_windowBackend;
PrintPreview::Backend* g_backend = &g_windowBackend;

} // namespace

void PrintPreview::show(QWidget* parent, const PrintDocument& document)
{
    // Told once per printout, before the pages appear (a logo left out).
    if (!document.notices.isEmpty())
        MessageBox::warning(parent, document.notices.join(QStringLiteral("\n\n")));
    g_backend->show(parent, document);
}

QString PrintPreview::proposedFileName(const QString& title, const QDate& date)
{
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Relatório") : title.trimmed();
    // Characters that no file system of the users takes in a name.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(forbidden, QStringLiteral("-"));
    return name + QLatin1Char(' ') + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

void PrintPreview::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_windowBackend;
}
