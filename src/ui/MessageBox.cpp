#include "ui/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The nearest shown window at or above the box's parent: a screen that shows
// a box while it is still being built is not on the screen yet.
QWidget* anchorWindow(QWidget* parent)
{
    for (QWidget* w = parent ? parent->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w->isVisible())
            return w;
    }
    return QApplication::activeWindow();
}

// QMessageBox sizes itself to its text when shown, after Qt placed it by
// its earlier size, and it ignores the caption: a short text under a long
// caption cuts the caption in the title bar. This box is wide enough for
// its caption and stands centred over its window (or the screen).
class Box final : public QMessageBox {
public:
    Box(QWidget* parent, const QString& caption)
        : QMessageBox(parent)
    {
        setWindowTitle(caption);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // QMessageBox rebuilds its layout when its icon or texts change, so
        // the caption's room goes in last, just before it takes its size.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && !m_captionRoom) {
            QFont titleFont = QApplication::font();
            titleFont.setBold(true);
            // Beside the caption the title bar holds the window icon and the buttons.
            const int titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
            const int needed = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 4 * titleBarHeight;
            m_captionRoom = new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
            grid->addItem(m_captionRoom, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QMessageBox::showEvent(event); // takes the final size
        QRect over;
        if (QWidget* anchor = anchorWindow(parentWidget()))
            over = anchor->frameGeometry();
        else if (const QScreen* s = screen())
            over = s->availableGeometry();
        // move() places the frame: centre the frame, as far as it is known yet.
        if (over.isValid())
            move(over.center() - QRect(QPoint(), frameGeometry().size()).center());
    }

private:
    QSpacerItem* m_captionRoom = nullptr;
};

// A carriage return between a message and its reason shows as a line
// break, as the texts are written with one.
QString withLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

class WidgetBackend final : public MessageBox::Backend {
public:
    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption, const QString& text,
        MessageBox::Answer defaultAnswer) override
    {
        return showWithDetail(parent, kind, caption, text, QString(), defaultAnswer);
    }

    MessageBox::Answer showWithDetail(QWidget* parent, MessageBox::Kind kind, const QString& caption,
        const QString& text, const QString& detail, MessageBox::Answer defaultAnswer) override
    {
        Box box(parent, caption);
        box.setText(withLineBreaks(text));
        // The library's own words, for whoever looks further: behind the
        // box's details button, never as the message.
        if (!detail.isEmpty())
            box.setDetailedText(withLineBreaks(detail));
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

void MessageBox::information(QWidget* parent, const QString& text, const QString& detail)
{
    if (detail.isEmpty())
        g_backend->show(parent, Kind::Information, applicationTitle(), text, Answer::Ok);
    else
        g_backend->showWithDetail(parent, Kind::Information, applicationTitle(), text, detail, Answer::Ok);
}

void MessageBox::warning(QWidget* parent, const QString& text)
{
    g_backend->show(parent, Kind::Warning, applicationTitle(), text, Answer::Ok);
}

bool MessageBox::question(QWidget* parent, const QString& caption, const QString& text, Answer defaultAnswer)
{
    return g_backend->show(parent, Kind::Question, caption, text, defaultAnswer) == Answer::Yes;
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& detail)
{
    if (detail.isEmpty())
        g_backend->show(parent, Kind::Error, applicationTitle(), text, Answer::Ok);
    else
        g_backend->showWithDetail(parent, Kind::Error, applicationTitle(), text, detail, Answer::Ok);
}

void MessageBox::error(QWidget* parent, const Error& error)
{
    MessageBox::error(parent, error.message, error.detail);
}

void MessageBox::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_widgetBackend;
}
