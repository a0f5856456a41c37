/*
 * Looks up elements on laid-out pages by name and kind, using linear scans in element order.
 */
#include "print/ReportDocument.h"

QList<const PrintElement*> PrintPage::named(const QString& name) const
{
    QList<const PrintElement*> found;
    // The pointers point into this page's element list and are valid only while the page is
    // unchanged.
    for (const PrintElement& e : elements) {
        if (e.name == name)
            found << &e;
    }
    return found;
}

const PrintElement* PrintPage::find(const QString& name) const
{
    // Returns the first element with that name, in page order; named() gives every match.
    for (const PrintElement& e : elements) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

QStringList PrintPage::texts() const
{
    QStringList list;
    for (const PrintElement& e : elements) {
        if (e.kind == ElementKind::Text)
            list << e.text;
    }
    return list;
}

int PrintDocument::count(const QString& name) const
{
    int n = 0;
    for (const PrintPage& page : pages) {
        for (const PrintElement& e : page.elements)
            n += e.name == name ? 1 : 0;
    }
    return n;
}
