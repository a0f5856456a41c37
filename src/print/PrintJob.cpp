/*
 * Pages are counted once, in order, from a PageSource called the counter, and a PageMark is
 * recorded where each one begins. A second source, the reader, is cloned from it and seeks to
 * those marks to lay a page out again when page() asks for it; the last page it laid out is
 * cached. A fully laid-out PrintDocument is adapted through DocumentPages and counted in full at
 * construction. Copies of a job share one State, so counting through any copy is seen by all of
 * them.
 */
#include "print/PrintJob.h"

#include <QElapsedTimer>
#include <QVector>

namespace {

// The pages of a document laid out in full.
class DocumentPages final : public PageSource {
public:
    explicit DocumentPages(std::shared_ptr<const PrintDocument> document)
        : m_document(std::move(document))
    {
    }
    bool atEnd() const override { return m_next >= m_document->pageCount(); }
    // Marks are page numbers from 1, so index i is mark i+1 and seek() subtracts 1 again; the
    // second field stays 0.
    PageMark mark() const override { return PageMark { m_next + 1, 0 }; }
    void seek(const PageMark& mark) override { m_next = mark.page - 1; }
    // There is no end check here; countOne runs only while the job is incomplete, and page() only
    // reads counted pages.
    PrintPage next() override { return m_document->pages.at(m_next++); }
    // The clone shares the same document and starts at its first page, whatever this source's
    // position is.
    std::unique_ptr<PageSource> clone() const override { return std::make_unique<DocumentPages>(m_document); }

private:
    std::shared_ptr<const PrintDocument> m_document;
    int m_next = 0;
};

} // namespace

struct PrintJob::State {
    QString title;
    QStringList notices;
    QSizeF pageSize = QSizeF(210, 297);
    std::unique_ptr<PageSource> counter; // stands where the next uncounted page starts
    std::unique_ptr<PageSource> reader; // lays out counted pages again
    // -1 means the reader is positioned at no known page, so the next page() call seeks first.
    int readerAt = -1; // the page the reader would lay out next
    QVector<PageMark> marks; // where each counted page starts
    bool complete = false;
    int cachedIndex = -1; // the page last laid out for showing
    PrintPage cached;

    // Counts one more page; it is returned, laid out, for whoever wants it.
    PrintPage countOne()
    {
        // The mark is taken before next(), so it records where the page being counted starts.
        marks.append(counter->mark());
        PrintPage page = counter->next();
        // This is updated after every page, so the counting loops stop right after the last page.
        complete = counter->atEnd();
        return page;
    }
};

PrintJob::PrintJob()
    : PrintJob(PrintDocument())
{
}

PrintJob::PrintJob(PrintDocument document)
    : d(std::make_shared<State>())
{
    d->title = document.title;
    d->notices = document.notices;
    d->pageSize = document.pageSize;
    d->counter = std::make_unique<DocumentPages>(std::make_shared<const PrintDocument>(std::move(document)));
    // The reader shares the document but moves independently of the counter.
    d->reader = d->counter->clone();
    // Laid out already: every page is known.
    d->complete = d->counter->atEnd();
    // The pages returned here are dropped; page() fetches them again from the shared document.
    while (!d->complete)
        d->countOne();
}

PrintJob::PrintJob(
    const QString& title, const QStringList& notices, const QSizeF& pageSize, std::unique_ptr<PageSource> pages)
    : d(std::make_shared<State>())
{
    d->title = title;
    d->notices = notices;
    d->pageSize = pageSize;
    // The reader is cloned before the source is moved into the counter.
    d->reader = pages->clone();
    d->counter = std::move(pages);
    d->complete = d->counter->atEnd();
    // The first page is wanted at once in every use.
    if (!d->complete) {
        // The first counted page becomes the cache, so page(0) needs no second layout.
        d->cached = d->countOne();
        d->cachedIndex = 0;
    }
}

QString PrintJob::title() const
{
    return d->title;
}

QStringList PrintJob::notices() const
{
    return d->notices;
}

QSizeF PrintJob::pageSize() const
{
    return d->pageSize;
}

int PrintJob::pageCount() const
{
    return int(d->marks.size());
}

bool PrintJob::isComplete() const
{
    return d->complete;
}

void PrintJob::countUpTo(int count)
{
    // With 3 pages counted, countUpTo(5) counts two more unless the source ends first; a count at
    // or below 3 does nothing.
    while (!d->complete && d->marks.size() < count)
        d->countOne();
}

bool PrintJob::countFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Time is checked only before each page, so one slow page can overrun the budget; with 0 ms
    // nothing is counted.
    while (!d->complete && timer.elapsed() < milliseconds)
        d->countOne();
    return d->complete;
}

PrintPage PrintJob::page(int index) const
{
    // Only counted pages can be shown; any other index gives an empty page.
    if (index < 0 || index >= d->marks.size())
        return PrintPage();
    if (index != d->cachedIndex) {
        // Reading forward, for example page(4) right after page(3), needs no seek because readerAt
        // is already 4.
        if (d->readerAt != index)
            d->reader->seek(d->marks.at(index));
        d->cached = d->reader->next();
        d->cachedIndex = index;
        d->readerAt = index + 1;
    }
    return d->cached;
}

bool PrintJob::forEachPage(const std::function<bool(int, const PrintPage&)>& sink) const
{
    for (int i = 0;; ++i) {
        // Counted pages are laid out again through page(), which replaces the cached page. Pages
        // past them are counted and passed straight to the sink, uncached.
        if (i < d->marks.size()) {
            if (!sink(i, page(i)))
                return false;
        } else if (d->complete) {
            return true;
        } else if (!sink(i, d->countOne())) {
            return false;
        }
    }
}

PrintDocument PrintJob::document() const
{
    PrintDocument doc;
    doc.title = d->title;
    doc.notices = d->notices;
    doc.pageSize = d->pageSize;
    // This runs through forEachPage, so an incomplete job is counted to its end and every page is
    // kept in memory.
    forEachPage([&doc](int, const PrintPage& page) {
        doc.pages.append(page);
        return true;
    });
    return doc;
}
