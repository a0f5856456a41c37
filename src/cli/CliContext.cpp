/*
 * Holds the command's arguments, two UTF-8 text streams on stdout and stderr, and a data module
 * connected lazily on first request. Option lookups read the argument list by position, and
 * writePdf prints document notices or errors to stderr.
 */
#include "cli/CliContext.h"

#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/ReportRenderer.h"

#include <cstdio>

CliContext::CliContext(QStringList args)
    : m_args(std::move(args))
    , m_out(stdout)
    , m_err(stderr)
{
    // UTF-8 whatever the locale, so accented messages come out intact.
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

// Defined here, where TDTM is complete, as the unique_ptr member requires.
CliContext::~CliContext() = default;

TDTM* CliContext::connectedDtm()
{
    // Connects only on the first call. A failure prints, keeps nothing and returns null, so a
    // later call tries again from scratch.
    if (!m_dtm) {
        auto dtm = std::make_unique<TDTM>();
        Status s = dtm->connect();
        if (s)
            s = dtm->qyParametros().open();
        if (!s) {
            m_err << s.error().fullText() << Qt::endl;
            return nullptr;
        }
        m_dtm = std::move(dtm);
    }
    return m_dtm.get();
}

QString CliContext::option(const QString& name) const
{
    const qsizetype i = m_args.indexOf(name);
    // Takes the argument right after the name's first occurrence; a name given last yields empty.
    // The value is not checked for being another option.
    return i >= 0 && i + 1 < m_args.size() ? m_args.at(i + 1) : QString();
}

QStringList CliContext::option2(const QString& name) const
{
    const qsizetype i = m_args.indexOf(name);
    // Needs both following arguments; with only one, the result is empty.
    if (i < 0 || i + 2 >= m_args.size())
        return {};
    return { m_args.at(i + 1), m_args.at(i + 2) };
}

bool CliContext::writePdf(const Result<PrintDocument>& document, const QString& path)
{
    if (!document) {
        m_err << document.error().fullText() << Qt::endl;
        return false;
    }
    // Notices are printed as warnings and do not stop the PDF from being written.
    for (const QString& notice : document->notices)
        m_err << "Aviso: " << notice << Qt::endl;
    if (Status s = ReportRenderer::writePdf(*document, path); !s) {
        m_err << s.error().fullText() << Qt::endl;
        return false;
    }
    return true;
}
