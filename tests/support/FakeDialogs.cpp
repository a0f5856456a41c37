/*
 * Fake backends record each call in public lists and answer from queues that a test fills
 * beforehand; the first answer queued is the first one used.
 */
#include "support/FakeDialogs.h"

MessageBox::Answer FakeMessageBox::show(QWidget* parent, MessageBox::Kind kind, const QString& caption,
    const QString& text, MessageBox::Answer defaultAnswer)
{
    // Forwards with a null detail, so boxes with and without detail end up in the same list of
    // records.
    return showWithDetail(parent, kind, caption, text, QString(), defaultAnswer);
}

MessageBox::Answer FakeMessageBox::showWithDetail(QWidget*, MessageBox::Kind kind, const QString& caption,
    const QString& text, const QString& detail, MessageBox::Answer defaultAnswer)
{
    shown.append({ kind, caption, text, detail });
    // Only questions take an answer from the queue; any other kind answers Ok and leaves the queue
    // for the next question.
    if (kind != MessageBox::Kind::Question)
        return MessageBox::Answer::Ok;
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QStringList FakeMessageBox::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

QString FakeFileDialog::ask(
    QWidget*, FileDialog::Mode mode, const QString& caption, const QString& folder, const QString& filter)
{
    asked.append({ mode, caption, folder, filter });
    // An empty queue gives a null string, which callers read as a cancelled dialog.
    return answers.isEmpty() ? QString() : answers.dequeue();
}

QStringList FakeFileDialog::askMany(QWidget*, const QString& caption, const QString& folder, const QString& filter)
{
    asked.append({ FileDialog::Mode::OpenMany, caption, folder, filter });
    return manyAnswers.isEmpty() ? QStringList() : manyAnswers.dequeue();
}
