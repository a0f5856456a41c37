/*
 * Looks a CEP up at the configured web services in their configured order and returns the first
 * answer that is not an error. Each service answers flat XML, which readFlatXml turns into a
 * name-to-text map and a per-service parser turns into CepAddress values. An empty list means the
 * service found no such code, while an Error means the service, its XML or the network failed.
 * search blocks the caller in a local event loop for each request, under a deadline for the whole
 * exchange on top of the transfer time-out, and gathers every service's failure into the final
 * error.
 */
#include "payers/CepLookup.h"

#include "common/IniFile.h"
#include "common/TextUtils.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>
#include <map>

namespace {

const QString kViaCep = QStringLiteral("viacep");
const QString kRepublicaVirtual = QStringLiteral("republicavirtual");

// Reads the flat children of the root element into a name -> text map.
// Text is decoded by the declaration's encoding when there is one, else by
// the service's own.
Result<std::map<QString, QString>> readFlatXml(const QByteArray& body, const QString& root, bool latin1ByDefault)
{
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*="));
    QXmlStreamReader xml;
    // The bytes are passed as they are when Latin-1 is not the default or the first 200 bytes
    // declare an encoding, leaving decoding to the reader. Otherwise the body is decoded as
    // Latin-1 first, so accented text in an undeclared answer is not taken as UTF-8.
    if (!latin1ByDefault || declared.match(QString::fromLatin1(body.left(200))).hasMatch())
        xml.addData(body);
    else
        xml.addData(QString::fromLatin1(body));

    std::map<QString, QString> fields;
    if (!xml.readNextStartElement())
        return Error { QStringLiteral("Resposta inválida do serviço de CEP"), xml.errorString() };
    if (xml.name() != root)
        return Error { QStringLiteral("Resposta inválida do serviço de CEP"),
            QStringLiteral("elemento <%1> em vez de <%2>").arg(xml.name().toString(), root) };
    // Each child's text, nested elements included, is trimmed and stored under its name. If a name
    // repeats, the last value is kept.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        fields[name] = text.trimmed();
    }
    // Read to the end, so that damage after the fields is noticed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return Error { QStringLiteral("Resposta inválida do serviço de CEP"), xml.errorString() };
    return fields;
}

QString field(const std::map<QString, QString>& fields, const char* name)
{
    const auto it = fields.find(QLatin1String(name));
    return it == fields.end() ? QString() : it->second;
}

Error httpError(int status)
{
    return Error { QStringLiteral("O serviço de CEP respondeu com o código HTTP %1").arg(status) };
}

} // namespace

QString CepAddress::endereco() const
{
    const QString type = tipoLogradouro.trimmed();
    const QString street = logradouro.trimmed();
    if (type.isEmpty())
        return street;
    if (street.isEmpty())
        return type;
    return type + QLatin1Char(' ') + street;
}

CepAnswer ParseViaCep(int httpStatus, const QByteArray& body)
{
    // Status 400 is reported as an invalid CEP. Any status other than 200 becomes an HTTP error
    // naming that status.
    if (httpStatus == 400)
        return Error { QStringLiteral("CEP inválido") };
    if (httpStatus != 200)
        return httpError(httpStatus);
    auto fields = readFlatXml(body, QStringLiteral("xmlcep"), false);
    if (!fields)
        return fields.error();
    // The erro flag means the code is well formed but unknown, which gives an empty list rather
    // than an error.
    if (field(*fields, "erro").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QVector<CepAddress> {};
    CepAddress a;
    a.logradouro = field(*fields, "logradouro");
    a.bairro = field(*fields, "bairro");
    a.municipio = field(*fields, "localidade");
    a.uf = field(*fields, "uf");
    // An answer with neither a city nor a UF is treated as a damaged answer, not as an address.
    if (a.uf.isEmpty() && a.municipio.isEmpty())
        return Error { QStringLiteral("Resposta inválida do serviço de CEP"), QStringLiteral("sem cidade nem UF") };
    return QVector<CepAddress> { a };
}

CepAnswer ParseRepublicaVirtual(int httpStatus, const QByteArray& body)
{
    if (httpStatus != 200)
        return httpError(httpStatus);
    auto fields = readFlatXml(body, QStringLiteral("webservicecep"), true);
    if (!fields)
        return fields.error();
    // resultado must be a number, or the answer counts as damaged. A value of 0 or below means not
    // found, so "0" gives an empty list and "1" gives one address.
    bool ok = false;
    const int resultado = field(*fields, "resultado").toInt(&ok);
    if (!ok)
        return Error { QStringLiteral("Resposta inválida do serviço de CEP"), QStringLiteral("resultado ausente") };
    if (resultado <= 0)
        return QVector<CepAddress> {};
    CepAddress a;
    a.tipoLogradouro = field(*fields, "tipo_logradouro");
    a.logradouro = field(*fields, "logradouro");
    a.bairro = field(*fields, "bairro");
    a.municipio = field(*fields, "cidade");
    a.uf = field(*fields, "uf");
    return QVector<CepAddress> { a };
}

CepLookup::Settings CepLookup::defaultSettings()
{
    Settings s;
    s.providers
        = { { kViaCep, QLatin1String(kViaCepUrl) }, { kRepublicaVirtual, QLatin1String(kRepublicaVirtualUrl) } };
    return s;
}

CepLookup::Settings CepLookup::settingsFromIni()
{
    const QString section = QStringLiteral("CEP");
    Settings s;
    // Servicos is a comma-separated list of service names, which are trimmed and lower-cased.
    // Unknown names are skipped, and each known name may override its URL through a key of the
    // same name. The list order is the order in which search tries the services.
    QString list = ReadSetting(section, QStringLiteral("Servicos"));
    if (list.isEmpty())
        list = kViaCep + QLatin1Char(',') + kRepublicaVirtual;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        QString url;
        if (name == kViaCep)
            url = QLatin1String(kViaCepUrl);
        else if (name == kRepublicaVirtual)
            url = QLatin1String(kRepublicaVirtualUrl);
        else
            continue;
        const QString own = ReadSetting(section, name);
        s.providers.append({ name, own.isEmpty() ? url : own });
    }
    bool ok = false;
    // Tempo is in seconds. A missing, non-numeric, zero or negative value keeps the default.
    const int seconds = ReadSetting(section, QStringLiteral("Tempo")).toInt(&ok);
    if (ok && seconds > 0)
        s.timeoutSeconds = seconds;
    return s;
}

CepAnswer CepLookup::search(const QString& cep) const
{
    // Only the digits go into the template, so "01310-100" becomes "01310100" at each {cep}
    // placeholder.
    const QString digits = DigitsOf(cep);
    if (digits.isEmpty())
        return Error { QStringLiteral("CEP deve ser informado") };
    if (m_settings.providers.isEmpty())
        return Error { QStringLiteral("Nenhum serviço de CEP configurado") };

    QNetworkAccessManager manager;
    // Requests go direct, whatever the system's proxy says.
    manager.setProxy(QNetworkProxy::NoProxy);
    QStringList failures;
    for (const Provider& provider : m_settings.providers) {
        QString url = provider.urlTemplate;
        url.replace(QLatin1String("{cep}"), digits);
        QNetworkRequest request { QUrl(url) };
        request.setTransferTimeout(m_settings.timeoutSeconds * 1000);
        QNetworkReply* reply = manager.get(request);

        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The transfer time-out covers a stalled answer; this one the whole
        // exchange, a server that trickles included.
        QTimer deadline;
        deadline.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        deadline.start(m_settings.timeoutSeconds * 1000);
        // The loop runs only while the reply is unfinished. A reply that is already finished emits
        // no further finished signal, so the loop would wait until the deadline.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        deadline.stop();

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body is read only while the reply is open. A reply aborted by the deadline gives an
        // empty body.
        const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        const QNetworkReply::NetworkError netError = reply->error();
        const QString netText = reply->errorString();
        reply->deleteLater();

        CepAnswer answer = Error {};
        // An abort by the deadline surfaces as OperationCanceledError, so it gets the time-out
        // message. A network error with no HTTP status is reported with the network's text.
        // Anything else goes to the service's parser, which also turns a non-200 status into an
        // HTTP error.
        if (timedOut || netError == QNetworkReply::OperationCanceledError || netError == QNetworkReply::TimeoutError) {
            answer = Error { QStringLiteral("Tempo esgotado (%1 s) sem resposta").arg(m_settings.timeoutSeconds) };
        } else if (netError != QNetworkReply::NoError && status == 0) {
            answer = Error { netText };
        } else if (provider.name == kViaCep) {
            answer = ParseViaCep(status, body);
        } else {
            answer = ParseRepublicaVirtual(status, body);
        }
        // The first answer that is not an error ends the search, whether or not it found an
        // address. After a failure, it is noted and the next service is tried.
        if (answer)
            return answer;
        failures << QStringLiteral("%1: %2").arg(provider.name, answer.error().fullText());
    }
    return Error { QStringLiteral("Erro ao consultar o CEP"), failures.join(QLatin1Char('\n')) };
}
