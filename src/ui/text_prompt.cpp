/*
 * A modal one-line prompt reused for each typed text. ask sets the caption, the starting text and
 * the length limit, centres the prompt on its parent and waits. It returns the text only when the
 * dialog ends with Saved. The Save button and Enter both go through save, which refuses a text
 * longer than the limit and keeps the prompt open. Cancel and Escape end it with Cancelled.
 */
#include "ui/text_prompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextPrompt::TextPrompt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("NuovoTesto");
    setModal(true);
    // The caption also stands over the field: a window manager may show no title, and the
    // field is found by it.
    m_caption = new QLabel(this);
    m_field = new QLineEdit(this);
    m_field->setObjectName("a1");
    m_caption->setBuddy(m_field);
    m_field->setMinimumWidth(360);
    m_refusal = new QLabel(this);
    m_refusal->setStyleSheet("color: #ff6060;");
    m_refusal->hide();
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    // Neither button is auto-default, so Enter reaches keyPressEvent and goes through the length
    // check instead of clicking a button.
    cancel->setAutoDefault(false);
    auto* saveButton = new QPushButton("Save", this);
    saveButton->setObjectName("btnSave");
    saveButton->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(saveButton, &QPushButton::clicked, this, &TextPrompt::save);
    // The refusal disappears as soon as the operator edits the text.
    connect(m_field, &QLineEdit::textEdited, m_refusal, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_field);
    layout->addWidget(m_refusal);
    layout->addLayout(buttons);
}

std::optional<QString> TextPrompt::ask(const QString& caption, const QString& text, int maxLength)
{
    setWindowTitle(caption);
    m_caption->setText(caption);
    m_field->setAccessibleName(caption);
    // A limit of 0 or less means no limit.
    m_maxLength = maxLength;
    m_field->setText(text);
    m_refusal->hide();
    adjustSize();
    // Centred on the parent's geometry after adjustSize has sized the prompt for this caption.
    if (QWidget* console = parentWidget())
        move(console->geometry().center() - rect().center());
    m_field->setFocus();
    // Any result other than Saved gives nullopt, including closing the window.
    if (exec() != Saved)
        return std::nullopt;
    return m_field->text();
}

QString TextPrompt::text() const
{
    return m_field->text();
}

void TextPrompt::save()
{
    // Counts QChars: with a limit of 5, a six-character text is refused with "At most 5
    // characters".
    if (m_maxLength > 0 && m_field->text().size() > m_maxLength) {
        m_refusal->setText(QStringLiteral("At most %1 characters").arg(m_maxLength));
        m_refusal->show();
        return;
    }
    done(Saved);
}

void TextPrompt::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        return;
    case Qt::Key_Escape:
        // Escape is handled here so the dialog ends with Cancelled (-1), not the 0 that QDialog's
        // own reject would give.
        done(Cancelled);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
