#pragma once

#include "lifecycle/LifecycleService.h"

#include <QWidget>
#include <memory>

class RemessaModel;
class TituloEnviadoModel;
class EventoModel;
class TDTM;

namespace Ui {
class TFRemessas;
}

// The remittance history: every remittance (filtered by period, payer,
// situation, number, or a title's or NF-e's number), the titles of the
// chosen one with their situation, and the history of the chosen title.
// The ticked titles, or else the chosen one, are marked accepted, refused,
// paid or bought back, or reopened. Modeless; destroyed when closed.
class TFRemessas : public QWidget {
    Q_OBJECT
public:
    explicit TFRemessas(TDTM& dtm, QWidget* parent = nullptr);
    ~TFRemessas() override;

    // The lists as the filters ask, the first remittance and title chosen.
    void Pesquisar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    RemessaFilter filter() const;
    void remessaChanged();
    void tituloChanged();
    // The titles of the chosen remittance, read again; the chosen title stays chosen.
    void readTitles(int keepTitle = 0);
    void Marcar(Situacao situacao);
    // Return files chosen by the user, each one applied on its own; a file
    // with lines naming no sent title asks before the rest goes on.
    void ImportarRetorno();
    int currentRemessa() const;

    TDTM& m_dtm;
    LifecycleService m_service;
    std::unique_ptr<Ui::TFRemessas> m_ui;
    RemessaModel* m_remessas = nullptr;
    TituloEnviadoModel* m_titulos = nullptr;
    EventoModel* m_historico = nullptr;
    bool m_shown = false;
};
