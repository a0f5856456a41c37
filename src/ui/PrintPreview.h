#pragma once

class PrintJob;
class QDate;
class QString;
class QWidget;
struct PrintDocument;

// Every print preview of the program goes through here, so tests can take
// the built document instead of a window that waits for the user.
class PrintPreview {
public:
    class Backend {
    public:
        virtual ~Backend() = default;
        // Shows the document in a window of its own and returns; the preview
        // stays open, without blocking the other windows, until the user
        // closes it or the window that opened it.
        virtual void show(QWidget* parent, const PrintJob& job) = 0;
    };

    // The preview window: maximised, at 100 %, with page navigation, zoom,
    // printing (one copy unless the user asks for more) and saving, PDF first.
    // The printout's notices are shown first, in one warning box. The first
    // page shows at once; the others are counted while the user reads, and
    // printing or saving many pages shows its progress with "Cancelar".
    static void show(QWidget* parent, const PrintJob& job);
    static void show(QWidget* parent, const PrintDocument& document);

    // The name "Salvar" proposes: the report's title and the day, as a PDF.
    static QString proposedFileName(const QString& title, const QDate& date);

    // Replaces the real preview (tests); nullptr restores it.
    static void setBackend(Backend* backend);
};
