/*
 * Reads one NF-e XML file into an NfeDocument with a single forward pass of QXmlStreamReader. No
 * tree is built. Container elements at the top (nfeProc, procEventoNFe and the event batches) are
 * only noted and never entered in the path. Each part (NFe, protNFe, evento, retEvento) starts a
 * path of element names that grows and shrinks with the elements. When an element closes,
 * textFields maps the joined path to a setter that stores the element's trimmed text. Structural
 * checks run at element starts or after the pass, such as a single NFe, version 4.00 and exactly
 * one infNFe.
 */
#include "invoices/NfeReader.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Only elements in this namespace are matched. Elements inside a part that are in another
// namespace are skipped whole, so the map's paths never contain them.
const QString kNfeNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Where each wanted text sits, as element paths below the element that
// begins its part of the file: the note (NFe), its authorisation protocol
// (protNFe), an event's request (evento) or its registration (retEvento).
using Setter = void (*)(NfeDocument&, const QString&);
// Built once on first use and shared by every call. Keys are paths relative to the part's first
// element, so the same key matches whether or not the part sits in an envelope or an unknown root.
// Setters for dup and event fields write to last(); that works because ReadNfe appends the entry
// when the dup, evento, retEvento or procEventoNFe element opens.
const QHash<QString, Setter>& textFields()
{
    // An event's registration is what the tax authority recorded, so its
    // texts win over the request's; the request fills what it leaves out.
    static const auto request = [](QString& field, const QString& v) {
        // Whichever of the two elements comes first, the result is the same. If evento is first,
        // its value is later overwritten by retEvento. If retEvento is first, this check keeps its
        // value.
        if (field.isEmpty())
            field = v;
    };
    // Setters are captureless lambdas, so they convert to the plain function pointer Setter.
    // Because request is static, they can call it without capturing it.
    static const QHash<QString, Setter> fields = {
        { QStringLiteral("NFe/infNFe/ide/mod"), [](NfeDocument& d, const QString& v) { d.note.mod = v; } },
        { QStringLiteral("NFe/infNFe/ide/serie"), [](NfeDocument& d, const QString& v) { d.note.serie = v; } },
        { QStringLiteral("NFe/infNFe/ide/nNF"), [](NfeDocument& d, const QString& v) { d.note.nNF = v; } },
        { QStringLiteral("NFe/infNFe/ide/dhEmi"), [](NfeDocument& d, const QString& v) { d.note.dhEmi = v; } },
        { QStringLiteral("NFe/infNFe/ide/tpNF"), [](NfeDocument& d, const QString& v) { d.note.tpNF = v; } },
        { QStringLiteral("NFe/infNFe/ide/tpAmb"), [](NfeDocument& d, const QString& v) { d.note.tpAmb = v; } },
        { QStringLiteral("NFe/infNFe/ide/finNFe"), [](NfeDocument& d, const QString& v) { d.note.finNFe = v; } },
        { QStringLiteral("NFe/infNFe/emit/CNPJ"), [](NfeDocument& d, const QString& v) { d.note.emitCNPJ = v; } },
        { QStringLiteral("NFe/infNFe/emit/CPF"), [](NfeDocument& d, const QString& v) { d.note.emitCPF = v; } },
        { QStringLiteral("NFe/infNFe/emit/xNome"), [](NfeDocument& d, const QString& v) { d.note.emitNome = v; } },
        { QStringLiteral("NFe/infNFe/dest/CNPJ"), [](NfeDocument& d, const QString& v) { d.note.dest.CNPJ = v; } },
        { QStringLiteral("NFe/infNFe/dest/CPF"), [](NfeDocument& d, const QString& v) { d.note.dest.CPF = v; } },
        { QStringLiteral("NFe/infNFe/dest/idEstrangeiro"),
            [](NfeDocument& d, const QString&) { d.note.dest.foreign = true; } },
        { QStringLiteral("NFe/infNFe/dest/xNome"), [](NfeDocument& d, const QString& v) { d.note.dest.xNome = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xLgr"),
            [](NfeDocument& d, const QString& v) { d.note.dest.xLgr = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/nro"),
            [](NfeDocument& d, const QString& v) { d.note.dest.nro = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xCpl"),
            [](NfeDocument& d, const QString& v) { d.note.dest.xCpl = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xBairro"),
            [](NfeDocument& d, const QString& v) { d.note.dest.xBairro = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/xMun"),
            [](NfeDocument& d, const QString& v) { d.note.dest.xMun = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/UF"),
            [](NfeDocument& d, const QString& v) { d.note.dest.UF = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/CEP"),
            [](NfeDocument& d, const QString& v) { d.note.dest.CEP = v; } },
        { QStringLiteral("NFe/infNFe/dest/enderDest/fone"),
            [](NfeDocument& d, const QString& v) { d.note.dest.fone = v; } },
        { QStringLiteral("NFe/infNFe/dest/IE"), [](NfeDocument& d, const QString& v) { d.note.dest.IE = v; } },
        { QStringLiteral("NFe/infNFe/dest/email"), [](NfeDocument& d, const QString& v) { d.note.dest.email = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/nDup"),
            [](NfeDocument& d, const QString& v) { d.note.duplicatas.last().nDup = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/dVenc"),
            [](NfeDocument& d, const QString& v) { d.note.duplicatas.last().dVenc = v; } },
        { QStringLiteral("NFe/infNFe/cobr/dup/vDup"),
            [](NfeDocument& d, const QString& v) { d.note.duplicatas.last().vDup = v; } },
        { QStringLiteral("protNFe/infProt/chNFe"), [](NfeDocument& d, const QString& v) { d.note.protChNFe = v; } },
        { QStringLiteral("protNFe/infProt/nProt"), [](NfeDocument& d, const QString& v) { d.note.nProt = v; } },
        { QStringLiteral("protNFe/infProt/cStat"), [](NfeDocument& d, const QString& v) { d.note.cStat = v; } },
        { QStringLiteral("protNFe/infProt/xMotivo"), [](NfeDocument& d, const QString& v) { d.note.xMotivo = v; } },
        { QStringLiteral("evento/infEvento/chNFe"),
            [](NfeDocument& d, const QString& v) { request(d.events.last().chNFe, v); } },
        { QStringLiteral("evento/infEvento/tpAmb"),
            [](NfeDocument& d, const QString& v) { request(d.events.last().tpAmb, v); } },
        { QStringLiteral("evento/infEvento/tpEvento"),
            [](NfeDocument& d, const QString& v) { request(d.events.last().tpEvento, v); } },
        { QStringLiteral("evento/infEvento/detEvento/descEvento"),
            [](NfeDocument& d, const QString& v) { request(d.events.last().descEvento, v); } },
        { QStringLiteral("retEvento/infEvento/chNFe"),
            [](NfeDocument& d, const QString& v) { d.events.last().chNFe = v; } },
        { QStringLiteral("retEvento/infEvento/tpAmb"),
            [](NfeDocument& d, const QString& v) { d.events.last().tpAmb = v; } },
        { QStringLiteral("retEvento/infEvento/tpEvento"),
            [](NfeDocument& d, const QString& v) { d.events.last().tpEvento = v; } },
        { QStringLiteral("retEvento/infEvento/xEvento"),
            [](NfeDocument& d, const QString& v) { d.events.last().descEvento = v; } },
        { QStringLiteral("retEvento/infEvento/cStat"),
            [](NfeDocument& d, const QString& v) { d.events.last().cStat = v; } },
        { QStringLiteral("retEvento/infEvento/xMotivo"),
            [](NfeDocument& d, const QString& v) { d.events.last().xMotivo = v; } },
        { QStringLiteral("retEvento/infEvento/nProt"),
            [](NfeDocument& d, const QString& v) { d.events.last().nProt = v; } },
    };
    // An unknown path finds nothing and its text is dropped. Parent elements such as infNFe are
    // not keys, so any text collected for them is also dropped.
    return fields;
}

// The elements that only hold the parts of a file: the note's envelope, an
// event with its registration, a batch of events sent or registered.
bool isContainer(const QString& name)
{
    // A container is opened but never pushed to the path. Its children are looked at as if they
    // were at the top.
    return name == QLatin1String("nfeProc") || name == QLatin1String("procEventoNFe")
        || name == QLatin1String("envEvento") || name == QLatin1String("retEnvEvento");
}

// Each of these starts a path, and only below one of them is text collected.
bool isPart(const QString& name)
{
    return name == QLatin1String("NFe") || name == QLatin1String("protNFe") || name == QLatin1String("evento")
        || name == QLatin1String("retEvento");
}

// Carries the reason as the error's message, with no further detail.
Error refused(const QString& reason)
{
    return Error { reason };
}

} // namespace

// A DTD or entity reference refuses the file at once. Any other content is read to the end, and
// validity is judged only after the pass.
Result<NfeDocument> ReadNfe(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    NfeDocument doc;
    QString rootName;
    // Inside a procEventoNFe, evento and retEvento do not append their own events. They both fill
    // the one event appended when the container opened.
    bool inEventGroup = false; // inside a procEventoNFe: its request and registration are one event
    bool sawEnvelope = false;
    // Counted so that a second NFe is refused at its start tag. infNFe is counted so the check
    // after the pass can demand exactly one.
    int nfeElements = 0;
    int infNFeElements = 0;
    // Empty means the reader is between parts, at the root or directly inside a container.
    QStringList path; // from the part's first element (NFe, protNFe, evento, retEvento) on
    // Cleared at every start tag, so when a leaf ends it holds just that leaf's characters.
    QString text;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // An NF-e never has a DOCTYPE. Declared entities are how a crafted
            // file reads other files or swells in memory: nothing after the
            // declaration is looked at.
            return refused(QStringLiteral("o arquivo declara DOCTYPE ou entidades, o que uma NF-e não tem"));
        // Top-level elements are sorted three ways. Containers are noted. A first element of
        // another kind is entered without being pushed. Other unknown elements are skipped.
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            const bool nfe = xml.namespaceUri() == kNfeNamespace;
            if (path.isEmpty()) {
                // Only the first start tag seen at the top is the root. It is named in the final
                // error when the file holds nothing usable.
                const bool root = rootName.isEmpty();
                if (root)
                    rootName = xml.qualifiedName().toString();
                if (nfe && isContainer(name)) {
                    // Only nfeProc counts as the note's envelope. An empty nfeProc therefore still
                    // requires the infNFe check after the pass.
                    sawEnvelope = sawEnvelope || name == QLatin1String("nfeProc");
                    if (name == QLatin1String("procEventoNFe")) {
                        inEventGroup = true;
                        doc.events.append(NfeEvent {});
                    }
                    break;
                }
                if (!nfe || !isPart(name)) {
                    // A root of another kind is looked into, for a file that
                    // wraps a note and its events; below it, anything else
                    // is passed over whole.
                    if (!root)
                        xml.skipCurrentElement();
                    break;
                }
            } else if (!nfe) {
                xml.skipCurrentElement(); // the signature and anything else foreign
                break;
            }
            // From here the element belongs to a part: it is pushed, and its path decides what its
            // start means.
            path.append(name);
            text.clear();
            const QString at = path.join(QLatin1Char('/'));
            if (at == QLatin1String("NFe")) {
                if (++nfeElements > 1)
                    return refused(QStringLiteral("o arquivo traz mais de uma NF-e"));
                doc.hasNote = true;
            } else if (at == QLatin1String("NFe/infNFe")) {
                ++infNFeElements;
                NfeNote& note = doc.note;
                note.versao = xml.attributes().value(QLatin1String("versao")).toString();
                QString id = xml.attributes().value(QLatin1String("Id")).toString();
                // The "NFe" prefix is removed only when present: for example, "NFe123" becomes
                // "123", while "123" stays "123".
                note.chave = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
                // The refusal names the version read, or says none was given when the attribute is
                // missing.
                if (note.versao != QLatin1String("4.00"))
                    return refused(QStringLiteral("leiaute da NF-e na versão %1; só a versão 4.00 é aceita")
                                       .arg(note.versao.isEmpty() ? QStringLiteral("(não informada)") : note.versao));
            } else if (at == QLatin1String("NFe/infNFe/dest")) {
                doc.note.hasBuyer = true;
            } else if (at == QLatin1String("NFe/infNFe/cobr/dup")) {
                // Appended before the dup's children close, so their setters have a last() entry
                // to write.
                doc.note.duplicatas.append(NfeDuplicata {});
            } else if (at == QLatin1String("protNFe")) {
                doc.note.hasProtocol = true;
            } else if (at == QLatin1String("evento") || at == QLatin1String("retEvento")) {
                // Outside a procEventoNFe, each evento or retEvento is an event of its own, as in
                // a batch.
                if (!inEventGroup)
                    doc.events.append(NfeEvent {});
                if (at == QLatin1String("retEvento"))
                    doc.events.last().registered = true;
            }
            break;
        }
        // Characters between parts, for example whitespace inside a container, are ignored.
        case QXmlStreamReader::Characters:
            if (!path.isEmpty())
                text += xml.text();
            break;
        // The setter looks up the full path before the element is popped, so the key includes the
        // closing element's own name.
        case QXmlStreamReader::EndElement:
            // Besides containers, this also takes the end of an unknown root that was entered but
            // never pushed.
            if (path.isEmpty()) {
                // The end of a container.
                if (xml.name() == QLatin1String("procEventoNFe"))
                    inEventGroup = false;
                break;
            }
            if (const auto it = textFields().constFind(path.join(QLatin1Char('/'))); it != textFields().cend())
                (*it)(doc, text.trimmed());
            path.removeLast();
            text.clear();
            break;
        default:
            break;
        }
    }
    // An empty or blank input also makes the reader report an error. It gets its own message
    // instead of a line and column.
    if (xml.hasError()) {
        if (bytes.trimmed().isEmpty())
            return refused(QStringLiteral("o arquivo está vazio"));
        // The first text is the reason. The second gives the reader's position and message as the
        // detail.
        return Error { QStringLiteral("não é um XML válido"),
            QStringLiteral("linha %1, coluna %2: %3")
                .arg(xml.lineNumber())
                .arg(xml.columnNumber())
                .arg(xml.errorString()) };
    }
    // An NFe or an nfeProc without an infNFe is refused here. This also applies when no version
    // check ever ran.
    if ((nfeElements > 0 || sawEnvelope) && infNFeElements != 1)
        return refused(QStringLiteral("não é uma NF-e (falta o elemento infNFe)"));
    // A file holding only foreign or empty elements, even well-formed, ends here. Events alone are
    // accepted.
    if (!doc.hasNote && doc.events.isEmpty())
        return refused(QStringLiteral("não é uma NF-e (elemento %1)").arg(rootName));
    return doc;
}

// The file is read into memory once and then handed to ReadNfe.
Result<NfeDocument> ReadNfeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error { QStringLiteral("não foi possível ler o arquivo"), file.errorString() };
    // The stated size is checked before reading. With a 10 MiB limit, the message shows 10485760 /
    // 1048576 = 10.
    if (file.size() > MaxNfeFileSize)
        return refused(QStringLiteral("arquivo maior que %1 MB").arg(MaxNfeFileSize / (1024 * 1024)));
    // Read no more than the limit even if the file grows meanwhile.
    const QByteArray bytes = file.read(MaxNfeFileSize + 1);
    // Reading one byte past the limit tells a file of exactly the limit apart from one that grew
    // after the size check.
    if (bytes.size() > MaxNfeFileSize)
        return refused(QStringLiteral("arquivo maior que %1 MB").arg(MaxNfeFileSize / (1024 * 1024)));
    return ReadNfe(bytes);
}
