#pragma once

#include "print/PrintJob.h"
#include "print/ReportDocument.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PrintPreview.h"

#include <QList>
#include <QQueue>
#include <QString>

// Stands in for the message boxes while alive: records every box and answers
// questions from a queue (the box's default answer when the queue is empty).
class FakeMessageBox final : public MessageBox::Backend {
public:
    struct Shown {
        MessageBox::Kind kind;
        QString caption;
        QString text;
        QString detail; // what waits behind the box's details button
    };

    FakeMessageBox() { MessageBox::setBackend(this); }
    ~FakeMessageBox() override { MessageBox::setBackend(nullptr); }

    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption, const QString& text,
        MessageBox::Answer defaultAnswer) override;
    MessageBox::Answer showWithDetail(QWidget* parent, MessageBox::Kind kind, const QString& caption,
        const QString& text, const QString& detail, MessageBox::Answer defaultAnswer) override;

    void setNextAnswer(MessageBox::Answer answer) { answers.enqueue(answer); }
    void clear()
    {
        shown.clear();
        answers.clear();
    }
    // The texts shown, in order.
    QStringList texts() const;
    const Shown& last() const { return shown.last(); }

    QList<Shown> shown;
    QQueue<MessageBox::Answer> answers;
};

// Stands in for the file dialogs: answers from a queue (empty: cancelled) and
// records what was asked.
class FakeFileDialog final : public FileDialog::Backend {
public:
    struct Asked {
        FileDialog::Mode mode;
        QString caption;
        QString folder;
        QString filter;
    };

    FakeFileDialog() { FileDialog::setBackend(this); }
    ~FakeFileDialog() override { FileDialog::setBackend(nullptr); }

    QString ask(QWidget* parent, FileDialog::Mode mode, const QString& caption, const QString& folder,
        const QString& filter) override;
    QStringList askMany(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;

    void setNextAnswer(const QString& path) { answers.enqueue(path); }
    void setNextAnswers(const QStringList& paths) { manyAnswers.enqueue(paths); }

    QList<Asked> asked;
    QQueue<QString> answers;
    QQueue<QStringList> manyAnswers; // for the dialogs that open several files
};

// Stands in for the print preview: keeps every document it is asked to show
// and returns at once, as if the user closed the preview.
class FakePrintPreview final : public PrintPreview::Backend {
public:
    FakePrintPreview() { PrintPreview::setBackend(this); }
    ~FakePrintPreview() override { PrintPreview::setBackend(nullptr); }

    void show(QWidget*, const PrintJob& job) override
    {
        jobs.append(job);
        documents.append(job.document());
    }

    QList<PrintJob> jobs;
    QList<PrintDocument> documents; // each job laid out in full
};
