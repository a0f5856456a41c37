#include "reports/TFrmModeloRel.h"

#include "ui_TFrmModeloRel.h"

#include "data/TDTM.h"
#include "print/ReportDocument.h"
#include "reports/ReportFrame.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/PrintPreview.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TFrmModeloRel::TFrmModeloRel(TDTM& dtm, QWidget* parent)
    : QWidget(parent), m_dtm(dtm), m_ui(std::make_unique<Ui::TFrmModeloRel>())
{
    m_ui->setupUi(this);
    m_ui->BitBtn1->setIcon(ThemeIcon(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView));
    m_ui->BitBtn2->setIcon(ThemeIcon(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton));
    // The report itself is never part of the window (FormCreate): it is built
    // when printing and only shown in the preview.
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFrmModeloRel::BitBtn2Click);
}

TFrmModeloRel::~TFrmModeloRel() = default;

QMdiSubWindow* TFrmModeloRel::openIn(QMdiArea* area, TFrmModeloRel* window)
{
    window->setFixedSize(window->size());
    QMdiSubWindow* sub = area->addSubWindow(window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose); // FormClose: the window is destroyed
    sub->adjustSize();
    sub->move(qMax(0, (area->viewport()->width() - sub->width()) / 2),
              qMax(0, (area->viewport()->height() - sub->height()) / 2));
    sub->show();
    return sub;
}

void TFrmModeloRel::BitBtn1Click()
{
    m_qrTitulo = windowTitle();
}

void TFrmModeloRel::BitBtn2Click()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

QWidget* TFrmModeloRel::filterArea() const
{
    return m_ui->filterArea;
}

CompanyHeader TFrmModeloRel::companyHeader() const
{
    return CompanyHeader::read(m_dtm.qyParametros());
}

void TFrmModeloRel::preview(const Result<PrintDocument>& document)
{
    if (!document) {
        MessageBox::error(this, document.error().fullText());
        return;
    }
    PrintPreview::show(this, *document);
}
