#pragma once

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
    };

    // The caption of boxes that have none of their own: the application title.
    static QString applicationTitle();

    // A plain box with an OK button (missing input, notices).
    static void information(QWidget* parent, const QString& text);
    // A box with the warning icon and an OK button (an invalid document number).
    static void warning(QWidget* parent, const QString& text);
    // A Yes/No question with the question icon; true for Yes.
    static bool question(
        QWidget* parent, const QString& caption, const QString& text, Answer defaultAnswer = Answer::Yes);
    // The application's standard error box: a failure with its own message.
    static void error(QWidget* parent, const QString& text);

    // Replaces the real boxes (tests); nullptr restores them.
    static void setBackend(Backend* backend);
};
