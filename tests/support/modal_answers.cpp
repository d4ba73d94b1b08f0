/*
 * Polls every 10 ms for a visible active modal widget and answers it from the queued answers,
 * recording in seen what each one showed. A message box gets a key or the button with the queued
 * text, a file dialog gets a typed file name and is accepted, and the NuovoTesto prompt gets text
 * typed into its field and Return. An empty queue means OK for a message box and cancel for the
 * others.
 */
#include "support/modal_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

ModalAnswers::ModalAnswers()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ModalAnswers::answer);
    timer->start(10);
}

void ModalAnswers::answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.append(box->text());
        // With nothing queued the box gets the button whose text is OK.
        const Answer next = m_answers.isEmpty() ? Answer{"OK"} : m_answers.dequeue();
        if (next.key) {
            QTest::keyClick(box, *next.key);
            return;
        }
        const QString& wanted = next.button;
        for (QAbstractButton* button : box->buttons()) {
            // Mnemonic ampersands are stripped, so a button shown as "&Yes" matches "Yes".
            if (button->text().remove('&') == wanted) {
                button->click();
                return;
            }
        }
        // No button carries the wanted text, so the box is rejected rather than left open.
        box->reject();
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        seen.append(dialog->windowTitle());
        const Answer next = m_answers.isEmpty() ? Answer{} : m_answers.dequeue();
        if (!next.text) {
            dialog->reject();
            return;
        }
        // Typed into the file name field, as the operator does (selectFile leaves the field
        // alone while it has the focus).
        dialog->selectFile(*next.text);
        if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
            field->setText(*next.text);
        QMetaObject::invokeMethod(dialog, "accept"); // as its Open button does
        return;
    }
    if (modal->objectName() == "NuovoTesto") {
        // The caption the operator reads over the field (a window manager may show no title).
        auto* field = modal->findChild<QLineEdit*>("a1");
        QString caption = QStringLiteral("(a field without a caption)");
        for (const QLabel* label : modal->findChildren<QLabel*>())
            if (label->buddy() == field && label->isVisible())
                caption = label->text();
        seen.append(caption);
        const Answer next = m_answers.isEmpty() ? Answer{} : m_answers.dequeue();
        if (!next.text) {
            // An empty queue or a queued nullopt presses Escape instead of typing anything.
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        field->setText(*next.text);
        QTest::keyClick(field, Qt::Key_Return);
    }
}
