#pragma once

#include "common/Result.h"

#include <QList>
#include <QWidget>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class TDTM;
class BandedReport;
struct CompanyHeader;

namespace Ui {
class TFrmModeloRel;
}

// The report frame: the common base of the report windows. It holds the
// "Imprimir" and "Cancelar" buttons under an area for the report's filters,
// and the title line that the print button takes from the caption. It is
// never opened by itself; each report adds its filters and its print work.
class TFrmModeloRel : public QWidget {
    Q_OBJECT
public:
    explicit TFrmModeloRel(TDTM& dtm, QWidget* parent = nullptr);
    ~TFrmModeloRel() override;

    // Puts a report window inside the main window's child-window area as a
    // fixed-size child window, centred and shown; it is destroyed when closed.
    static QMdiSubWindow* openIn(QMdiArea* area, TFrmModeloRel* window);

    // QrTitulo: "Titulo" until the first print.
    QString qrTitulo() const { return m_qrTitulo; }

protected:
    // "Imprimir": the caption becomes the title line. Reports run this first.
    virtual void BitBtn1Click();
    // "Cancelar": closes the window.
    void BitBtn2Click();

    // Builds the report's filter controls from its form into the frame and
    // names the window; the size is the window's client area.
    template <class Form>
    void setUpReport(Form& form, const QString& objectName, const QString& caption, const QSize& size)
    {
        form.setupUi(filterArea());
        finishSetUp(objectName, caption, size);
    }
    // Shows the query's error or that nothing matched; true when there are rows to print.
    template <class Row> bool hasRowsToPrint(const Result<QList<Row>>& rows)
    {
        return rows ? checkRows(nullptr, rows->size()) : checkRows(&rows.error(), 0);
    }
    TDTM& dtm() const { return m_dtm; }
    // The company's data from the parameters record as it stands now.
    CompanyHeader companyHeader() const;
    // Previews a report: its first page at once, the others as they are wanted.
    void preview(const BandedReport& report);

private:
    QWidget* filterArea() const;
    void finishSetUp(const QString& objectName, const QString& caption, const QSize& size);
    bool checkRows(const Error* error, qsizetype rowCount);

    TDTM& m_dtm;
    std::unique_ptr<Ui::TFrmModeloRel> m_ui;
    QString m_qrTitulo = QStringLiteral("Titulo");
};
