#pragma once

#include "common/Result.h"
#include "remittance/ExportLayout.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class IniFile;

// The return file that answers a remittance: the bank's CNAB 400 collection
// return, which custodians and banks in the FIDC market send back. Lines are
// 400 bytes, or 444 with the record sequence moved to 439-444. Read here as
// neutral records; what each means for a title is decided elsewhere.

// One detail (record 1) of the return.
struct ReturnRecord {
    int line = 0;
    QString controlNumber; // 038-062: what the remittance sent, without blanks
    QString occurrence; // 109-110
    QDate occurrenceDate; // 111-116
    QString documentNumber; // 117-126, without blanks
    qint64 faceValue = 0; // 153-165, in cents
    qint64 amountPaid = 0; // 254-266, in cents
    QDate creditDate; // 296-301; invalid when zeros
    QStringList reasons; // 319-328: up to five codes, "00" (none) left out
};

struct ReturnFile {
    QString bankNumber; // header 077-079
    QString bankName; // header 080-094
    QDate fileDate; // header 095-100
    QVector<ReturnRecord> records;
    // Detail lines that could not be read (wrong length, a field that is not
    // a number, a sequence out of step): each one named, none of them read.
    QVector<LayoutFinding> problems;
};

// The whole file. Refused as an error is a file that is not a CNAB 400
// return (no "02RETORNO" header) or that ends without its trailer, as a file
// cut short on the way would.
Result<ReturnFile> ReadReturnFile(const QByteArray& bytes);

// A reason code of an occurrence in words ("CEP inválido"); "motivo NN" for a
// code the bank's table does not list.
QString ReasonWords(const QString& occurrence, const QString& reason);

// What a return occurrence does to a sent title.
enum class ReturnOutcome {
    Accepted, // aceito
    Refused, // recusado, with the reasons
    Paid, // liquidado, with the date and the amount
    WrittenOff, // baixado
    Ignored, // ignorar: read and left alone
    Unknown, // no mapping: reported, never guessed
};

// Occurrence codes to outcomes: by default 02 accepted; 03 and 24 refused;
// 06, 15, 16 and 17 paid; 09 and 10 written off. [Retorno] in Varnel.ini maps
// other codes or changes these: NN=aceito|recusado|liquidado|baixado|ignorar.
class ReturnCodeMap {
public:
    ReturnCodeMap();
    ReturnOutcome outcome(const QString& code) const { return m_map.value(code, ReturnOutcome::Unknown); }
    void set(const QString& code, ReturnOutcome outcome) { m_map.insert(code, outcome); }

private:
    QHash<QString, ReturnOutcome> m_map;
};

// The defaults with [Retorno]'s entries over them; a key that is not a
// two-digit code or a value outside the five words is an error naming it.
Result<ReturnCodeMap> ReadReturnCodeMap(const IniFile& ini);
