#pragma once

#include "portfolio/PortfolioReport.h"

#include <QWidget>
#include <functional>
#include <memory>

class QChartView;
class QTableWidget;
class TDTM;

namespace Ui {
class TFCarteira;
}

// The portfolio at a glance: the aging of the open titles (chart and table),
// what falls due in the next twelve months, the largest payers and the last
// remittances, narrowed by kind and payer. A click on a bar lists its titles;
// a title of that list opens on the title screen.
class TFCarteira : public QWidget {
    Q_OBJECT
public:
    explicit TFCarteira(TDTM& dtm, QWidget* parent = nullptr);
    ~TFCarteira() override;

    // Opens a title of the list (the main window shows it on the title screen).
    using TitleOpener = std::function<void(int codTitulo)>;
    void setTitleOpener(TitleOpener opener) { m_openTitle = std::move(opener); }

    // Reads every view again under the current filters; false after an error (shown).
    bool Atualizar();
    // Lists the titles of one bar under the charts.
    void MostrarTitulos(const PortfolioSlice& slice);
    // "Imprimir": the portfolio report in the print preview.
    void ImprimirClick();

    const PortfolioData& data() const { return m_data; }
    // The charts as shown now (tests read their series); nullptr when hidden.
    QChartView* chartView(int index) const;

private:
    PortfolioFilter filter() const;
    void carregarSacados();
    void montarGraficos();
    void preencherTabelaFaixas();
    void abrirTitulo(int row);

    std::unique_ptr<Ui::TFCarteira> m_ui;
    TDTM& m_dtm;
    PortfolioData m_data;
    QList<PortfolioTitle> m_listed;
    QList<QChartView*> m_views;
    QTableWidget* m_tblFaixas = nullptr;
    TitleOpener m_openTitle;
};
