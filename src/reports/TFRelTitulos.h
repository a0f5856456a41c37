#pragma once

#include "reports/ReportQueries.h"
#include "reports/TFrmModeloRel.h"

#include <memory>

namespace Ui {
class TFRelTitulos;
}

// The titles report window ("Títulos"): filters by kind, entry and due
// ranges and overdue titles, then previews the report.
class TFRelTitulos : public TFrmModeloRel {
    Q_OBJECT
public:
    explicit TFRelTitulos(TDTM& dtm, QWidget* parent = nullptr);
    ~TFRelTitulos() override;

    // The filter the controls describe now.
    TitleReportFilter filter() const;

protected:
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::TFRelTitulos> m_ui;
};
