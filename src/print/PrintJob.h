#pragma once

#include "print/ReportDocument.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A printout on its way to the screen, a printer or a file. Its pages are
// laid out as they are wanted: the first page is there at once, the places
// of the others are found a slice at a time (counting), and a page already
// counted is laid out again when it is shown, so a printout of thousands of
// pages holds only the page on view. Copies share the same pages.
class PrintJob {
public:
    PrintJob();
    // A printout already laid out in full.
    explicit PrintJob(PrintDocument document);
    PrintJob(
        const QString& title, const QStringList& notices, const QSizeF& pageSize, std::unique_ptr<PageSource> pages);

    QString title() const;
    QStringList notices() const;
    QSizeF pageSize() const; // millimetres

    // Pages found so far; all of them once the job is complete.
    int pageCount() const;
    bool isComplete() const;
    // Finds the next pages until `count` are known or the printout ends.
    void countUpTo(int count);
    // Finds further pages for about this long; true when the last one is known.
    bool countFor(int milliseconds);

    // One page already counted (index < pageCount()), laid out.
    PrintPage page(int index) const;

    // Every page in order, each laid out as it comes (counting as it goes);
    // stops early when `sink` answers false, and then answers false itself.
    bool forEachPage(const std::function<bool(int index, const PrintPage& page)>& sink) const;

    // Every page laid out and kept (tests, the command line).
    PrintDocument document() const;

private:
    struct State;
    std::shared_ptr<State> d;
};
