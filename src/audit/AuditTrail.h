#pragma once

#include "common/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class TDTM;

// One row of the audit trail (varnel.auditoria, written by the database's
// triggers), read for one record and put in words.
struct AuditEntry {
    QDateTime quando; // this machine's local time
    QString usuario; // the login role that made the change
    QString estacao; // the station it came from (the connection's application_name)
    QString operacao; // "I", "U" or "D"
    QStringList changes; // each change in words: "Valor: 1.500,00 → 1.600,00"
};

// The trail of one title or one payer, oldest change first. Reading only: no
// client can write the trail.
class AuditTrail {
public:
    explicit AuditTrail(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    Result<QVector<AuditEntry>> ofTitle(int codTitulo);
    Result<QVector<AuditEntry>> ofPayer(int codSacado);

private:
    Result<QVector<AuditEntry>> read(const QString& tabela, int key);

    TDTM& m_dtm;
};

// The station as shown: "(sem estação)" for a connection that named none.
QString AuditStationWords(const QString& estacao);

// "Inclusão", "Alteração", "Exclusão".
QString AuditOperationWords(const QString& operacao);

// The changes of one trail row in words, in the table's column order. An
// update gives "Campo: antes → depois" for each changed column; an insert or
// a delete gives "Campo: valor" for each filled column of the row (its own
// key left out). A title sent in a remittance reads "Status: Aberto →
// Enviado na remessa 42".
QStringList DescribeAuditChanges(
    const QString& tabela, const QString& operacao, const QJsonObject& antes, const QJsonObject& depois);

// The entry as text: a heading line (when, who, station, what) and one
// indented line per change. The command line prints it.
QString FormatAuditEntry(const AuditEntry& entry);
