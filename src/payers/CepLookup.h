#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One address found for a postal code. Street type and street are apart in
// some services and joined in others (then the type is empty).
struct CepAddress {
    QString tipoLogradouro;
    QString logradouro;
    QString bairro;
    QString municipio;
    QString uf;

    // The street as the payer's ENDERECO takes it: the type, a blank and the
    // street name (no stray blank when either is missing).
    QString endereco() const;
};

// What one service said: the addresses found (none: the code is unknown).
using CepAnswer = Result<QVector<CepAddress>>;

// Pure readers of each service's answer.
// ViaCEP: <xmlcep> in UTF-8 with logradouro, bairro, localidade, uf; an
// <erro>true</erro> means not found; HTTP 400 means a malformed code.
CepAnswer ParseViaCep(int httpStatus, const QByteArray& body);
// República Virtual: <webservicecep> in ISO-8859-1 with resultado, uf,
// cidade, bairro, tipo_logradouro, logradouro; resultado 1 or 2 found,
// 0 or below not found.
CepAnswer ParseRepublicaVirtual(int httpStatus, const QByteArray& body);

// The postal-code lookup: asks the services in the order of the settings,
// going on to the next only when one fails (not when it finds nothing).
class CepLookup {
public:
    struct Provider {
        QString name; // "viacep" or "republicavirtual"
        QString urlTemplate; // "{cep}" stands for the eight digits
    };
    struct Settings {
        QVector<Provider> providers;
        int timeoutSeconds = 90;
    };

    static constexpr const char* kViaCepUrl = "https://viacep.com.br/ws/{cep}/xml/";
    static constexpr const char* kRepublicaVirtualUrl
        = "http://cep.republicavirtual.com.br/web_cep.php?cep={cep}&formato=xml";

    // Varnel.ini [CEP]: Servicos (default "viacep,republicavirtual"), Tempo
    // in seconds (default 90), and optionally a key per service name giving
    // its address with "{cep}" (a local mirror). Unknown names are skipped.
    static Settings settingsFromIni();
    static Settings defaultSettings();

    explicit CepLookup(Settings settings = settingsFromIni())
        : m_settings(std::move(settings))
    {
    }
    const Settings& settings() const { return m_settings; }

    // Keeps the digits of the text ("CEP deve ser informado" when none) and
    // asks the services. Waits for the answer in a local event loop that
    // leaves out user input, so windows keep painting but nothing else runs
    // from the user meanwhile. The error names every service that failed.
    CepAnswer search(const QString& cep) const;

private:
    Settings m_settings;
};
