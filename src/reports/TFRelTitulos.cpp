/*
 * The titles report window: filter gathers the kind, the two date ranges and the overdue box from
 * the form, and the print button loads the matching titles and previews the report when there are
 * rows to print.
 */
#include "reports/TFRelTitulos.h"

#include "reports/ReportFrame.h"
#include "reports/TitlesReport.h"
#include "ui_TFRelTitulos.h"

TFRelTitulos::TFRelTitulos(TDTM& dtm, QWidget* parent)
    : TFrmModeloRel(dtm, parent)
    , m_ui(std::make_unique<Ui::TFRelTitulos>())
{
    setUpReport(*m_ui, QStringLiteral("TFRelTitulos"), QStringLiteral("Títulos"), QSize(347, 247));
}

TFRelTitulos::~TFRelTitulos() = default;

TitleReportFilter TFRelTitulos::filter() const
{
    TitleReportFilter f;
    // With no kind button checked the kind stays empty, so titles of every kind are listed.
    if (m_ui->rbCheque->isChecked())
        f.kind = TitleKind::Cheque;
    else if (m_ui->rbDuplicata->isChecked())
        f.kind = TitleKind::Duplicata;
    else if (m_ui->rbNotaPromissoria->isChecked())
        f.kind = TitleKind::Promissoria;
    // Dates go over as the editors hold them; a range counts only when both of its ends are valid.
    f.entradaIni = m_ui->edtDTEntradaIni->date();
    f.entradaFin = m_ui->edtDTEntradaFin->date();
    f.vencimentoIni = m_ui->edtVencimentoIni->date();
    f.vencimentoFin = m_ui->edtVencimentoFin->date();
    f.vencidos = m_ui->cbVencidos->isChecked();
    // Taken at click time; it is the day the overdue condition compares with.
    f.today = QDate::currentDate();
    return f;
}

void TFRelTitulos::BitBtn1Click()
{
    TFrmModeloRel::BitBtn1Click();
    const Result<QList<TitleReportRow>> rows = LoadTitleReport(dtm(), filter());
    if (hasRowsToPrint(rows))
        preview(TitlesReport(companyHeader(), qrTitulo(), *rows));
}
