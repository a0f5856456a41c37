/*
 * Owns one libcurl easy handle. The constructor runs the library's global init once per process
 * before it asks for a handle. setList builds string lists that are kept until destruction. The
 * first option refused, whether here or by set, makes perform return that code instead of running
 * the transfer.
 */
#include "remittance/CurlEasy.h"

#include <mutex>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    // call_once keeps the process-wide init from running twice when handles are made on several
    // threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlEasy::CurlEasy()
{
    initCurlOnce();
    m_handle = curl_easy_init();
}

CurlEasy::~CurlEasy()
{
    if (m_handle)
        curl_easy_cleanup(m_handle);
    for (curl_slist* list : m_lists)
        curl_slist_free_all(list);
}

void CurlEasy::setList(CURLoption option, const QList<QByteArray>& items)
{
    curl_slist* list = nullptr;
    for (const QByteArray& item : items) {
        curl_slist* longer = curl_slist_append(list, item.constData());
        // The partial list is freed and nothing is set, so perform will return
        // CURLE_OUT_OF_MEMORY.
        if (!longer) {
            curl_slist_free_all(list);
            m_refused = CURLE_OUT_OF_MEMORY;
            m_refusedOption = option;
            return;
        }
        list = longer;
    }
    m_lists.append(list);
    set(option, list);
}

QString CurlEasy::refusedText() const
{
    const curl_easyoption* known = curl_easy_option_by_id(m_refusedOption);
    const QString name = known && known->name ? QStringLiteral("CURLOPT_") + QString::fromLatin1(known->name)
                                              : QStringLiteral("opção %1").arg(int(m_refusedOption));
    return QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(curl_easy_strerror(m_refused)));
}

CURLcode CurlEasy::perform()
{
    if (!m_handle)
        return CURLE_FAILED_INIT;
    if (m_refused != CURLE_OK)
        return m_refused;
    return curl_easy_perform(m_handle);
}
