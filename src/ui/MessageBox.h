#pragma once

#include "common/Result.h"

#include <QString>

class QWidget;

// Every message box of the program goes through here, so tests can read each
// box's kind, caption and text and answer it without a modal loop.
class MessageBox {
public:
    enum class Kind { Information, Warning, Question, Error };
    enum class Answer { Ok, Yes, No };

    // Shows one box and returns the user's answer.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual Answer show(
            QWidget* parent, Kind kind, const QString& caption, const QString& text, Answer defaultAnswer)
            = 0;
        // A box whose text is followed by a technical detail (a library's or
        // a server's own words) that the user opens on demand. A backend
        // that keeps no detail shows the text alone.
        virtual Answer showWithDetail(QWidget* parent, Kind kind, const QString& caption, const QString& text,
            const QString& detail, Answer defaultAnswer)
        {
            Q_UNUSED(detail)
            return show(parent, kind, caption, text, defaultAnswer);
        }
    };

    // The caption of boxes that have none of their own: the application title.
    static QString applicationTitle();

    // A plain box with an OK button (missing input, notices); a detail, when
    // given, waits behind the box's "Mostrar detalhes" button.
    static void information(QWidget* parent, const QString& text, const QString& detail = QString());
    // A box with the warning icon and an OK button (an invalid document number).
    static void warning(QWidget* parent, const QString& text);
    // A Yes/No question with the question icon; true for Yes.
    static bool question(
        QWidget* parent, const QString& caption, const QString& text, Answer defaultAnswer = Answer::Yes);
    // The application's standard error box: a failure with its own message.
    static void error(QWidget* parent, const QString& text, const QString& detail = QString());
    // A failure as the program tells it: its sentence as the text, the
    // library's or the server's own words behind "Mostrar detalhes".
    static void error(QWidget* parent, const Error& error);

    // Replaces the real boxes (tests); nullptr restores them.
    static void setBackend(Backend* backend);
};
