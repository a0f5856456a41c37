#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <curl/curl.h>

// One libcurl easy handle, cleaned up with its owner. Every option set on it
// is checked: a library that refuses one (an older libcurl without a
// protocol limit, a build without TLS) must not go on silently without it,
// so the first refusal is kept and perform() then runs nothing.
class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    // Whether the library gave a handle at all.
    bool valid() const { return m_handle != nullptr; }

    template <class T> void set(CURLoption option, T value)
    {
        if (!m_handle || m_refused != CURLE_OK)
            return;
        const CURLcode code = curl_easy_setopt(m_handle, option, value);
        if (code != CURLE_OK) {
            m_refused = code;
            m_refusedOption = option;
        }
    }

    // A list option (CURLOPT_POSTQUOTE and the like); the list lives as
    // long as the handle.
    void setList(CURLoption option, const QList<QByteArray>& items);

    // The first option the library refused: CURLE_OK when none.
    CURLcode refused() const { return m_refused; }
    // "CURLOPT_NAME (the library's reason)" for the refused option.
    QString refusedText() const;

    // The transfer; nothing is run when an option was refused.
    CURLcode perform();

private:
    CURL* m_handle = nullptr;
    QList<curl_slist*> m_lists;
    CURLcode m_refused = CURLE_OK;
    CURLoption m_refusedOption = CURLOPT_URL;
};
