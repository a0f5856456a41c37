#pragma once

#include "audit/AuditTrail.h"

#include <QDialog>
#include <functional>

class QToolButton;
class TDTM;

// The "Histórico" window: the audit trail of one title or payer, one line per
// change set (when, who, from which station, what) with each change in
// words. Shared by the title and payer screens; read-only, closed by the
// user, freed on closing.
class TFHistorico : public QDialog {
    Q_OBJECT
public:
    TFHistorico(const QString& caption, const QVector<AuditEntry>& entries, QWidget* parent = nullptr);

    // The trail of the title or payer with this key (0: a record not saved
    // yet, which has none), in a new window over parent; a failed read is
    // shown in the error box instead.
    static void openForTitle(TDTM& dtm, int codTitulo, QWidget* parent);
    static void openForPayer(TDTM& dtm, int codSacado, QWidget* parent);

    // A "Histórico" button (objectName "tbHistorico") placed just after
    // `neighbour` on the same toolbar, looking like it, that calls `open`.
    static QToolButton* addButton(QToolButton* neighbour, std::function<void()> open);
};
