#pragma once

#include "reports/ReportQueries.h"
#include "reports/TFrmModeloRel.h"

#include <memory>

namespace Ui {
class TFRelStatusSacado;
}

// The payer status report window ("Sacados por Status"): payers of one
// status, or all of them, with their count.
class TFRelStatusSacado : public TFrmModeloRel {
    Q_OBJECT
public:
    explicit TFRelStatusSacado(TDTM& dtm, QWidget* parent = nullptr);
    ~TFRelStatusSacado() override;

    PayerStatusChoice choice() const;

protected:
    void BitBtn1Click() override;

private:
    std::unique_ptr<Ui::TFRelStatusSacado> m_ui;
};
