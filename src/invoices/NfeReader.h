#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// An electronic invoice (NF-e, layout 4.00) as far as the import needs it:
// texts exactly as the file writes them, nothing converted or judged here
// beyond what reading the file safely requires.

// One installment of the invoice's bill (cobr/dup).
struct NfeDuplicata {
    QString nDup;
    QString dVenc; // AAAA-MM-DD
    QString vDup; // decimal with a point, "1234.56"
};

// The buyer (dest) with its address (enderDest).
struct NfeBuyer {
    QString CNPJ;
    QString CPF;
    bool foreign = false; // an idEstrangeiro element in place of CNPJ or CPF
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    QString xMun;
    QString UF;
    QString CEP;
    QString fone;
    QString IE;
    QString email;

    // The CNPJ or the CPF, whichever the note carries.
    QString document() const { return CNPJ.isEmpty() ? CPF : CNPJ; }
};

struct NfeNote {
    QString versao; // infNFe/@versao
    QString chave; // the access key: infNFe/@Id without its "NFe"
    QString mod;
    QString serie;
    QString nNF;
    QString dhEmi; // the date and time, "2024-05-10T09:30:00-03:00"
    QString tpNF; // 0 entry, 1 exit
    QString tpAmb;
    QString finNFe;
    QString emitCNPJ;
    QString emitCPF;
    QString emitNome;
    bool hasBuyer = false;
    NfeBuyer dest;
    QVector<NfeDuplicata> duplicatas;
    // The authorisation protocol of an nfeProc envelope (protNFe/infProt).
    bool hasProtocol = false;
    QString protChNFe; // the access key the protocol was given to
    QString nProt;
    QString cStat;
    QString xMotivo;
};

// An event of an NF-e (event layout 1.00): its request (evento) and, when
// the file carries it, its registration by the tax authority (retEvento),
// whose texts win over the request's.
struct NfeEvent {
    QString chNFe; // the access key of the note the event names
    QString tpEvento; // 110111 cancellation, 110112 by substitution, 110110 correction letter...
    QString descEvento; // the event's name (descEvento, or the registration's xEvento)
    QString tpAmb;
    bool registered = false; // the file holds the registration (retEvento)
    QString cStat; // of the registration: 135, 136 and 155 accept it
    QString xMotivo;
    QString nProt; // the registration's protocol number
};

// What one file holds: a note (with its protocol) and any events, those of
// its own nfeProc envelope, a procEventoNFe, or a batch of them.
struct NfeDocument {
    bool hasNote = false;
    NfeNote note;
    QVector<NfeEvent> events;
};

// The largest file read: an NF-e of a few hundred items is well below it.
constexpr qint64 MaxNfeFileSize = 10 * 1024 * 1024;

// Reads an NF-e from its XML: a bare NFe or one in its nfeProc envelope with
// the protocol (and, as some systems write it, the note's events beside
// them), or the note's events alone (procEventoNFe, retEnvEvento, retEvento,
// envEvento); a root of another name that wraps them is looked into. The
// reader resolves no entity: a file with a DOCTYPE (the only place entities
// can be declared) is refused before anything in it is read. Also refused,
// with the reason as the error's message: text that is not well-formed XML, a
// document that holds neither an NF-e nor an event, more than one NF-e and a
// layout version other than 4.00.
Result<NfeDocument> ReadNfe(const QByteArray& xml);

// The same from a file, refused unread when it is larger than MaxNfeFileSize.
Result<NfeDocument> ReadNfeFile(const QString& path);
