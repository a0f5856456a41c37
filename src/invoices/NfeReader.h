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
    QString cStat;
    QString xMotivo;
};

// The largest file read: an NF-e of a few hundred items is well below it.
constexpr qint64 MaxNfeFileSize = 10 * 1024 * 1024;

// Reads an NF-e from its XML, either a bare NFe or one in its nfeProc
// envelope with the protocol. The reader resolves no entity: a file with a
// DOCTYPE (the only place entities can be declared) is refused before
// anything in it is read. Also refused, with the reason as the error's
// message: text that is not well-formed XML, a document that is not an NF-e
// and a layout version other than 4.00.
Result<NfeNote> ReadNfe(const QByteArray& xml);

// The same from a file, refused unread when it is larger than MaxNfeFileSize.
Result<NfeNote> ReadNfeFile(const QString& path);
