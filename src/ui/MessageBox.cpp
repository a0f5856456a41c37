#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class WidgetBackend final : public MessageBox::Backend {
public:
    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption, const QString& text,
        MessageBox::Answer defaultAnswer) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        // A carriage return between a message and its reason shows as a
        // line break, as the texts are written with one.
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box.setText(shown);
        switch (kind) {
        case MessageBox::Kind::Information:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageBox::Kind::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageBox::Kind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageBox::Kind::Question:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(defaultAnswer == MessageBox::Answer::No ? QMessageBox::No : QMessageBox::Yes);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
            box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
            break;
        }
        const int result = box.exec();
        if (kind != MessageBox::Kind::Question)
            return MessageBox::Answer::Ok;
        return result == QMessageBox::Yes ? MessageBox::Answer::Yes : MessageBox::Answer::No;
    }
};

WidgetBackend g_widgetBackend;
MessageBox::Backend* g_backend = &g_widgetBackend;

} // namespace

QString MessageBox::applicationTitle()
{
    return QStringLiteral("Varnel");
}

void MessageBox::information(QWidget* parent, const QString& text)
{
    g_backend->show(parent, Kind::Information, applicationTitle(), text, Answer::Ok);
}

void MessageBox::warning(QWidget* parent, const QString& text)
{
    g_backend->show(parent, Kind::Warning, applicationTitle(), text, Answer::Ok);
}

bool MessageBox::question(QWidget* parent, const QString& caption, const QString& text, Answer defaultAnswer)
{
    return g_backend->show(parent, Kind::Question, caption, text, defaultAnswer) == Answer::Yes;
}

void MessageBox::error(QWidget* parent, const QString& text)
{
    g_backend->show(parent, Kind::Error, applicationTitle(), text, Answer::Ok);
}

void MessageBox::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_widgetBackend;
}
