#include "reports/TFrmModeloRel.h"

#include "data/TDTM.h"
#include "print/BandedReport.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"
#include "ui/EnterAsTab.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/PrintPreview.h"
#include "ui_TFrmModeloRel.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

TFrmModeloRel::TFrmModeloRel(TDTM& dtm, QWidget* parent)
    : QWidget(parent)
    , m_dtm(dtm)
    , m_ui(std::make_unique<Ui::TFrmModeloRel>())
{
    m_ui->setupUi(this);
    m_ui->BitBtn1->setIcon(ThemeIcon(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView));
    m_ui->BitBtn2->setIcon(ThemeIcon(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton));
    // The report itself is never part of the window (FormCreate): it is built
    // when printing and only shown in the preview.
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFrmModeloRel::BitBtn2Click);
    EnterAsTab::install(this);
}

TFrmModeloRel::~TFrmModeloRel() = default;

QMdiSubWindow* TFrmModeloRel::openIn(QMdiArea* area, TFrmModeloRel* window)
{
    // The designed client area, or more where this style's controls need it.
    window->setFixedSize(window->size().expandedTo(window->minimumSizeHint()));
    QMdiSubWindow* sub = area->addSubWindow(window,
        Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose); // FormClose: the window is destroyed
    sub->adjustSize();
    QPoint at(qMax(0, (area->viewport()->width() - sub->width()) / 2),
        qMax(0, (area->viewport()->height() - sub->height()) / 2));
    // A window already standing there (the same report opened again) would
    // hide this one exactly: step down and right by a title bar until free.
    const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    const QList<QMdiSubWindow*> others = area->subWindowList();
    auto taken = [&](const QPoint& p) {
        return std::any_of(
            others.cbegin(), others.cend(), [&](const QMdiSubWindow* o) { return o != sub && o->pos() == p; });
    };
    for (int i = 0; i < 10 && taken(at); ++i)
        at += QPoint(step, step);
    sub->move(at);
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

void TFrmModeloRel::finishSetUp(const QString& objectName, const QString& caption, const QSize& size)
{
    // The form's setupUi names the area after the form; the window carries that name.
    filterArea()->setObjectName(QStringLiteral("filterArea"));
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(size);
}

bool TFrmModeloRel::checkRows(const Error* error, qsizetype rowCount)
{
    if (error) {
        MessageBox::error(this, error->fullText());
        return false;
    }
    if (rowCount == 0) {
        MessageBox::information(this, NoRowsMessage());
        return false;
    }
    return true;
}

CompanyHeader TFrmModeloRel::companyHeader() const
{
    return CompanyHeader::read(m_dtm.qyParametros());
}

void TFrmModeloRel::preview(const BandedReport& report)
{
    PrintPreview::show(this, report.start());
}
